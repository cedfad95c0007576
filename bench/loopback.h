// Connections of the bench programs to units on 127.0.0.1: a bare socket,
// or the library's network connection. Any failure ends the program.
#pragma once

#include <arpa/inet.h>
#include <errno.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "rv4410.h"

namespace bench {

[[noreturn]] inline void Fail(const char* what) {
  std::fprintf(stderr, "%s: %s\n", program_invocation_short_name, what);
  std::exit(1);
}

[[noreturn]] inline void Fail(const char* what, uint32_t code) {
  std::fprintf(stderr, "%s: %s: %u\n", program_invocation_short_name, what,
               code);
  std::exit(1);
}

inline int ConnectLoopback(uint16_t port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0)
    Fail("connect");
  return fd;
}

inline void SendAll(int fd, const char* data, size_t size) {
  while (size > 0) {
    const ssize_t w = ::send(fd, data, size, MSG_NOSIGNAL);
    if (w <= 0) Fail("send");
    data += w;
    size -= static_cast<size_t>(w);
  }
}

// The library's handle on the unit at this port, logged in. The port goes
// in the target, so the process's settings stay as they are.
inline int32_t OpenLibrary(uint16_t port, const char* password) {
  const std::string target = "127.0.0.1:" + std::to_string(port);
  int32_t handle = 0;
  if (const uint32_t r =
          odu_Open(&handle, ODU_CONNECTION_NETWORK, target.c_str(), password))
    Fail("odu_Open", r);
  return handle;
}

}  // namespace bench
