/*
 * Reads files and standard input up to a given limit and turns failures into a UsageError that
 * names the file. The bounded readers ask for one byte more than the limit, so an oversized input
 * shows itself without being read whole. ReadFirstLine is the exception: it never reports a
 * failure and returns an empty string instead.
 */
#include "input_files.h"

#include <iostream>

#include "failure.h"
#include "host_system.h"

namespace odu {

namespace {

// The reason added to a "cannot read" message. A regular file gets none, since its kind does not
// explain the failure.
std::string Why(FileKind kind) {
  switch (kind) {
    case FileKind::kMissing:
      return ": there is no such file";
    case FileKind::kDirectory:
      return ": it is a folder, not a file";
    case FileKind::kPipe:
      return ": it is a pipe, not a regular file";
    case FileKind::kDevice:
      return ": it is a device, not a regular file";
    case FileKind::kRegular:
      return "";
    case FileKind::kOther:
      break;
  }
  return ": it is not a regular file";
}

// Whole mebibytes are shown as MiB and the rest as KiB, rounded down: 4096 gives "4 KiB", 1048576
// gives "1 MiB".
std::string Size(size_t bytes) {
  return bytes % (1024 * 1024) == 0
             ? std::to_string(bytes / (1024 * 1024)) + " MiB"
             : std::to_string(bytes / 1024) + " KiB";
}

// The whole buffer is allocated up front and then cut to what arrived. Input shorter than that
// sets only the eof and fail bits, so just the bad bit counts as an error.
std::string StandardInputStart(size_t most, const std::string& what) {
  std::string bytes(most, '\0');
  std::cin.read(&bytes[0], static_cast<std::streamsize>(most));
  bytes.resize(static_cast<size_t>(std::cin.gcount()));
  if (std::cin.bad()) throw UsageError("cannot read " + what + " -");
  return bytes;
}

std::string Start(const std::string& path, size_t most,
                  const std::string& what) {
  FileKind kind = FileKind::kOther;
  std::string bytes;
  if (!ReadFileStart(path, most, &kind, &bytes))
    throw UsageError("cannot read " + what + " " + path + Why(kind));
  return bytes;
}

// Callers have already cut at the newline; this removes the carriage return that a CRLF file
// leaves.
std::string WithoutLineEnd(std::string line) {
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

// Works only if the caller tried to read more than the limit; a read of exactly that many bytes
// would hide the excess.
std::string Bounded(std::string bytes, const std::string& path, size_t most,
                    const std::string& what) {
  if (bytes.size() > most)
    throw UsageError(what + " " + path + " is larger than " + Size(most) +
                     ", more than such a file holds");
  return bytes;
}

}  // namespace

std::string ReadPasswordFile(const std::string& path, const std::string& what) {
  std::string line;
  if (path == "-") {
    // A character at a time: what follows the line stays for the command.
    for (int c; line.size() <= kPasswordFileBytes &&
                (c = std::cin.get()) != std::char_traits<char>::eof() &&
                c != '\n';)
      line += static_cast<char>(c);
  } else {
    line = Start(path, kPasswordFileBytes + 1, what);
    const size_t end = line.find('\n');
    if (end != std::string::npos) line.resize(end);
  }
  // The limit includes the line end, so at most 4095 bytes may come before it. Shorter input that
  // ends without a newline is accepted as a complete line.
  if (line.size() >= kPasswordFileBytes)
    throw UsageError(what + " " + path + " has no line end within its first " +
                     Size(kPasswordFileBytes));
  return WithoutLineEnd(line);
}

std::string ReadBoundedFile(const std::string& path, size_t most,
                            const std::string& what) {
  return Bounded(Start(path, most + 1, what), path, most, what);
}

std::string ReadBoundedInput(const std::string& path, size_t most,
                             const std::string& what) {
  if (path != "-") return ReadBoundedFile(path, most, what);
  return Bounded(StandardInputStart(most + 1, what), path, most, what);
}

std::string ReadFirstLine(const std::string& path, size_t most) {
  FileKind kind = FileKind::kOther;
  std::string bytes;
  if (!ReadFileStart(path, most, &kind, &bytes)) return "";
  // Without a newline the search gives npos and substr keeps everything read, so a longer first
  // line comes back cut at the limit.
  return WithoutLineEnd(bytes.substr(0, bytes.find('\n')));
}

}  // namespace odu
