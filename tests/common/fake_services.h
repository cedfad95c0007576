// The one set of fake services every test uses. Each wraps the system's own
// service (a real loopback socket, a real pty, real files) or plays a
// scripted peer, and counts every call in one table; any row of the table
// can make the Nth call from now fail with a chosen code, once or from then
// on, so a test reaches the failures a real peer rarely produces.
//
//   FakeServices fakes;
//   fakes.tcp.Plays(peer);                            // no network at all
//   fakes.calls.FailFrom(Call::kTcpSend, 2, err::kWsaConnReset);
//   fakes.environment.Set("ODU_TIMEOUT_MS", "200");
//   COduNet unit(Settings::From(fakes.environment), fakes.services(), ...);
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "base/result.h"
#include "platform/services.h"

namespace rv4410::testing {

// The wrapped calls, one row of the table each.
enum class Call {
  kTcpConnect,
  kTcpReceive,
  kTcpSend,
  kTcpAvailable,
  kTcpPeerAddress,
  kSerialOpen,
  kSerialWrite,
  kSerialRead,
  kSerialReadSome,
  kFindPort,
  kFtpPut,
  kFileOpen,           // fails as "cannot be opened"; the code is not seen
  kEnvironmentLookup,  // fails as "not set"; the code is not seen
};
inline constexpr int kCallCount =
    static_cast<int>(Call::kEnvironmentLookup) + 1;

// What a failing call does instead of its work: it moves at most `moved`
// bytes (the calls that move bytes) and returns `code`. A code of 0 with a
// call that moves bytes is a short transfer that reports no error.
struct Fault {
  Result code = 0;
  size_t moved = 0;
};

class CallTable {
 public:
  // The nth call from now (1 = the next) fails once.
  void FailOnce(Call call, int nth, Result code, size_t moved = 0) {
    Arm(call, nth, false, {code, moved});
  }
  // The nth call from now and every one after it fail.
  void FailFrom(Call call, int nth, Result code, size_t moved = 0) {
    Arm(call, nth, true, {code, moved});
  }
  void Heal(Call call) {
    std::lock_guard<std::mutex> lock(mutex_);
    Row(call).failAt = 0;
  }
  // Calls made since the table was made.
  int Count(Call call) const {
    std::lock_guard<std::mutex> lock(mutex_);
    return rows_[static_cast<int>(call)].calls;
  }
  static const char* Name(Call call) {
    static const char* const kNames[kCallCount] = {
        "tcp connect", "tcp receive", "tcp send",     "tcp available",
        "tcp peer",    "serial open", "serial write", "serial read",
        "serial some", "find port",   "ftp put",      "file open",
        "environment"};
    return kNames[static_cast<int>(call)];
  }

  // Counts one call; true, with what to do instead, when it is to fail.
  bool Fails(Call call, Fault* fault) {
    std::lock_guard<std::mutex> lock(mutex_);
    Entry& row = Row(call);
    const int n = ++row.calls;
    if (row.failAt == 0 || n < row.failAt) return false;
    if (!row.persistent && n > row.failAt) return false;
    *fault = row.fault;
    return true;
  }

 private:
  struct Entry {
    int calls = 0;
    int failAt = 0;  // 0: none armed
    bool persistent = false;
    Fault fault;
  };
  Entry& Row(Call call) { return rows_[static_cast<int>(call)]; }
  void Arm(Call call, int nth, bool persistent, Fault fault) {
    std::lock_guard<std::mutex> lock(mutex_);
    Entry& row = Row(call);
    row.failAt = row.calls + nth;
    row.persistent = persistent;
    row.fault = fault;
  }

  mutable std::mutex mutex_;
  Entry rows_[kCallCount];
};

// Time that passes only when the library sleeps or a test (or a fake peer)
// moves it; every sleep is recorded. UseSystemTime makes it the real clock,
// still recording sleeps, for a test against a peer that lives in real time.
class FakeClock : public platform::Clock {
 public:
  explicit FakeClock(int64_t unixStart = 1700000000) : unixStart_(unixStart) {}
  FakeClock(const FakeClock&) = delete;
  FakeClock& operator=(const FakeClock&) = delete;

