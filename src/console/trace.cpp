#include "console/trace.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <utility>

#include "base/calendar.h"
#include "base/text.h"

namespace rv4410 {

namespace {

// A line that grows past this without an end is written in pieces, so a
// unit that never ends its line cannot make the transcript hold unbounded
// memory.
constexpr size_t kMaxTraceLine = 4096;
constexpr char kMask[] = "****";

using Run = std::pair<size_t, size_t>;

int64_t NowMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch())
      .count();
}

// UTC, from the day count alone: no time-zone rules of the host.
std::string Timestamp(int64_t ms) {
  const CivilTime t = CivilFromSeconds(FloorDiv(ms, 1000));
  char text[96];
  std::snprintf(text, sizeof text, "%04lld-%02d-%02dT%02d:%02d:%02d.%03lldZ",
                static_cast<long long>(t.year), t.month, t.day, t.hour,
                t.minute, t.second, static_cast<long long>(FloorMod(ms, 1000)));
  return text;
}

bool EndsWithPromptPair(const std::string& text) {
  const size_t n = text.size();
  if (n < 2 || text[n - 1] != ' ') return false;
  const char c = text[n - 2];
  return c == ':' || c == '>' || c == '#';
}

// The data bytes of raw with its Telnet commands taken out, and the place
// in raw each came from: a unit may put a command (a NOP, a negotiation)
// in the middle of a password's echo.
void TelnetData(const std::string& raw, std::string* data,
                std::vector<size_t>* from) {
  constexpr unsigned char kIac = 0xFF, kSb = 0xFA, kSe = 0xF0, kWill = 0xFB;
  auto at = [&raw](size_t i) { return static_cast<unsigned char>(raw[i]); };
  for (size_t i = 0; i < raw.size();) {
    if (at(i) != kIac || (i + 1 < raw.size() && at(i + 1) == kIac)) {
      data->push_back(raw[i]);
      from->push_back(i);
      i += at(i) == kIac ? 2 : 1;
    } else if (i + 1 >= raw.size()) {
      break;
    } else if (at(i + 1) == kSb) {
      size_t j = i + 2;
      while (j + 1 < raw.size() && !(at(j) == kIac && at(j + 1) == kSe)) ++j;
      i = j + 2;
    } else {
      i += at(i + 1) >= kWill ? 3 : 2;
    }
  }
}

// Every place where one of the secrets occurs, in the bytes as they came
// and in their data alone, merged into sorted runs.
std::vector<Run> SecretRuns(const std::string& raw,
                            const std::vector<std::string>& secrets) {
  std::vector<Run> runs;
  std::string data;
  std::vector<size_t> from;
  if (raw.find('\xff') != std::string::npos) TelnetData(raw, &data, &from);
  for (const std::string& secret : secrets) {
    for (size_t at = raw.find(secret); at != std::string::npos;
         at = raw.find(secret, at + 1))
      runs.emplace_back(at, at + secret.size());
    for (size_t at = data.find(secret); at != std::string::npos;
         at = data.find(secret, at + 1))
      runs.emplace_back(from[at], from[at + secret.size() - 1] + 1);
  }
  std::sort(runs.begin(), runs.end());
  std::vector<Run> merged;
  for (const Run& run : runs) {
    if (!merged.empty() && run.first <= merged.back().second)
      merged.back().second = std::max(merged.back().second, run.second);
    else
      merged.push_back(run);
  }
  return merged;
}

bool Printable(unsigned char c) {
  return c == '\t' || (c >= 0x20 && c < 0x7F && c != '<');
}

std::string Render(const std::string& raw, const std::vector<Run>& runs) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(raw.size() + 16);
  auto run = runs.begin();
  size_t i = 0;
  while (i < raw.size()) {
    if (run != runs.end() && i >= run->first) {
      out += kMask;
      i = run->second;
      ++run;
      continue;
    }
    const size_t stop = run != runs.end() ? run->first : raw.size();
    const unsigned char c = static_cast<unsigned char>(raw[i]);
    if (Printable(c)) {
      out.push_back(static_cast<char>(c));
      ++i;
      continue;
    }
    out.push_back('<');
    for (bool first = true;
         i < stop && !Printable(static_cast<unsigned char>(raw[i]));
         ++i, first = false) {
      const unsigned char b = static_cast<unsigned char>(raw[i]);
      if (!first) out.push_back(' ');
      out.push_back(kHex[b >> 4]);
      out.push_back(kHex[b & 15]);
    }
    out.push_back('>');
  }
  return out;
}

}  // namespace

ConsoleTrace::ConsoleTrace(TraceFiles& files) : files_(files) {}

