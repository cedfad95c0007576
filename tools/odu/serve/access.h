// Who may ask the dashboard: anyone on this machine when it listens on
// loopback; elsewhere only a request that carries the server's token.
#pragma once

#include <optional>
#include <string>

namespace odu::serve {

struct ListenAddress {
  std::string host;  // an IPv4 or IPv6 literal
  int port = 0;      // 0: any free port
  bool loopback = false;
};

// "HOST:PORT" with an IPv4 address, "localhost" or "[IPv6]"; a usage
// error otherwise (host names are not resolved).
ListenAddress ParseListen(const std::string& text);

struct Token {
  std::string value;
  bool created = false;  // made now: the only time it is shown
};

// The token kept in `path`, or a new random one written there with mode
// 0600. Refuses a file that others may read.
Token LoadOrCreateToken(const std::string& path);

// Compares in time independent of where the two first differ.
bool SameToken(const std::string& a, const std::string& b);

}  // namespace odu::serve