  int64_t MonotonicMs() override {
    if (system_) return platform::SystemClock().MonotonicMs();
    std::lock_guard<std::mutex> lock(mutex_);
    return now_;
  }
  void SleepMs(int ms) override {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      sleeps_.push_back(ms);
      now_ += ms;
    }
    if (onSleep) onSleep(ms);
    if (system_) platform::SystemClock().SleepMs(ms);
  }
  int64_t UnixSeconds() override {
    if (system_) return platform::SystemClock().UnixSeconds();
    std::lock_guard<std::mutex> lock(mutex_);
    return unixStart_ + now_ / 1000;
  }
  long TimeZoneOffsetSeconds() override { return zoneOffset_; }

  void UseSystemTime(bool system = true) { system_ = system; }
  void Advance(int64_t ms) {
    std::lock_guard<std::mutex> lock(mutex_);
    now_ += ms;
  }
  int64_t NowMs() {
    std::lock_guard<std::mutex> lock(mutex_);
    return now_;
  }
  // The wall clock reads `unixSeconds` now, and moves on with the clock.
  void SetWallClock(int64_t unixSeconds) {
    std::lock_guard<std::mutex> lock(mutex_);
    unixStart_ = unixSeconds - now_ / 1000;
  }
  void SetZoneOffset(long seconds) { zoneOffset_ = seconds; }
  std::vector<int> sleeps() {
    std::lock_guard<std::mutex> lock(mutex_);
    return sleeps_;
  }
  // How many sleeps of this length the library asked for.
  int SleepCount(int ms) {
    const std::vector<int> all = sleeps();
    return static_cast<int>(std::count(all.begin(), all.end(), ms));
  }

  // Runs after each sleep is recorded (to log it beside other events, or to
  // take part of it for real).
  std::function<void(int ms)> onSleep;

 private:
  std::mutex mutex_;
  int64_t unixStart_;
  int64_t now_ = 0;
  long zoneOffset_ = 0;
  bool system_ = false;
  std::vector<int> sleeps_;
};

// The far end of a fake socket or serial port: what it has sent that the
// host has not read, and how it answers. Reads hand out `pending` (at most
// `chunk` a read, each read that finds bytes taking `gapMs`); each line the
// host ends with a line feed queues the next of `replies` (past them,
// `otherwise`). A read that finds nothing asks `idle` for what arrives
// within its wait; past that a socket sees the peer close (closesWhenDone)
// or waits out its bound, and a port waits out its bound.
struct FakePeer {
  std::string pending;
  std::vector<std::string> replies;
  std::string otherwise;
  // Each byte received is sent back (a line feed as lineEndEcho), until
  // echoLimit bytes of text have been.
  bool echo = false;
  size_t echoLimit = std::string::npos;
  std::string lineEndEcho = "\r\n";
  size_t chunk = std::string::npos;
  int gapMs = 0;
  bool closesWhenDone = true;
  std::function<std::string(FakePeer&, int waitMs)> idle;
  // Empty: the socket has no peer address.
  std::string address = "127.0.0.1";

  // What the host sent, the lines it ended, the bytes it read.
  std::string received;
  size_t lines = 0;
  size_t handedOut = 0;

  void Take(const char* data, size_t size) {
    for (size_t i = 0; i < size; ++i) {
      const char c = data[i];
      received += c;
      if (c != '\n') {
        if (echo && echoLimit > 0) {
          pending += c;
          if (echoLimit != std::string::npos) --echoLimit;
        }
        continue;
      }
      if (echo) pending += lineEndEcho;
      pending += lines < replies.size() ? replies[lines] : otherwise;
      ++lines;
    }
  }
  // True when there is something to read, after asking idle with this wait.
  bool Ready(int waitMs) {
    if (pending.empty() && idle) pending = idle(*this, waitMs);
    return !pending.empty();
  }
  size_t Give(void* buffer, size_t size) {
    const size_t n = std::min({size, chunk, pending.size()});
    std::memcpy(buffer, pending.data(), n);
    pending.erase(0, n);
    handedOut += n;
    return n;
  }
};

