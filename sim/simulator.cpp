// The unit's one thread: a poll loop over the Telnet listener, every Telnet
// client, the pty master and a wake pipe.
//
//   Client input   Telnet commands taken out and answered, lines assembled
//                  and echoed; a line is taken only once everything before
//                  it has been sent.
//   Client output  a queue of chunks, each with its pause; the byte-level
//                  faults (silence, byte at a time, slow line) and the
//                  serial line rate act here.
//   Unit           logging ticks and the state file, every 200 ms.
#include "sim/simulator.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <deque>
#include <list>

#include "sim/console.h"
#include "sim/telnet_options.h"
#include "sim/telnet_rx.h"
#include "sim/trace.h"

namespace odusim {

namespace {

constexpr size_t kMaxInputLine = 4096;
constexpr size_t kMaxPendingInput = 1 << 20;
constexpr uint64_t kEndlessLimit = 16u << 20;
constexpr int64_t kLingerUs = 2000000;
constexpr char kRubOut[] = "\b \b";
constexpr uint8_t kBackspace = 0x08, kDelete = 0x7f, kKillLine = 0x15;

// Uses the steady clock, so setting the system time neither stretches nor skips a pause or
// deadline.
int64_t NowUs() {
  return std::chrono::duration_cast<std::chrono::microseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// One thread serves all descriptors, so a blocking read or write on one would halt the others.
// Existing status flags are kept, and close-on-exec keeps the descriptor out of programs started
// from this process.
void SetNonBlocking(int fd) {
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
  fcntl(fd, F_SETFD, FD_CLOEXEC);
}

struct Client {
  int fd = -1;
  bool serial = false;
  std::string name;
  std::unique_ptr<Console> console;

  std::string input;
  size_t inputPos = 0;
  TelnetRx telnet;
  TelnetOptions options;
  bool afterCr = false;
  std::string line;

  // A chunk with its progress: how much has been written, whether its pause has been started, and
  // whether its present data has gone to the trace. The flags keep these steps from being repeated
  // when a chunk takes several passes.
  struct Queued {
    Chunk chunk;
    size_t offset = 0;
    bool begun = false;
    bool traced = false;
  };
  std::deque<Queued> out;
  // Nothing is sent before this time. Chunk pauses, the slow line fault, byte-wise sending and the
  // serial rate all share it.
  int64_t readyAtUs = 0;
  bool atLineStart = true;
  // Set once the pause before the current line has been started, so that the line is sent when the
  // pause is over and not delayed again. Cleared by the first bytes written.
  bool lineDelayArmed = false;
  uint64_t sent = 0;
  uint64_t endlessSent = 0;

  bool closing = false;  // write side shut, draining until the peer closes
  int64_t closeByUs = 0;
  // Marks a client whose descriptor is closed. The object stays in the list until the end of the
  // pass, because Run still holds plain pointers to it.
  bool dead = false;
};

}  // namespace

class EventLoop {
 public:
  EventLoop(const Options& options, std::shared_ptr<SharedUnit> unit)
      : options_(options), unit_(std::move(unit)) {
    // These counts are copied into one budget whose address goes to each console, so they are
    // shared among all clients and not granted per connection.
    budget_.garbage = options.faults.garbage;
    budget_.outOfOrderLog = options.faults.outOfOrderLog;
    budget_.telnetStormMidReply = options.faults.telnetStormMidReply;
  }

  // Also cleans up after an Open that failed halfway, which is why each descriptor is tested. The
  // serial client's descriptor is ptyMaster_ itself, so it is skipped in the loop to avoid closing
  // it twice.
  ~EventLoop() {
    for (auto& c : clients_)
      if (c->fd >= 0 && !c->serial) ::close(c->fd);
    if (listenFd_ >= 0) ::close(listenFd_);
    if (ptyMaster_ >= 0) ::close(ptyMaster_);
    if (ptySlave_ >= 0) ::close(ptySlave_);
    if (wake_[0] >= 0) ::close(wake_[0]);
    if (wake_[1] >= 0) ::close(wake_[1]);
    // Only a link this loop made is removed; if symlink failed, whatever stands at that path is
    // left alone.
    if (!options_.serialLink.empty() && linked_)
      ::unlink(options_.serialLink.c_str());
  }

