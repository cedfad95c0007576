// A Telnet client that no one here wrote: Python's telnetlib, with its own
// answers to the unit's negotiation and its own CR LF line ends, logs in
// and reads STATUS.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "common/sim_fixture.h"

namespace odusim {
namespace {

constexpr char kPython[] = "/usr/bin/python3";

std::string ScriptPath() {
  const std::string source = __FILE__;
  return source.substr(0, source.rfind('/') + 1) + "telnetlib_status.py";
}

class PythonTelnetlib : public testing::SimTest {};

TEST_F(PythonTelnetlib, LogsInAndReadsStatus) {
  if (::access(kPython, X_OK) != 0) GTEST_SKIP() << kPython << " is missing";
  const std::string command = std::string(kPython) + " " + ScriptPath() +
                              " 127.0.0.1 " + std::to_string(port()) +
                              " secret 2>&1";
  FILE* pipe = ::popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string output;
  char buffer[4096];
  for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
    output.append(buffer, n);
  const int status = ::pclose(pipe);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << output;
  EXPECT_EQ(output.rfind("STATUS\r\nModel\t\t: RV44-10\r\n", 0), 0u) << output;
  for (const char* line : {"Serial\t\t: RV000001\r\n", "Count\t\t: 15000\r\n",
                           "Password\t\t: secret\r\n", "Time (GMT)\t\t: "})
    EXPECT_NE(output.find(line), std::string::npos) << line << "\n" << output;
  EXPECT_EQ(output.substr(output.size() - 5), "ODU> ");
}

}  // namespace
}  // namespace odusim
