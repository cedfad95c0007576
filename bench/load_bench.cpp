// What loading libRV4410.so costs a process: a C program that calls one
// export, against an empty C program, both started alternately in one run.
//
//   load_bench [rounds]
//
// Prints the wall time from spawn to exit and the peak resident memory of
// each (min / median / max), the ratio of the times within each round, and
// the memory the library adds.
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "timing.h"

extern char** environ;

namespace {

using bench::Clock;
using bench::Median;
using bench::Seconds;
using bench::Spread;

struct Start {
  double seconds;
  double residentMb;
};

Start Run(const char* program) {
  char* argv[] = {const_cast<char*>(program), nullptr};
  const Clock::time_point t0 = Clock::now();
  pid_t pid = 0;
  if (::posix_spawn(&pid, program, nullptr, nullptr, argv, environ) != 0) {
    std::fprintf(stderr, "load_bench: cannot start %s\n", program);
    std::exit(1);
  }
  int status = 0;
  rusage usage{};
  if (::wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) ||
      WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "load_bench: %s failed\n", program);
    std::exit(1);
  }
  return {Seconds(Clock::now() - t0), usage.ru_maxrss / 1024.0};
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 200;
  std::vector<double> emptyMs, libraryMs, ratios, emptyMb, libraryMb, addedMb;
  Run(ODU_EMPTY_PROGRAM);
  Run(ODU_LIBRARY_PROGRAM);
  for (int i = 0; i < rounds; ++i) {
    Start empty, library;
    if (i % 2 == 0) {
      empty = Run(ODU_EMPTY_PROGRAM);
      library = Run(ODU_LIBRARY_PROGRAM);
    } else {
      library = Run(ODU_LIBRARY_PROGRAM);
      empty = Run(ODU_EMPTY_PROGRAM);
    }
    emptyMs.push_back(empty.seconds);
    libraryMs.push_back(library.seconds);
    ratios.push_back(library.seconds / empty.seconds);
    emptyMb.push_back(empty.residentMb);
    libraryMb.push_back(library.residentMb);
    addedMb.push_back(library.residentMb - empty.residentMb);
  }
  std::printf("rounds              %d, the first turning each round\n", rounds);
  std::printf("                    min     median  max\n");
  std::printf("empty C start ms    %s\n", Spread(emptyMs, 1e3).c_str());
  std::printf("with library ms     %s\n", Spread(libraryMs, 1e3).c_str());
  std::printf("ratio library/empty %s  (target 2 or less)\n",
              Spread(ratios, 1).c_str());
  std::printf("empty C peak MB     %s\n", Spread(emptyMb, 1).c_str());
  std::printf("with library MB     %s\n", Spread(libraryMb, 1).c_str());
  std::printf("added by library MB %s  (target 3 or less)\n",
              Spread(addedMb, 1).c_str());
  return 0;
}