  bool Open();
  void Run();
  void Wake() {
    // Set before the write, so the loop sees it as soon as the pipe wakes it. A failed write is
    // ignored: a full pipe is already readable, and the loop looks at the flag at least about
    // every 200 ms anyway.
    stop_ = true;
    char b = 1;
    if (::write(wake_[1], &b, 1) < 0) {
    }
  }

  uint16_t port() const { return port_; }
  std::string serialPath() const { return serialPath_; }
  uint64_t accepted() const { return accepted_; }

 private:
  bool OpenListener();
  bool OpenSerial();
  bool LinkSerial();
  void Accept();
  void ReadFrom(Client& c);
  void Pump(Client& c);
  void OnTelnet(Client& c, const TelnetEvent& event);
  void OnTelnetCommand(Client& c, uint8_t command);
  void Typed(Client& c, uint8_t byte);
  bool EchoesAsTyped(const Client& c) const;
  bool EchoesCharacters(const Client& c) const;
  bool EchoesEdits(const Client& c) const;
  void EchoCharacter(Client& c, uint8_t byte);
  void RubOut(Client& c);
  void KillLine(Client& c);
  void EndLine(Client& c);
  void Enqueue(Client& c, Reply reply);
  void Flush(Client& c, int64_t now);
  bool FinishChunk(Client& c);
  size_t WriteSize(const Client& c, const Client::Queued& q) const;
  bool WriteSome(Client& c, Client::Queued& q, int64_t now);
  void BeginClose(Client& c);
  void Drop(Client& c);
  void Housekeeping(int64_t now);
  int64_t NextDeadline(int64_t now) const;

