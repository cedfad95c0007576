// Transcript of a connection's console for field diagnosis (setting
// ODU_TRACE). Without a path it records nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace rv4410 {

class ConsoleTrace {
 public:
  ConsoleTrace() = default;
  ~ConsoleTrace();
  ConsoleTrace(const ConsoleTrace&) = delete;
  ConsoleTrace& operator=(const ConsoleTrace&) = delete;

  void Start(const std::string& path);
  // A text that must never appear in the transcript, in either direction.
  void AddSecret(const std::string& secret);
  void Sent(const void* bytes, size_t size);
  void Received(const void* bytes, size_t size);

 private:
  std::string path_;
};

}  // namespace rv4410
