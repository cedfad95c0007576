/*
 * The first call builds the one shared object, thread-safely; Handles() goes through it.
 */
#include "interface/library.h"

namespace rv4410 {

Library::Library() : services_(platform::SystemServices()) {}

Library& Library::Instance() {
  static Library library;
  return library;
}

UnitHandleTable& Handles() { return Library::Instance().handles(); }

}  // namespace rv4410