// A socket over a scripted peer.
class FakeStream final : public platform::TcpStream {
 public:
  FakeStream(std::shared_ptr<FakePeer> peer, CallTable& calls, FakeClock& clock)
      : peer_(std::move(peer)), calls_(calls), clock_(clock) {}
  Result Receive(void* buffer, size_t size, int timeoutMs,
                 size_t* received) override {
    *received = 0;
    Fault fault;
    if (calls_.Fails(Call::kTcpReceive, &fault)) {
      *received = peer_->Give(buffer, std::min(size, fault.moved));
      return fault.code;
    }
    if (!peer_->Ready(timeoutMs)) {
      if (peer_->closesWhenDone) return 0;
      clock_.Advance(timeoutMs);
      return err::kTimeout;
    }
    clock_.Advance(peer_->gapMs);
    *received = peer_->Give(buffer, size);
    return 0;
  }
  Result Send(const void* data, size_t size, int) override {
    Fault fault;
    if (calls_.Fails(Call::kTcpSend, &fault)) {
      peer_->Take(static_cast<const char*>(data), std::min(size, fault.moved));
      return fault.code;
    }
    peer_->Take(static_cast<const char*>(data), size);
    return 0;
  }
  Result Available(size_t* count) override {
    *count = 0;
    Fault fault;
    if (calls_.Fails(Call::kTcpAvailable, &fault)) return fault.code;
    if (peer_->Ready(0)) *count = std::min(peer_->pending.size(), peer_->chunk);
    return 0;
  }
  Result PeerAddress(std::string* address) override {
    Fault fault;
    if (calls_.Fails(Call::kTcpPeerAddress, &fault)) return fault.code;
    if (peer_->address.empty()) return err::kWsaNotConn;
    *address = peer_->address;
    return 0;
  }

 private:
  std::shared_ptr<FakePeer> peer_;
  CallTable& calls_;
  FakeClock& clock_;
};

// A real socket whose calls go through the table first.
class WrappedStream final : public platform::TcpStream {
 public:
  WrappedStream(std::unique_ptr<platform::TcpStream> real, CallTable& calls)
      : real_(std::move(real)), calls_(calls) {}
  Result Receive(void* buffer, size_t size, int timeoutMs,
                 size_t* received) override {
    *received = 0;
    Fault fault;
    if (calls_.Fails(Call::kTcpReceive, &fault)) {
      if (fault.moved == 0) return fault.code;
      const Result r = real_->Receive(buffer, std::min(size, fault.moved),
                                      timeoutMs, received);
      return r != 0 ? r : fault.code;
    }
    return real_->Receive(buffer, size, timeoutMs, received);
  }
  Result Send(const void* data, size_t size, int timeoutMs) override {
    Fault fault;
    if (calls_.Fails(Call::kTcpSend, &fault)) {
      if (fault.moved == 0) return fault.code;
      const Result r =
          real_->Send(data, std::min(size, fault.moved), timeoutMs);
      return r != 0 ? r : fault.code;
    }
    return real_->Send(data, size, timeoutMs);
  }
  Result Available(size_t* count) override {
    *count = 0;
    Fault fault;
    if (calls_.Fails(Call::kTcpAvailable, &fault)) return fault.code;
    return real_->Available(count);
  }
  Result PeerAddress(std::string* address) override {
    Fault fault;
    if (calls_.Fails(Call::kTcpPeerAddress, &fault)) return fault.code;
    return real_->PeerAddress(address);
  }

 private:
  std::unique_ptr<platform::TcpStream> real_;
  CallTable& calls_;
};

// What a fake connector or opener keeps: every target asked for, and the
// peer that each new connection reaches a fresh copy of.
class PeerScript {
 public:
  void Plays(FakePeer peer) {
    std::lock_guard<std::mutex> lock(mutex_);
    script_ = std::make_unique<FakePeer>(std::move(peer));
  }
  // The peer of the latest connection (it outlives the connection).
  FakePeer& peer() {
    std::lock_guard<std::mutex> lock(mutex_);
    return *last_;
  }
  std::vector<std::string> asked() {
    std::lock_guard<std::mutex> lock(mutex_);
    return asked_;
  }
  void Note(std::string target) {
    std::lock_guard<std::mutex> lock(mutex_);
    asked_.push_back(std::move(target));
  }
  // A fresh copy of the peer for a new connection; null when none plays.
  std::shared_ptr<FakePeer> Next() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!script_) return nullptr;
    last_ = std::make_shared<FakePeer>(*script_);
    return last_;
  }

 private:
  std::mutex mutex_;
  std::unique_ptr<FakePeer> script_;
  std::shared_ptr<FakePeer> last_;
  std::vector<std::string> asked_;
};

