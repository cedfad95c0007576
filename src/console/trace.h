// Transcript of a connection's console for field diagnosis (setting
// ODU_TRACE). Without a path it records nothing.
//
// Each console line becomes one line of the file: time (UTC), connection
// number, direction ("<" from the unit, ">" to it) and the text. Bytes
// outside printable ASCII, Telnet negotiation included, appear as hex in
// angle brackets ("<FF FD 18>"; a literal "<" is "<3C>"). What the library
// knows to be secret is replaced by "****" in both directions: a line its
// sender marked, and the texts it was given as secrets wherever they occur.
// Nothing the unit prints makes a line secret: a transcript that shows
// stars where no secret went would mislead whoever reads it. Bytes are held
// per line until the line is complete, so a secret split across reads is
// still found whole.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "link/link.h"
#include "platform/append_file.h"

namespace rv4410 {

// What the traces of one process share: several connections may trace to
// one file, and their lines never interleave.
struct TraceFiles {
  std::mutex lock;
  std::atomic<unsigned> nextId{1};
};

class ConsoleTrace final : public ByteTap {
 public:
  explicit ConsoleTrace(TraceFiles& files);
  // Writes what is left of unfinished lines.
  ~ConsoleTrace();
  ConsoleTrace(const ConsoleTrace&) = delete;
  ConsoleTrace& operator=(const ConsoleTrace&) = delete;

  // Appends to the file at path; an empty path, or a file that cannot be
  // opened, records nothing.
  void Start(platform::Files& files, const std::string& path);
  // A text that must never appear in the transcript, in either direction.
  void AddSecret(const std::string& secret);
  // The bytes sent from here to EndSecretLine are one line whose text from
  // secretFrom on is a secret (0: all of it); a line left unfinished by a
  // failed send is written masked when it ends.
  void BeginSecretLine(size_t secretFrom);
  void EndSecretLine();
  void Sent(const void* bytes, size_t size) override;
  void Received(const void* bytes, size_t size) override;

 private:
  struct Direction {
    explicit Direction(char m) : marker(m) {}
    char marker;
    std::string pending;
    int64_t lastByteMs = 0;
  };

  void Take(Direction& direction, const void* bytes, size_t size);
  void LineDone(Direction& direction);
  void CapLine(Direction& direction);
  // secretFrom: where the stars start in raw, npos for none.
  void Write(const Direction& direction, const std::string& raw,
             size_t secretFrom, bool continued);
  void WriteNote(const char* note);
  // Where the line pending in direction is secret from, npos for nowhere.
  size_t SecretFrom(const Direction& direction) const;

  TraceFiles& files_;
  std::unique_ptr<platform::AppendSink> file_;
  unsigned id_ = 0;
  Direction sent_{'>'};
  Direction received_{'<'};
  // Given by the library, kept for the connection's life.
  std::vector<std::string> secrets_;
  // The sent line being marked secret from this byte on; npos outside one.
  size_t secretLineFrom_ = std::string::npos;
};

}  // namespace rv4410
