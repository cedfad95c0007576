// The console of a unit over a link: lines out, bytes and lines in, the
// prompt, and the one loop that reads every reply up to the prompt. Commands
// reach the unit only through here.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "base/result.h"
#include "base/text.h"
#include "console/trace.h"
#include "link/link.h"

namespace rv4410 {

// How a reply's lines reach its handler.
enum class ReplyShape {
  // Each line with its read's result, empty lines included.
  kLines,
  // Each line joined with the next, as the unit pairs a key and its value;
  // an empty first line is passed over (or ends the reply with its read's
  // failure).
  kPairs,
  // As kPairs, but a failed read of a first line ends the reply at once.
  kStrictPairs,
};

// 87 for a text that is no single console line (null, or any control byte
// inside: CR and LF would end it early, and a console that edits its line
// would take DEL, BS, ^U and the like as editing, so what ran would not be
// what was asked); every line is checked here before any link sees it.
Result ValidateConsoleLine(const char* text);

// One line of a reply, or one pair joined, as the reply loop hands it on.
struct ReplyText {
  const std::string& text;
  // The first line's length within text (all of it outside pairs).
  size_t firstSize;
  // The last read's result: non-zero only for a line cut short (kLines).
  Result read;

  std::string_view first() const {
    return std::string_view(text.data(), firstSize);
  }
  // The pair's second line; empty outside pairs.
  const char* second() const { return text.c_str() + firstSize; }
};

class Console {
 public:
  // timeoutMs bounds each byte; longTimeoutMs while a long operation runs.
  Console(Link& link, ConsoleTrace& trace, int timeoutMs, int longTimeoutMs);

  // Validated, then handed to the link.
  Result SendLine(const char* text);
  // As SendLine, for a line that carries a secret from byte secretFrom to
  // its end (0: the whole line, a password): the trace shows stars there,
  // and the secret wherever it comes back.
  Result SendSecretLine(const char* text, size_t secretFrom = 0);
  Result ReadByte(uint8_t* byte) {
    ByteRun run;
    const Result r = PeekRun(&run);
    if (r != 0) return r;
    *byte = run.data[0];
    Consume(1);
    return 0;
  }
  // The bytes the link holds unread, or the first to arrive within the
  // byte bound, and reading a part of them: see Link::PeekRun. Every read
  // below goes through these two, and each byte counts against the reply's
  // allowance: a unit that keeps sending without a prompt ends the call
  // with 13.
  Result PeekRun(ByteRun* run) {
    if (replyLeft_ == 0) return err::kInvalidData;
    const Result r = link_.PeekRun(run, byteTimeoutMs_);
    if (r == 0 && run->size > replyLeft_) run->size = replyLeft_;
    return r;
  }
  void Consume(size_t count) {
    replyLeft_ -= count;
    link_.Consume(count);
  }
  // The bound on each byte now (the long one inside a long operation).
  int byteTimeoutMs() const { return byteTimeoutMs_; }
  // The reply to the line just sent may be this long instead of the fixed
  // allowance every line starts with (a LOG of many records).
  void AllowReplyBytes(size_t bytes) { replyLeft_ = bytes; }
  // One line without its end; a prompt ("... :", "... >", "... #" and the
  // blank) ends a line too and keeps its blank.
  Result ReadLine(std::string* line);
  static bool IsPrompt(const char* line);
  // Sends the command and reads its reply; an error line ends it.
  Result Execute(const char* command);

  // Reads the reply up to the prompt, which ends it with its read's result;
  // each line or pair goes to onReply(const ReplyText&), whose non-zero
  // result ends the reading.
  template <class OnReply>
  Result ReadReply(ReplyShape shape, OnReply&& onReply);
  // As ReadReply(ReplyShape::kLines, onReply), but before each line the
  // unread bytes go to takeLines(const ByteRun&, size_t* taken), which may
  // read whole lines off the run's head in place: *taken counts their
  // bytes, their ends included, and a non-zero result ends the reading.
  // What it leaves is read line by line.
  template <class TakeLines, class OnReply>
  Result ReadLines(TakeLines&& takeLines, OnReply&& onReply);

  // The link's network address (the unit's FTP server is there).
  Result PeerAddress(std::string* address) {
    return link_.PeerAddress(address);
  }
  // A text the trace must mask wherever it appears.
  void AddSecret(const std::string& secret) { trace_.AddSecret(secret); }

  // While alive, replies may take up to the long-operation bound per byte:
  // the unit is silent for minutes while it writes flash or installs
  // firmware.
  class LongOperation {
   public:
    explicit LongOperation(Console& console)
        : console_(console), saved_(console.byteTimeoutMs_) {
      console_.byteTimeoutMs_ = console_.longTimeoutMs_;
      console_.link_.LongOperation(true);
    }
    ~LongOperation() {
      console_.byteTimeoutMs_ = saved_;
      console_.link_.LongOperation(false);
    }
    LongOperation(const LongOperation&) = delete;
    LongOperation& operator=(const LongOperation&) = delete;

   private:
    Console& console_;
    int saved_;
  };

 private:
  struct NoLines {};
  template <class TakeLines, class OnReply>
  Result ReadReplyTaking(ReplyShape shape, TakeLines&& takeLines,
                         OnReply&& onReply);

  Link& link_;
  ConsoleTrace& trace_;
  const int longTimeoutMs_;
  int byteTimeoutMs_;
  // Bytes the current reply may still take; SendLine renews it.
  size_t replyLeft_ = kMaxReplyBytes;
};

template <class OnReply>
Result Console::ReadReply(ReplyShape shape, OnReply&& onReply) {
  return ReadReplyTaking(shape, NoLines{}, onReply);
}

template <class TakeLines, class OnReply>
Result Console::ReadLines(TakeLines&& takeLines, OnReply&& onReply) {
  return ReadReplyTaking(ReplyShape::kLines, takeLines, onReply);
}

template <class TakeLines, class OnReply>
Result Console::ReadReplyTaking(ReplyShape shape, TakeLines&& takeLines,
                                OnReply&& onReply) {
  std::string first, second;
  for (;;) {
    Result r;
    if constexpr (std::is_same_v<std::decay_t<TakeLines>, NoLines>) {
      r = ReadLine(&first);
    } else {
      ByteRun run;
      r = PeekRun(&run);
      if (r == 0) {
        size_t taken = 0;
        r = takeLines(static_cast<const ByteRun&>(run), &taken);
        Consume(taken);
        if (r != 0) return r;
        if (taken > 0) continue;
        r = ReadLine(&first);
      } else {
        first.clear();  // as ReadLine leaves it when its first read fails
      }
    }
    // A capped line or reply ends the operation, whatever the handler does.
    if (r == err::kInvalidData) return r;
    if (IsPrompt(first.c_str())) return r;
    const size_t firstSize = first.size();
    if (shape != ReplyShape::kLines) {
      if (first.empty()) {
        if (r != 0) return r;
        continue;
      }
      if (r != 0 && shape == ReplyShape::kStrictPairs) return r;
      r = ReadLine(&second);
      if (r != 0) return r;
      first += second;
    }
    r = onReply(ReplyText{first, firstSize, r});
    if (r != 0) return r;
  }
}

}  // namespace rv4410
