// What odu hands the fleet module (`collect` and `serve`, with the database
// and HTTP libraries) and what it gets back. odu loads the module only when
// one of these commands runs, so that every other run maps none of those
// libraries.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace odu::fleet {

struct CollectOptions {
  std::vector<std::string> units;
  bool all = false;
  std::string config;
  std::string db;
  int jobs = 8;
  std::string every;
  uint32_t chunk = 500;
  bool exporting = false;
  std::string from, to;
  bool csv = false;
  bool ndjson = false;
  std::string output;
};

struct ServeOptions {
  std::string db;
  std::string listen = "127.0.0.1:8080";
  std::string tokenFile;
  std::string staleAfter = "1h";
  std::string config;  // the units file; empty: the default one if it is there
  double liveEveryS = 5;
};

// How a run ended. No exception crosses into odu: the module and odu each
// carry their own copy of the tool's code.
struct Outcome {
  enum class Kind { kDone, kLibrary, kUsage, kTool };
  Kind kind = Kind::kDone;
  uint32_t code = 0;  // kLibrary
  std::string text;   // kLibrary: what the call was about; else the message
};

// The structs above are shared as they are, so odu takes only a module of
// its own build.
struct Commands {
  const char* version;
  void (*collect)(const CollectOptions& options, Outcome* outcome);
  void (*serve)(const ServeOptions& options, Outcome* outcome);
};

inline constexpr char kModuleFile[] = "odu-fleet.so";
inline constexpr char kEntryName[] = "odu_fleet_commands";
using Entry = const Commands* (*)();

}  // namespace odu::fleet
