// The unit's transcript (--trace): what each connection received and sent,
// one entry a line, bytes outside printable ASCII escaped. Passwords are
// masked by the console before they get here.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace odusim {

class Trace {
 public:
  Trace() = default;
  ~Trace();
  Trace(const Trace&) = delete;
  Trace& operator=(const Trace&) = delete;

  bool Open(const std::string& path);  // appends; false when it cannot
  bool active() const { return file_ != nullptr; }
  // direction: "recv", "send", or an event such as "open" and "close".
  void Write(const std::string& connection, const char* direction,
             const std::string& bytes);

 private:
  std::FILE* file_ = nullptr;
};

std::string EscapeBytes(const std::string& bytes);

}  // namespace odusim