// The system's connector unless a test has it play a peer.
class FakeTcp final : public platform::TcpConnector {
 public:
  FakeTcp(CallTable& calls, FakeClock& clock) : calls_(calls), clock_(clock) {}

  // Every connection from now on reaches a fresh copy of this peer.
  void Plays(FakePeer peer) { script_.Plays(std::move(peer)); }
  FakePeer& peer() { return script_.peer(); }
  // "host:port" of every connection asked for.
  std::vector<std::string> targets() { return script_.asked(); }

  Result Connect(const char* host, uint16_t port, int timeoutMs,
                 std::unique_ptr<platform::TcpStream>* stream) override {
    script_.Note(std::string(host ? host : "") + ":" + std::to_string(port));
    Fault fault;
    if (calls_.Fails(Call::kTcpConnect, &fault)) return fault.code;
    if (std::shared_ptr<FakePeer> peer = script_.Next()) {
      *stream = std::make_unique<FakeStream>(peer, calls_, clock_);
      return 0;
    }
    std::unique_ptr<platform::TcpStream> real;
    const Result r =
        platform::SystemTcpConnector().Connect(host, port, timeoutMs, &real);
    if (r == 0)
      *stream = std::make_unique<WrappedStream>(std::move(real), calls_);
    return r;
  }

 private:
  CallTable& calls_;
  FakeClock& clock_;
  PeerScript script_;
};

// A serial port over a scripted peer; a read that comes back short took its
// whole bound.
class FakeSerialPort final : public platform::SerialPort {
 public:
  FakeSerialPort(std::shared_ptr<FakePeer> peer, CallTable& calls,
                 FakeClock& clock)
      : peer_(std::move(peer)), calls_(calls), clock_(clock) {}
  Result Write(const void* data, size_t size, size_t* written) override {
    Fault fault;
    const bool fails = calls_.Fails(Call::kSerialWrite, &fault);
    *written = fails ? std::min(size, fault.moved) : size;
    peer_->Take(static_cast<const char*>(data), *written);
    return fails ? fault.code : 0;
  }
  Result Read(void* buffer, size_t size, int timeoutMs,
              size_t* received) override {
    return Get(Call::kSerialRead, buffer, size, timeoutMs, received);
  }
  Result ReadSome(void* buffer, size_t size, int timeoutMs,
                  size_t* received) override {
    return Get(Call::kSerialReadSome, buffer, size, timeoutMs, received);
  }
  void Purge() override { peer_->pending.clear(); }
  void ResetDevice() override {}

 private:
  Result Get(Call call, void* buffer, size_t size, int timeoutMs,
             size_t* received) {
    Fault fault;
    if (calls_.Fails(call, &fault)) {
      *received = peer_->Give(buffer, std::min(size, fault.moved));
      return fault.code;
    }
    *received = peer_->Ready(timeoutMs) ? peer_->Give(buffer, size) : 0;
    if (*received > 0) clock_.Advance(peer_->gapMs);
    const bool waitedOut =
        call == Call::kSerialRead ? *received < size : *received == 0;
    if (waitedOut) clock_.Advance(timeoutMs);
    return 0;
  }

  std::shared_ptr<FakePeer> peer_;
  CallTable& calls_;
  FakeClock& clock_;
};

