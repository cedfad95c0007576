// A scripted unit on the master side of a pseudo-terminal, run on its own
// thread: the library opens the slave (path()) as its serial port. The unit
// echoes every byte it receives (a line feed as CR LF) and, in the same
// write as a line's end, sends the scripted reply for that line. It records
// every line it receives.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace rv4410::testing {

class PtyUnit {
 public:
  // replies[i] follows the echo of the i-th line received; lines past the
  // script get `otherwise`.
  explicit PtyUnit(std::vector<std::string> replies = {},
                   std::string otherwise = "")
      : replies_(std::move(replies)), otherwise_(std::move(otherwise)) {
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master_ >= 0 && ::grantpt(master_) == 0 && ::unlockpt(master_) == 0)
      path_ = ::ptsname(master_);
    thread_ = std::thread([this] { Run(); });
  }
  ~PtyUnit() {
    stop_ = true;
    thread_.join();
    if (master_ >= 0) ::close(master_);
  }
  PtyUnit(const PtyUnit&) = delete;
  PtyUnit& operator=(const PtyUnit&) = delete;

  const std::string& path() const { return path_; }

  // Received lines are no longer echoed or answered.
  void SetSilent(bool silent) { silent_ = silent; }
  void SetEcho(bool echo) { echo_ = echo; }
  // Bytes sent unasked, now.
  void Send(const std::string& bytes) { WriteAll(bytes); }
  // Closes the master: the library's side sees the device go away.
  void HangUp() {
    hangUp_ = true;
    while (master_ >= 0)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }

  std::vector<std::string> Lines() {
    std::lock_guard<std::mutex> lock(mutex_);
    return lines_;
  }
  // Whether the bytes of a line whose line feed has not come are `text`,
  // once the unit has read what reached it (bounded for a broken host).
  bool WaitForPending(const std::string& text) {
    for (int i = 0; i < 5000; ++i) {
      {
        std::lock_guard<std::mutex> lock(mutex_);
        if (current_ == text) return true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
  }

 private:
  void Run() {
    while (!stop_) {
      if (hangUp_ && master_ >= 0) {
        ::close(master_);
        master_ = -1;
      }
      if (master_ < 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        continue;
      }
      pollfd p{master_, POLLIN, 0};
      int n = ::poll(&p, 1, 10);
      if (n <= 0) continue;
      char buffer[512];
      ssize_t got = ::read(master_, buffer, sizeof buffer);
      if (got <= 0) {
        // No slave open (yet, or any more).
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        continue;
      }
      std::string out;
      {
        std::lock_guard<std::mutex> lock(mutex_);
        for (ssize_t i = 0; i < got; ++i) {
          const char c = buffer[i];
          if (c != '\n') {
            current_ += c;
            if (echo_ && !silent_) out += c;
            continue;
          }
          const size_t index = lines_.size();
          lines_.push_back(current_);
          current_.clear();
          if (silent_) continue;
          if (echo_) out += "\r\n";
          out += index < replies_.size() ? replies_[index] : otherwise_;
        }
      }
      WriteAll(out);
    }
  }

  void WriteAll(const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size() && master_ >= 0) {
      ssize_t n = ::write(master_, bytes.data() + done, bytes.size() - done);
      if (n <= 0) return;
      done += static_cast<size_t>(n);
    }
  }

  std::atomic<int> master_{-1};
  std::string path_;
  std::vector<std::string> replies_;
  std::string otherwise_;
  std::atomic<bool> stop_{false};
  std::atomic<bool> silent_{false};
  std::atomic<bool> echo_{true};
  std::mutex mutex_;
  std::atomic<bool> hangUp_{false};
  std::vector<std::string> lines_;
  std::string current_;
  std::thread thread_;
};

}  // namespace rv4410::testing
