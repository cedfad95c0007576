// The files the tool reads, each kind with a bound on its size: a file
// named by mistake (a FIFO, /dev/zero, a log instead of a backup) is
// refused, naming it, before it can hold the tool up or fill its memory.
#pragma once

#include <cstddef>
#include <string>

namespace odu {

// A password or token file: its first line, which must end within this.
inline constexpr size_t kPasswordFileBytes = 4 * 1024;
inline constexpr size_t kUnitsFileBytes = 1024 * 1024;
inline constexpr size_t kStateFileBytes = 64 * 1024;
// Calibration backups (odu sensors get --json), settings and text files.
inline constexpr size_t kSmallFileBytes = 1024 * 1024;
// Raw records for `convert`: years of one record a minute.
inline constexpr size_t kCsvFileBytes = 64 * 1024 * 1024;
inline constexpr size_t kImageFileBytes = 64 * 1024 * 1024;
// What is read of a CSV file that `log --append` adds to: its header.
inline constexpr size_t kHeaderLineBytes = 4 * 1024;

// The first line of a password file, without its line end ("-": standard
// input). A UsageError naming the file when it is not a regular file (or
// standard input), cannot be read, or its first line does not end within
// kPasswordFileBytes.
std::string ReadPasswordFile(const std::string& path,
                             const std::string& what = "the password file");

// The whole file when it is a regular file of at most `most` bytes; `what`
// names its kind in a UsageError otherwise ("the units file").
std::string ReadBoundedFile(const std::string& path, size_t most,
                            const std::string& what);
// The same, with "-" for standard input.
std::string ReadBoundedInput(const std::string& path, size_t most,
                             const std::string& what);

// The file's first line, of at most `most` bytes; empty when the path is
// missing, not a regular file or unreadable.
std::string ReadFirstLine(const std::string& path, size_t most);

}  // namespace odu
