#include "access.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>

#include "failure.h"
#include "input_files.h"

namespace odu::serve {

namespace {

constexpr size_t kTokenBytes = 32;

std::string RandomToken() {
  std::random_device random;  // the kernel's generator on Linux
  static const char hex[] = "0123456789abcdef";
  std::string token;
  // Each byte gives two hex digits, 0xA7 becoming "a7", so the token has 64 characters.
  for (size_t i = 0; i < kTokenBytes; ++i) {
    const unsigned byte = random() & 0xFF;
    token += hex[byte >> 4];
    token += hex[byte & 0xF];
  }
  return token;
}

}  // namespace

ListenAddress ParseListen(const std::string& text) {
  const std::string usage =
      "--listen wants ADDRESS:PORT such as 127.0.0.1:8080, not " + text;
  // The last colon is the separator, because an IPv6 address has colons of its own: "[::1]:8080"
  // splits into "[::1]" and "8080".
  const size_t colon = text.rfind(':');
  if (colon == std::string::npos || colon == 0) throw UsageError(usage);
  ListenAddress a;
  a.host = text.substr(0, colon);
  const std::string port = text.substr(colon + 1);
  // At most five digits keeps stoi from overflowing; 99999 gets through here and fails the range
  // check below.
  if (port.empty() || port.size() > 5 ||
      port.find_first_not_of("0123456789") != std::string::npos)
    throw UsageError(usage);
  a.port = std::stoi(port);
  if (a.port > 65535) throw UsageError(usage);
  // inet_pton takes numeric addresses and no names, so this one name is replaced by hand.
  if (a.host == "localhost") a.host = "127.0.0.1";
  if (a.host.size() > 2 && a.host.front() == '[' && a.host.back() == ']') {
    a.host = a.host.substr(1, a.host.size() - 2);
    in6_addr v6;
    if (inet_pton(AF_INET6, a.host.c_str(), &v6) != 1) throw UsageError(usage);
    a.loopback = IN6_IS_ADDR_LOOPBACK(&v6);
    return a;
  }
  in_addr v4;
  if (inet_pton(AF_INET, a.host.c_str(), &v4) != 1) throw UsageError(usage);
  a.loopback = (ntohl(v4.s_addr) >> 24) == 127;
  return a;
}

Token LoadOrCreateToken(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) == 0) {
    if (st.st_mode & (S_IRWXG | S_IRWXO))
      throw ToolError(path + " may be read by others; chmod 600 it first");
    Token t;
    t.value = ReadPasswordFile(path, "the token file");
    if (t.value.size() < 16)
      throw ToolError(path + " holds no token (at least 16 characters)");
    return t;
  }
  const std::filesystem::path folder =
      std::filesystem::path(path).parent_path();
  std::error_code ignored;
  if (!folder.empty()) std::filesystem::create_directories(folder, ignored);
  Token t{RandomToken(), true};
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
  if (fd < 0) throw ToolError("cannot create the token file " + path);
  const std::string line = t.value + "\n";
  const bool written = ::write(fd, line.data(), line.size()) ==
                       static_cast<ssize_t>(line.size());
  ::close(fd);
  if (!written) {
    ::unlink(path.c_str());
    throw ToolError("cannot write the token file " + path);
  }
  return t;
}

// Differences are gathered without an early exit, so the time taken does not tell where the first
// mismatch is. The modulus keeps the index within b and its terminating zero: for "abc" and "ab",
// index 2 reads that zero.
bool SameToken(const std::string& a, const std::string& b) {
  unsigned char differ = a.size() == b.size() ? 0 : 1;
  for (size_t i = 0; i < a.size(); ++i)
    differ |= static_cast<unsigned char>(a[i] ^ b[i % (b.size() + 1)]);
  return differ == 0;
}

}  // namespace odu::serve
