/*
 * Answers setting lookups from getenv, through one object made on first use.
 */
#include <cstdlib>

#include "platform/environment.h"

namespace rv4410::platform {

namespace {

class PosixEnvironment final : public Environment {
 public:
  bool Lookup(const char* name, std::string* value) const override {
    const char* text = std::getenv(name);
    // An unset variable leaves *value untouched; one set to nothing returns true with an empty
    // string.
    if (!text) return false;
    *value = text;
    return true;
  }
};

}  // namespace

Environment& SystemEnvironment() {
  // Never deleted, so code running at process exit can still look settings up.
  static PosixEnvironment* const environment = new PosixEnvironment;
  return *environment;
}

}  // namespace rv4410::platform
