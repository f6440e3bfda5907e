#pragma once
// Files named by host paths rather than DOS paths: what the command line's
// FILE arguments name (--log, --descriptions) and the program's own folder
// holds. Relative paths are taken from the host working directory.
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace platform::host_files {

// The whole file, at most `limit` bytes. Nothing, with the reason in
// `problem` ("No such file or directory", "larger than 1048576 bytes",
// "not a regular file"), when it cannot be read whole.
std::optional<std::string> ReadWhole(const std::string& path, size_t limit, std::string& problem);

// Hands the file's bytes to `take` piece by piece, from the start to the
// end, so that a big file is never held whole. False, with the reason, when
// it cannot be read.
bool ReadInPieces(const std::string& path, const std::function<void(std::string_view)>& take,
                  std::string& problem);

// Appends `bytes` to the file (created with mode 0644 when missing) in one
// write in append mode, so that lines of several processes appending at
// once never interleave. False, with the reason, when it cannot.
bool AppendBytes(const std::string& path, std::string_view bytes, std::string& problem);

// Whether AppendBytes would be able to open the file: for refusing a bad
// path before a run changes anything. Creates the file when missing.
bool CanAppend(const std::string& path, std::string& problem);

}  // namespace platform::host_files
