/*
 * Start keeps the path it is given; the other calls leave no record of their arguments.
 */
#include "connection/trace.h"

namespace rv4410 {

ConsoleTrace::~ConsoleTrace() = default;

void ConsoleTrace::Start(const std::string& path) { path_ = path; }
void ConsoleTrace::AddSecret(const std::string&) {}
void ConsoleTrace::Sent(const void*, size_t) {}
void ConsoleTrace::Received(const void*, size_t) {}

}  // namespace rv4410