  // The loop's own copy. Consoles keep pointers to it and to budget_, so the loop has to stay at
  // one address while clients exist.
  Options options_;
  std::shared_ptr<SharedUnit> unit_;
  FaultBudget budget_;
  Trace trace_;
  int listenFd_ = -1;
  int ptyMaster_ = -1;
  int ptySlave_ = -1;
  int wake_[2] = {-1, -1};
  uint16_t port_ = 0;
  std::string serialPath_;
  bool linked_ = false;
  std::list<std::unique_ptr<Client>> clients_;
  std::atomic<bool> stop_{false};
  std::atomic<uint64_t> accepted_{0};
  uint64_t nextId_ = 1;
  int64_t lastTickUs_ = 0;
  int64_t lastSaveUs_ = 0;
};

bool EventLoop::Open() {
  if (!options_.tracePath.empty() && !trace_.Open(options_.tracePath)) {
    std::fprintf(stderr, "odu-sim: cannot open trace file %s: %s\n",
                 options_.tracePath.c_str(), std::strerror(errno));
    return false;
  }
  if (::pipe(wake_) != 0) return false;
  SetNonBlocking(wake_[0]);
  SetNonBlocking(wake_[1]);

  // Hundreds of clients at once, each with its own descriptor on both ends
  // when the tests run the unit in-process.
  rlimit limit;
  if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < 4096 &&
      limit.rlim_cur < limit.rlim_max) {
    limit.rlim_cur = std::min<rlim_t>(4096, limit.rlim_max);
    setrlimit(RLIMIT_NOFILE, &limit);
  }
  if (options_.telnet && !OpenListener()) return false;
  return !options_.serial || OpenSerial();
}

bool EventLoop::OpenListener() {
  listenFd_ = ::socket(AF_INET, SOCK_STREAM, 0);
  if (listenFd_ < 0) {
    std::perror("odu-sim: socket");
    return false;
  }
  int one = 1;
  setsockopt(listenFd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(options_.telnetPort);
  if (inet_pton(AF_INET, options_.telnetHost.c_str(), &address.sin_addr) != 1) {
    std::fprintf(stderr, "odu-sim: %s is no IPv4 address\n",
                 options_.telnetHost.c_str());
    return false;
  }
  if (::bind(listenFd_, reinterpret_cast<sockaddr*>(&address),
             sizeof address) != 0 ||
      ::listen(listenFd_, 1024) != 0) {
    std::fprintf(stderr, "odu-sim: cannot listen on %s:%u: %s\n",
                 options_.telnetHost.c_str(), options_.telnetPort,
                 std::strerror(errno));
    return false;
  }
  socklen_t length = sizeof address;
  getsockname(listenFd_, reinterpret_cast<sockaddr*>(&address), &length);
  port_ = ntohs(address.sin_port);
  SetNonBlocking(listenFd_);
  return true;
}

bool EventLoop::OpenSerial() {
  ptyMaster_ = posix_openpt(O_RDWR | O_NOCTTY);
  if (ptyMaster_ < 0 || grantpt(ptyMaster_) != 0 || unlockpt(ptyMaster_) != 0) {
    std::perror("odu-sim: pseudo-terminal");
    return false;
  }
  SetNonBlocking(ptyMaster_);
  const char* name = ptsname(ptyMaster_);
  serialPath_ = name ? name : "";
  // Held open so that the console survives clients that come and go, and
  // set raw so that no line discipline echoes or translates on its own.
  ptySlave_ = ::open(serialPath_.c_str(), O_RDWR | O_NOCTTY);
  if (ptySlave_ < 0) {
    std::perror("odu-sim: pty slave");
    return false;
  }
  fcntl(ptySlave_, F_SETFD, FD_CLOEXEC);
  termios tio;
  if (tcgetattr(ptySlave_, &tio) == 0) {
    cfmakeraw(&tio);
    cfsetispeed(&tio, B38400);
    cfsetospeed(&tio, B38400);
    tcsetattr(ptySlave_, TCSANOW, &tio);
  }
  if (!options_.serialLink.empty() && !LinkSerial()) return false;
  auto c = std::make_unique<Client>();
  c->fd = ptyMaster_;
  c->serial = true;
  c->name = "serial";
  c->console = std::make_unique<Console>(Console::Kind::kSerial, unit_.get(),
                                         &options_, &budget_);
  if (options_.serialShell) Enqueue(*c, Reply{Chunk{"# "}});
  clients_.push_back(std::move(c));
  return true;
}

// A stale link of an earlier run is replaced; anything else there is not.
bool EventLoop::LinkSerial() {
  struct stat info;
  if (::lstat(options_.serialLink.c_str(), &info) == 0 && S_ISLNK(info.st_mode))
    ::unlink(options_.serialLink.c_str());
  if (::symlink(serialPath_.c_str(), options_.serialLink.c_str()) != 0) {
    std::fprintf(stderr, "odu-sim: cannot link %s to %s: %s\n",
                 options_.serialLink.c_str(), serialPath_.c_str(),
                 std::strerror(errno));
    return false;
  }
  linked_ = true;
  return true;
}

// Takes every waiting connection in one go; the non-blocking accept ends the loop by failing when
// none is left.
void EventLoop::Accept() {
  for (;;) {
    int fd = ::accept(listenFd_, nullptr, nullptr);
    if (fd < 0) return;
    SetNonBlocking(fd);
    int one = 1;
    // Turns off Nagle's algorithm, so small writes such as single bytes are not held back and
    // merged by the kernel.
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    ++accepted_;
    auto c = std::make_unique<Client>();
    c->fd = fd;
    c->name = "telnet#" + std::to_string(nextId_++);
    c->console = std::make_unique<Console>(Console::Kind::kTelnet, unit_.get(),
                                           &options_, &budget_);
    trace_.Write(c->name, "open", "");
    // Queued before the client joins the list. Pump waits for an empty queue, so early input from
    // the client is not handled until the greeting has gone out.
    Enqueue(*c, c->console->Greeting());
    clients_.push_back(std::move(c));
  }
}

// Reads until the descriptor would block, the pending limit is reached or the connection ends.
// Handling the bytes is left to Pump. When the peer closes, the client is dropped at once, along
// with lines not yet handled.
void EventLoop::ReadFrom(Client& c) {
  char buffer[4096];
  for (;;) {
    if (!c.closing && c.input.size() - c.inputPos >= kMaxPendingInput) return;
    ssize_t n = ::read(c.fd, buffer, sizeof buffer);
    if (n > 0) {
      // While closing, input is read only to empty the socket and then thrown away, so the pending
      // limit doesn't apply either.
      if (c.closing) continue;
      if (c.inputPos > 0 && c.inputPos == c.input.size()) {
        c.input.clear();
        c.inputPos = 0;
      }
      c.input.append(buffer, static_cast<size_t>(n));
      continue;
    }
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) return;
    // The pty reports EIO while no client holds the slave; that is no end.
    if (c.serial) return;
    Drop(c);
    return;
  }
}

// Telnet commands come out of the stream and are answered; CR LF, CR NUL and
// a lone LF end a line.
void EventLoop::Pump(Client& c) {
  while (!c.dead && !c.closing && c.out.empty() &&
         c.inputPos < c.input.size()) {
    const uint8_t b = static_cast<uint8_t>(c.input[c.inputPos++]);
    if (c.serial)
      Typed(c, b);
    else
      OnTelnet(c, c.telnet.Feed(b));
  }
  if (c.inputPos == c.input.size()) {
    c.input.clear();
    c.inputPos = 0;
  }
}

void EventLoop::OnTelnet(Client& c, const TelnetEvent& event) {
  switch (event.kind) {
    case TelnetEvent::Kind::kNone:
      return;
    case TelnetEvent::Kind::kData:
      Typed(c, event.code);
      return;
    case TelnetEvent::Kind::kNegotiation: {
      trace_.Write(c.name, "recv", event.raw);
      std::string answer = c.options.Answer(event.code, event.option);
      if (!answer.empty()) Enqueue(c, Reply{Chunk{std::move(answer)}});
      return;
    }
    case TelnetEvent::Kind::kCommand:
      trace_.Write(c.name, "recv", event.raw);
      OnTelnetCommand(c, event.code);
      return;
    case TelnetEvent::Kind::kSubnegotiation:
      trace_.Write(c.name, "recv", event.raw);
      return;
  }
}

void EventLoop::OnTelnetCommand(Client& c, uint8_t command) {
  if (command == telnet::kAreYouThere) {
    Enqueue(c, Reply{Chunk{"\r\n[yes]\r\n"}});
    return;
  }
  // A client's own line editing, for a line that the unit echoes as typed.
  if (!EchoesAsTyped(c)) return;
  if (command == telnet::kEraseChar) RubOut(c);
  if (command == telnet::kEraseLine) KillLine(c);
}

// One data byte of what the client typed.
void EventLoop::Typed(Client& c, uint8_t b) {
  if (c.afterCr) {
    c.afterCr = false;
    if (b == '\n' || b == 0) return;
  }
  const bool asTyped = EchoesAsTyped(c);
  if (b == '\r' || b == '\n') {
    c.afterCr = b == '\r';
    // The serial line ends a line on the terminal even without its echo.
    if (asTyped && (c.serial || !options_.faults.noEcho))
      Enqueue(c, Reply{Chunk{"\r\n"}});
    EndLine(c);
    return;
  }
  if (asTyped && (b == kDelete || b == kBackspace)) {
    RubOut(c);
    return;
  }
  if (asTyped && !c.serial && b == kKillLine) {
    KillLine(c);
    return;
  }
  if (c.line.size() < kMaxInputLine) c.line.push_back(static_cast<char>(b));
  if (asTyped) EchoCharacter(c, b);
}

// The serial line always does; a Telnet client once it took the echo.
bool EventLoop::EchoesAsTyped(const Client& c) const {
  return c.serial || c.options.echo() == TelnetOptions::Echo::kCharacter;
}

// Over Telnet a password shows as nothing, and so do its rub-outs.
bool EventLoop::EchoesCharacters(const Client& c) const {
  return !options_.faults.noEcho && (c.serial || !c.console->ExpectsSecret());
}

// The serial line rubs out even without its echo, as a unit's does.
bool EventLoop::EchoesEdits(const Client& c) const {
  return c.serial || EchoesCharacters(c);
}

void EventLoop::EchoCharacter(Client& c, uint8_t b) {
  if (!EchoesCharacters(c)) return;
  Chunk echo{std::string(1, static_cast<char>(b))};
  if (!c.serial && b == telnet::kIac) echo.data.push_back(echo.data[0]);
  if (c.console->SecretTyped(c.line)) echo.traceText = "*";
  Enqueue(c, Reply{echo});
}

void EventLoop::RubOut(Client& c) {
  if (c.line.empty()) return;
  c.line.pop_back();
  if (EchoesEdits(c)) Enqueue(c, Reply{Chunk{kRubOut}});
}

void EventLoop::KillLine(Client& c) {
  std::string erase;
  for (size_t i = 0; i < c.line.size(); ++i) erase += kRubOut;
  c.line.clear();
  if (!erase.empty() && EchoesEdits(c)) Enqueue(c, Reply{Chunk{erase}});
}

void EventLoop::EndLine(Client& c) {
  std::string line;
  line.swap(c.line);
  const std::string shown = c.console->TraceLine(line);
  trace_.Write(c.name, "line", shown);
  if (!c.serial && c.options.echo() == TelnetOptions::Echo::kLine &&
      !options_.faults.noEcho) {
    // The whole echo in one write, CR LF for the line end, before the reply.
    Chunk echo{line + "\r\n"};
    echo.traceText = shown + "\r\n";
    Enqueue(c, Reply{echo});
  }
  Enqueue(c, c.console->OnLine(line));
}

void EventLoop::Enqueue(Client& c, Reply reply) {
  for (Chunk& chunk : reply) c.out.push_back(Client::Queued{std::move(chunk)});
}

void EventLoop::Flush(Client& c, int64_t now) {
  const Faults& f = options_.faults;
  while (!c.dead && !c.closing && !c.out.empty()) {
    Client::Queued& q = c.out.front();
    if (!q.begun) {
      q.begun = true;
      if (q.chunk.delayMs > 0)
        c.readyAtUs =
            std::max<int64_t>(c.readyAtUs, now + q.chunk.delayMs * 1000ll);
    }
    if (now < c.readyAtUs) return;
    if (!q.traced && !q.chunk.data.empty()) {
      q.traced = true;
      trace_.Write(
          c.name, "send",
          q.chunk.traceText.empty() ? q.chunk.data : q.chunk.traceText);
    }
    if (f.silenceAfterBytes > 0 && c.sent >= f.silenceAfterBytes) {
      // Silent from here on, the connection left standing.
      c.out.clear();
      return;
    }
    if (q.offset >= q.chunk.data.size()) {
      if (!FinishChunk(c)) return;
      continue;
    }
    if (f.slowLineDelayMs > 0 && c.atLineStart && !c.lineDelayArmed) {
      c.lineDelayArmed = true;
      c.readyAtUs = now + f.slowLineDelayMs * 1000ll;
      return;
    }
    if (!WriteSome(c, q, now) || c.readyAtUs > now) return;
  }
}

// The front chunk is out: its next piece, more filler, or the next chunk.
// False once the connection is closing.
bool EventLoop::FinishChunk(Client& c) {
  Client::Queued& q = c.out.front();
  if (q.chunk.more && q.chunk.more(&q.chunk.data)) {
    q.offset = 0;
    q.traced = false;
    return true;
  }
  if (q.chunk.endless && c.endlessSent < kEndlessLimit) {
    // Filler without CR, LF or any of ": ", "> ", "# ".
    q.chunk.data.assign(4096, 'x');
    for (size_t i = 0; i < q.chunk.data.size(); i += 16)
      q.chunk.data[i] = static_cast<char>('a' + (i / 16) % 26);
    q.offset = 0;
    return true;
  }
  const bool close = q.chunk.closeAfter;
  c.out.pop_front();
  if (close) BeginClose(c);
  return !close;
}

// How much of the chunk may go in the next write under the faults and the
// serial line rate.
size_t EventLoop::WriteSize(const Client& c, const Client::Queued& q) const {
  const Faults& f = options_.faults;
  size_t n = q.chunk.data.size() - q.offset;
  if (f.byteAtATime) n = 1;
  if (f.slowLineDelayMs > 0) {
    size_t end = q.chunk.data.find('\n', q.offset);
    if (end != std::string::npos) n = std::min(n, end + 1 - q.offset);
  }
  if (c.serial && options_.baud > 0)
    n = std::min(n, std::max<size_t>(1, options_.baud / 10 / 50));
  if (f.silenceAfterBytes > 0)
    n = std::min<uint64_t>(n, f.silenceAfterBytes - c.sent);
  if (f.closeAfterBytes > 0)
    n = std::min<uint64_t>(n, f.closeAfterBytes - c.sent);
  return n;
}

// One write of the front chunk, and the pause it sets. False when nothing
// more goes out now.
bool EventLoop::WriteSome(Client& c, Client::Queued& q, int64_t now) {
  const Faults& f = options_.faults;
  const size_t n = WriteSize(c, q);
  ssize_t w =
      c.serial ? ::write(c.fd, q.chunk.data.data() + q.offset, n)
               : ::send(c.fd, q.chunk.data.data() + q.offset, n, MSG_NOSIGNAL);
  if (w < 0) {
    if (errno == EAGAIN || errno == EINTR) return false;
    if (c.serial) {
      // Nobody reads the pty: what the unit says is lost, as on a wire.
      c.out.clear();
      return false;
    }
    Drop(c);
    return false;
  }
  const size_t written = static_cast<size_t>(w);
  if (written > 0) {
    c.atLineStart = q.chunk.data[q.offset + written - 1] == '\n';
    c.lineDelayArmed = false;
  }
  q.offset += written;
  c.sent += written;
  if (f.closeAfterBytes > 0 && c.sent >= f.closeAfterBytes) {
    c.out.clear();
    BeginClose(c);
    return false;
  }
  if (q.chunk.endless) c.endlessSent += written;
  if (f.byteAtATime) c.readyAtUs = now + 200;
  if (c.serial && options_.baud > 0)
    c.readyAtUs =
        now + static_cast<int64_t>(written) * 10000000ll / options_.baud;
  return true;
}

// From here on Pump and Flush leave the client alone and ReadFrom discards its input. It ends in
// Drop, either when the peer closes or when the linger time set here runs out.
void EventLoop::BeginClose(Client& c) {
  if (c.serial) return;
  // Shut the write side and read on until the peer closes: closing with
  // its bytes unread would reset the connection and could take the last
  // reply with it.
  ::shutdown(c.fd, SHUT_WR);
  c.closing = true;
  c.closeByUs = NowUs() + kLingerUs;
  trace_.Write(c.name, "close", "");
}

void EventLoop::Drop(Client& c) {
  if (c.dead) return;
  // BeginClose has already traced the close of a closing client, so each connection gets one close
  // entry.
  if (!c.closing) trace_.Write(c.name, "close", "");
  ::close(c.fd);
  c.fd = -1;
  c.dead = true;
}

// The latest time at which poll must return. The 200 ms ceiling keeps Housekeeping running on an
// idle unit. Output held up by a full socket adds no deadline, because POLLOUT reports when it can
// go on.
int64_t EventLoop::NextDeadline(int64_t now) const {
  int64_t deadline = now + 200000;
  for (const auto& c : clients_) {
    if (c->closing) deadline = std::min(deadline, c->closeByUs);
    // Lines that came in one write with the one just answered.
    if (!c->closing && c->out.empty() && c->inputPos < c->input.size())
      return now;
    if (!c->out.empty() && c->readyAtUs > now)
      deadline = std::min(deadline, c->readyAtUs);
  }
  return deadline;
}

void EventLoop::Housekeeping(int64_t now) {
  if (now - lastTickUs_ < 200000) return;
  lastTickUs_ = now;
  std::lock_guard<std::mutex> lock(unit_->mutex);
  // Comparing the sequence before and after tells whether the tick logged anything, so an idle
  // unit isn't marked as changed.
  const uint64_t before = unit_->state.sequence;
  TickLogging(&unit_->state, unit_->UnitNow());
  if (unit_->state.sequence != before) unit_->dirty = true;
  // Saves at most once every 2 seconds, however often the state changes; changes in between are
  // covered by the next save or by the one at the end of Run.
  if (!options_.statePath.empty() && unit_->dirty &&
      now - lastSaveUs_ >= 2000000) {
    std::string error;
    if (!SaveState(options_.statePath, unit_->state, &error))
      std::fprintf(stderr, "odu-sim: %s\n", error.c_str());
    unit_->dirty = false;
    lastSaveUs_ = now;
  }
}

// Each pass sends what is due, polls, reads, lets Pump handle input and sends again, then removes
// dead clients and does the periodic work. The poll lists are rebuilt on every pass, so clients
// may be added or removed in between.
void EventLoop::Run() {
  std::vector<pollfd> fds;
  std::vector<Client*> owners;
  while (!stop_) {
    int64_t now = NowUs();
    // Sends output whose pause ended during the last poll. A client dropped here has descriptor
    // -1, which poll skips, and leaves the list at the end of the pass.
    for (auto& c : clients_) Flush(*c, now);
    fds.clear();
    owners.clear();
    fds.push_back({wake_[0], POLLIN, 0});
    owners.push_back(nullptr);
    if (listenFd_ >= 0) {
      fds.push_back({listenFd_, POLLIN, 0});
      owners.push_back(nullptr);
    }
    for (auto& c : clients_) {
      short events = POLLIN;
      // Asks for POLLOUT only when output may go now. During a pause the descriptor is usually
      // writable, so asking would make poll return at once and the loop spin.
      if (!c->out.empty() && c->readyAtUs <= now && !c->closing)
        events |= POLLOUT;
      fds.push_back({c->fd, events, 0});
      owners.push_back(c.get());
    }
    const int64_t wait = std::max<int64_t>(0, NextDeadline(now) - now);
    // Rounds up to whole milliseconds, so 1500 microseconds become 2 ms. Rounding down would turn
    // the last fraction into a timeout of 0 and busy polling.
    int timeoutMs = static_cast<int>((wait + 999) / 1000);
    ::poll(fds.data(), fds.size(), timeoutMs);
    if (stop_) break;
    now = NowUs();
    for (size_t i = 0; i < fds.size(); ++i) {
      if (!fds[i].revents) continue;
      Client* c = owners[i];
      if (!c) {
        if (fds[i].fd == listenFd_) Accept();
        if (fds[i].fd == wake_[0]) {
          char buffer[64];
          while (::read(wake_[0], buffer, sizeof buffer) > 0) {
          }
        }
        continue;
      }
      // Hang-ups and errors also go to ReadFrom, where the read itself shows whether the
      // connection is over.
      if (fds[i].revents & (POLLIN | POLLHUP | POLLERR)) ReadFrom(*c);
    }
    for (auto& c : clients_) {
      if (c->dead) continue;
      if (c->closing && now >= c->closeByUs) {
        Drop(*c);
        continue;
      }
      Pump(*c);
      Flush(*c, now);
    }
    // Clients are freed only here, after the last use of the pointers in owners, which is refilled
    // on the next pass.
    clients_.remove_if(
        [](const std::unique_ptr<Client>& c) { return c->dead; });
    Housekeeping(now);
  }
  // Saves once more without looking at the dirty flag, so the file holds the final state whatever
  // the periodic save last wrote.
  if (!options_.statePath.empty()) {
    std::lock_guard<std::mutex> lock(unit_->mutex);
    std::string error;
    if (!SaveState(options_.statePath, unit_->state, &error))
      std::fprintf(stderr, "odu-sim: %s\n", error.c_str());
  }
}

Simulator::Simulator(Options options)
    : options_(std::move(options)), unit_(std::make_shared<SharedUnit>()) {}

Simulator::~Simulator() { Stop(); }

// Builds the unit, opens the loop and only then starts the thread, so a failure is reported to the
// caller and no thread is left behind. Calling it while running changes nothing.
bool Simulator::Start() {
  if (started_) return true;
  unit_->hostClock = options_.clock;
  unit_->state =
      MakeFreshUnit(options_.seed, options_.password, options_.records);
  // Taken from the fresh unit before a saved state may replace it, so the factory settings follow
  // the options of this run and not the state file.
  unit_->factorySettings = unit_->state.settings;
  if (!options_.statePath.empty()) {
    std::string error;
    UnitState loaded;
    // Loaded into a separate object, so a failed load can't leave the unit half filled. A failure
    // without an error text keeps the fresh unit; with a text, the start is refused.
    if (LoadState(options_.statePath, &loaded, &error)) {
      unit_->state = std::move(loaded);
    } else if (!error.empty()) {
      std::fprintf(stderr, "odu-sim: %s\n", error.c_str());
      return false;
    }
  }
  loop_ = std::make_unique<EventLoop>(options_, unit_);
  if (!loop_->Open()) {
    loop_.reset();
    return false;
  }
  thread_ = std::thread([this] { loop_->Run(); });
  started_ = true;
  return true;
}

// Join comes before reset because Run uses the loop until it returns, including for its final
// save. A second call does nothing, so the destructor may follow an explicit stop.
void Simulator::Stop() {
  if (!started_) return;
  loop_->Wake();
  thread_.join();
  loop_.reset();
  started_ = false;
}

// The loop exists only between a successful Start and Stop; outside that time the accessors return
// 0 or an empty string.
uint16_t Simulator::telnetPort() const { return loop_ ? loop_->port() : 0; }
std::string Simulator::serialPath() const {
  return loop_ ? loop_->serialPath() : std::string();
}
uint64_t Simulator::acceptedConnections() const {
  return loop_ ? loop_->accepted() : 0;
}

}  // namespace odusim