ConsoleTrace::~ConsoleTrace() {
  if (!active()) return;
  if (!received_.pending.empty()) LineDone(received_);
  if (!sent_.pending.empty()) LineDone(sent_);
  WriteNote("trace ended");
}

void ConsoleTrace::Start(platform::Files& files, const std::string& path) {
  file_.reset();
  active_ = false;
  if (path.empty()) return;
  file_ = files.OpenForAppend(path);
  if (!file_) return;
  active_ = true;
  id_ = files_.nextId++;
  WriteNote("trace started");
}

void ConsoleTrace::AddSecret(const std::string& secret) {
  if (!active() || secret.empty()) return;
  if (std::find(secrets_.begin(), secrets_.end(), secret) == secrets_.end())
    secrets_.push_back(secret);
}

void ConsoleTrace::BeginSecretLine(size_t secretFrom) {
  if (!active()) return;
  // What a failed send left unfinished is a line of its own, not the start
  // of this one.
  if (!sent_.pending.empty()) LineDone(sent_);
  secretLineFrom_ = secretFrom;
}

void ConsoleTrace::EndSecretLine() {
  if (!active()) return;
  // A send that failed within the line: what went out is still the secret
  // line, and the next line sent must not become it.
  if (secretLineFrom_ != std::string::npos && !sent_.pending.empty())
    LineDone(sent_);
  secretLineFrom_ = std::string::npos;
}

size_t ConsoleTrace::SecretFrom(const Direction& direction) const {
  return &direction == &sent_ ? secretLineFrom_ : std::string::npos;
}

void ConsoleTrace::Sent(const void* bytes, size_t size) {
  if (!active()) return;
  // A prompt has no line end: it is complete once the library answers it.
  if (EndsWithPromptPair(received_.pending)) LineDone(received_);
  Take(sent_, bytes, size);
}

void ConsoleTrace::Received(const void* bytes, size_t size) {
  if (!active()) return;
  Take(received_, bytes, size);
}

void ConsoleTrace::Take(Direction& direction, const void* bytes, size_t size) {
  if (size == 0) return;
  direction.lastByteMs = NowMs();
  const char* p = static_cast<const char*>(bytes);
  for (size_t i = 0; i < size; ++i) {
    direction.pending.push_back(p[i]);
    if (p[i] == '\n')
      LineDone(direction);
    else if (direction.pending.size() >= kMaxTraceLine)
      CapLine(direction);
  }
}

void ConsoleTrace::LineDone(Direction& direction) {
  std::string raw;
  raw.swap(direction.pending);
  if (!raw.empty() && raw.back() == '\n') raw.pop_back();
  if (!raw.empty() && raw.back() == '\r') raw.pop_back();
  Write(direction, raw, SecretFrom(direction), false);
  // A mark covers one line.
  if (&direction == &sent_) secretLineFrom_ = std::string::npos;
}

void ConsoleTrace::CapLine(Direction& direction) {
  size_t longest = 0;
  for (const std::string& s : secrets_) longest = std::max(longest, s.size());
  // Hold back the tail that could be the start of a secret, and never cut
  // through one that is already complete.
  const size_t keep =
      std::min(longest > 0 ? longest - 1 : 0, kMaxTraceLine / 2);
  std::string& raw = direction.pending;
  size_t cut = raw.size() - keep;
  for (const Run& run : SecretRuns(raw, secrets_))
    if (run.first < cut && run.second > cut) cut = run.second;
  const size_t from = SecretFrom(direction);
  Write(direction, raw.substr(0, cut), from, true);
  raw.erase(0, cut);
  // The rest of a marked line is secret from its start once the stars
  // have begun.
  if (from != std::string::npos) secretLineFrom_ = from > cut ? from - cut : 0;
}

void ConsoleTrace::Write(const Direction& direction, const std::string& raw,
                         size_t secretFrom, bool continued) {
  std::string line = Timestamp(direction.lastByteMs);
  line += " [" + std::to_string(id_) + "] ";
  line.push_back(direction.marker);
  const std::string shown =
      secretFrom < raw.size() ? raw.substr(0, secretFrom) : raw;
  if (!raw.empty()) line.push_back(' ');
  line += Render(shown, SecretRuns(shown, secrets_));
  if (secretFrom < raw.size()) line += kMask;
  if (continued) line += " <...>";
  line.push_back('\n');
  std::lock_guard<std::mutex> hold(files_.lock);
  file_->Append(line.data(), line.size());
}

void ConsoleTrace::WriteNote(const char* note) {
  std::string line =
      Timestamp(NowMs()) + " [" + std::to_string(id_) + "] * " + note + "\n";
  std::lock_guard<std::mutex> hold(files_.lock);
  file_->Append(line.data(), line.size());
}

}  // namespace rv4410