// A real serial port whose calls go through the table first.
class WrappedSerialPort final : public platform::SerialPort {
 public:
  WrappedSerialPort(std::unique_ptr<platform::SerialPort> real,
                    CallTable& calls)
      : real_(std::move(real)), calls_(calls) {}
  Result Write(const void* data, size_t size, size_t* written) override {
    Fault fault;
    if (calls_.Fails(Call::kSerialWrite, &fault)) {
      *written = 0;
      if (fault.moved == 0) return fault.code;
      const Result r = real_->Write(data, std::min(size, fault.moved), written);
      return r != 0 ? r : fault.code;
    }
    return real_->Write(data, size, written);
  }
  Result Read(void* buffer, size_t size, int timeoutMs,
              size_t* received) override {
    Fault fault;
    if (calls_.Fails(Call::kSerialRead, &fault)) {
      *received = 0;
      return fault.code;
    }
    return real_->Read(buffer, size, timeoutMs, received);
  }
  Result ReadSome(void* buffer, size_t size, int timeoutMs,
                  size_t* received) override {
    Fault fault;
    if (calls_.Fails(Call::kSerialReadSome, &fault)) {
      *received = 0;
      return fault.code;
    }
    return real_->ReadSome(buffer, size, timeoutMs, received);
  }
  void Purge() override { real_->Purge(); }
  void ResetDevice() override { real_->ResetDevice(); }

 private:
  std::unique_ptr<platform::SerialPort> real_;
  CallTable& calls_;
};

// The system's serial ports unless a test has it play a peer, or hands it
// the function that makes its ports.
class FakeSerial final : public platform::SerialOpener {
 public:
  using Maker =
      std::function<Result(const std::string& device, int readTimeoutMs,
                           std::unique_ptr<platform::SerialPort>*)>;
  FakeSerial(CallTable& calls, FakeClock& clock)
      : calls_(calls), clock_(clock) {}

  // Every port opened from now on reaches a fresh copy of this peer.
  void Plays(FakePeer peer) { script_.Plays(std::move(peer)); }
  void Opens(Maker make) {
    std::lock_guard<std::mutex> lock(mutex_);
    make_ = std::move(make);
  }
  FakePeer& peer() { return script_.peer(); }
  // Every device asked for.
  std::vector<std::string> devices() { return script_.asked(); }

  Result Open(const std::string& device, int readTimeoutMs,
              std::unique_ptr<platform::SerialPort>* port) override {
    script_.Note(device);
    Fault fault;
    if (calls_.Fails(Call::kSerialOpen, &fault)) return fault.code;
    if (std::shared_ptr<FakePeer> peer = script_.Next()) {
      *port = std::make_unique<FakeSerialPort>(peer, calls_, clock_);
      return 0;
    }
    Maker make;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      make = make_;
    }
    if (make) return make(device, readTimeoutMs, port);
    std::unique_ptr<platform::SerialPort> real;
    const Result r = platform::OpenSerialPort(device, readTimeoutMs, &real);
    if (r == 0)
      *port = std::make_unique<WrappedSerialPort>(std::move(real), calls_);
    return r;
  }

 private:
  CallTable& calls_;
  FakeClock& clock_;
  PeerScript script_;
  std::mutex mutex_;
  Maker make_;
};

class FakePorts final : public platform::PortFinder {
 public:
  explicit FakePorts(CallTable& calls) : calls_(calls) {}
  // Discovery answers this device; an empty name: it finds none (1118).
  void Finds(std::string device) {
    scripted_ = true;
    device_ = std::move(device);
  }
  Result FindUnitSerialPort(uint16_t vendorId, std::string* device) override {
    Fault fault;
    if (calls_.Fails(Call::kFindPort, &fault)) return fault.code;
    if (!scripted_) return platform::FindUnitSerialPort(vendorId, device);
    if (device_.empty()) return err::kSerialNoDevice;
    *device = device_;
    return 0;
  }

 private:
  CallTable& calls_;
  bool scripted_ = false;
  std::string device_;
};

