// The trace's masking against any mix of unit bytes, the password sent,
// and its echo cut anywhere (Telnet commands in between included): once
// the file's hex is read back and Telnet commands are taken out, the
// password is nowhere in it; and stars stand in exactly the lines the
// library sent the password on, whatever the unit printed before them.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "common/fuzz_unit.h"
#include "console/trace.h"

namespace {

using namespace rv4410;

// The check is no target: coverage of it would only slow each input.
#define NOT_FUZZED __attribute__((no_sanitize("coverage")))

NOT_FUZZED int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The bytes the file shows: "<41 FF>" groups back to bytes.
NOT_FUZZED std::string ReadBack(const std::string& text) {
  std::string bytes;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '<') {
      bytes.push_back(text[i]);
      continue;
    }
    size_t j = i + 1;
    for (; j + 1 < text.size(); j += 3) {
      const int high = HexDigit(text[j]), low = HexDigit(text[j + 1]);
      if (high < 0 || low < 0) break;
      bytes.push_back(static_cast<char>(high * 16 + low));
      if (text[j + 2] != ' ') {
        j += 2;
        break;
      }
    }
    i = j;  // at the closing '>'
  }
  return bytes;
}

// Data bytes only: IAC IAC is one 0xFF, an option command takes three
// bytes, a subnegotiation runs to IAC SE, other commands take two.
NOT_FUZZED std::string WithoutTelnet(const std::string& bytes) {
  std::string data;
  auto at = [&](size_t i) { return static_cast<unsigned char>(bytes[i]); };
  for (size_t i = 0; i < bytes.size();) {
    if (at(i) != 0xFF) {
      data.push_back(bytes[i++]);
    } else if (i + 1 >= bytes.size()) {
      break;
    } else if (at(i + 1) == 0xFF) {
      data.push_back(bytes[i]);
      i += 2;
    } else if (at(i + 1) == 0xFA) {
      const size_t end = bytes.find("\xff\xf0", i + 2);
      i = end == std::string::npos ? bytes.size() : end + 2;
    } else {
      i += at(i + 1) >= 0xFB ? 3 : 2;
    }
  }
  return data;
}

// How many lines the library sent show stars.
NOT_FUZZED size_t MaskedSentLines(const std::string& text) {
  size_t count = 0;
  for (size_t start = 0; start < text.size();) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(start, end - start);
    // "<time> [<id>] > <text>": the direction follows the first "] ".
    const size_t marker = line.find("] ");
    if (marker != std::string::npos && line.compare(marker, 3, "] >") == 0 &&
        line.find("****", marker) != std::string::npos)
      ++count;
    start = end + 1;
  }
  return count;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string secret = fuzzing::kSecret;
  fuzzing::MemoryFiles files;
  size_t secretLines = 0;
  {
    TraceFiles shared;
    ConsoleTrace trace(shared);
    trace.Start(files, "trace.txt");
    trace.AddSecret(secret);
    // Each step: one byte saying what, then what it takes.
    // A bounded number of steps: each may write a line, and a long input
    // of one-byte steps would only repeat them.
    for (size_t i = 0, steps = 0; i < size && steps < 32; ++steps) {
      const uint8_t step = data[i++];
      const size_t length = step / 4;
      switch (step % 4) {
        case 0:  // the library sends the password as a line, marked
          trace.BeginSecretLine(0);
          trace.Sent((secret + "\r\n").data(), secret.size() + 2);
          trace.EndSecretLine();
          ++secretLines;
          break;
        case 1: {  // the unit's bytes, enough to reach the line cap
          const size_t n = std::min(length * 4, size - i);
          trace.Received(data + i, n);
          i += n;
          break;
        }
        case 2: {  // a part of the echo, from where the step says
          const size_t from = length % secret.size();
          const size_t n =
              i < size ? data[i++] % (secret.size() - from) + 1 : 1;
          trace.Received(secret.data() + from, n);
          break;
        }
        default: {  // the library's bytes: no '*', and no secret in them
          const size_t n = std::min(length, size - i);
          std::string bytes(reinterpret_cast<const char*>(data + i), n);
          for (char& c : bytes)
            if (c == '*' || c == secret[3]) c = '.';
          trace.Sent(bytes.data(), bytes.size());
          i += n;
          break;
        }
      }
    }
  }  // unfinished lines are written here
  if (WithoutTelnet(ReadBack(files.text)).find(secret) != std::string::npos)
    std::abort();
  if (MaskedSentLines(files.text) != secretLines) std::abort();
  return 0;
}