// The system's FTP client unless a test has it only record; every request
// is recorded either way.
class FakeFtp final : public platform::FtpUploader {
 public:
  explicit FakeFtp(CallTable& calls) : calls_(calls) {}
  // Requests are recorded and answered 0, nothing is stored.
  void Records() { recordOnly_ = true; }
  std::vector<platform::FtpUploadRequest> requests() {
    std::lock_guard<std::mutex> lock(mutex_);
    return requests_;
  }
  Result PutFile(const platform::FtpUploadRequest& request) override {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      requests_.push_back(request);
    }
    Fault fault;
    if (calls_.Fails(Call::kFtpPut, &fault)) return fault.code;
    if (recordOnly_) return 0;
    return platform::SystemFtpUploader().PutFile(request);
  }

 private:
  CallTable& calls_;
  bool recordOnly_ = false;
  std::mutex mutex_;
  std::vector<platform::FtpUploadRequest> requests_;
};

// The host's files unless a test keeps them in memory.
class FakeFiles final : public platform::Files {
 public:
  explicit FakeFiles(CallTable& calls) : calls_(calls) {}
  // Appends go to a text per path, read back with Text.
  void InMemory() { memory_ = true; }
  std::string Text(const std::string& path) {
    std::lock_guard<std::mutex> lock(*mutex_);
    const auto found = texts_->find(path);
    return found == texts_->end() ? std::string() : found->second;
  }
  std::unique_ptr<platform::AppendSink> OpenForAppend(
      const std::string& path) override {
    Fault fault;
    if (calls_.Fails(Call::kFileOpen, &fault)) return nullptr;
    if (!memory_) return platform::SystemFiles().OpenForAppend(path);
    return std::make_unique<Sink>(texts_, mutex_, path);
  }

 private:
  using Texts = std::map<std::string, std::string>;
  // Shares the texts, so that a sink the library still holds stays valid.
  class Sink final : public platform::AppendSink {
   public:
    Sink(std::shared_ptr<Texts> texts, std::shared_ptr<std::mutex> mutex,
         std::string path)
        : texts_(std::move(texts)),
          mutex_(std::move(mutex)),
          path_(std::move(path)) {}
    void Append(const char* data, size_t size) override {
      std::lock_guard<std::mutex> lock(*mutex_);
      (*texts_)[path_].append(data, size);
    }

   private:
    std::shared_ptr<Texts> texts_;
    std::shared_ptr<std::mutex> mutex_;
    std::string path_;
  };

  CallTable& calls_;
  bool memory_ = false;
  std::shared_ptr<Texts> texts_ = std::make_shared<Texts>();
  std::shared_ptr<std::mutex> mutex_ = std::make_shared<std::mutex>();
};

// Settings from a table of the test's own, never the process environment;
// what the table does not hold comes from `under` when there is one.
class FakeEnvironment final : public platform::Environment {
 public:
  explicit FakeEnvironment(CallTable* calls = nullptr) : calls_(calls) {}
  FakeEnvironment& Set(const std::string& name, const std::string& value) {
    std::lock_guard<std::mutex> lock(mutex_);
    values_[name] = value;
    return *this;
  }
  void Unset(const std::string& name) {
    std::lock_guard<std::mutex> lock(mutex_);
    values_.erase(name);
  }
  bool Lookup(const char* name, std::string* value) const override {
    Fault fault;
    if (calls_ && calls_->Fails(Call::kEnvironmentLookup, &fault)) return false;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      const auto found = values_.find(name);
      if (found != values_.end()) {
        *value = found->second;
        return true;
      }
    }
    return under != nullptr && under->Lookup(name, value);
  }
  const SettingSource* under = nullptr;

 private:
  CallTable* calls_;
  mutable std::mutex mutex_;
  std::map<std::string, std::string> values_;
};

// All of them over one table.
class FakeServices {
 public:
  FakeServices() = default;
  FakeServices(const FakeServices&) = delete;
  FakeServices& operator=(const FakeServices&) = delete;

  // The progress windows stay the system's: a test's windows are real
  // callback windows.
  platform::Services services() {
    return platform::Services{
        &clock, &tcp,   &serial,      &ports,
        &ftp,   &files, &environment, &platform::SystemProgressWindows()};
  }

  CallTable calls;
  FakeClock clock;
  FakeTcp tcp{calls, clock};
  FakeSerial serial{calls, clock};
  FakePorts ports{calls};
  FakeFtp ftp{calls};
  FakeFiles files{calls};
  FakeEnvironment environment{&calls};
};

}  // namespace rv4410::testing
