#pragma once
// What the fuzz targets share: one temporary board for the whole fuzzing
// process with the headless console installed, host file helpers, an
// independent reading of the line rules, and the check that ends the run
// with a report when an invariant breaks.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/console/headless_console.h"
#include "support/temp_board.h"

namespace fuzz_support {

// The board is written on the first call; later calls return the same one
// whatever they pass. The working directory is the board directory.
testing_support::TempBoard& Board(std::string_view description);
// The headless console, installed and reset to a fresh screen.
platform::HeadlessConsole& FreshConsole();

void WriteHostFile(const std::string& host_path, std::string_view bytes);
std::string ReadHostFile(const std::string& host_path);
bool HostFileExists(const std::string& host_path);
// Names in a host directory (without . and ..), sorted.
std::vector<std::string> HostDirectory(const std::string& host_dir);
// Open descriptors of this process: a pass must give back all it took.
size_t OpenDescriptors();

// The lines a reader of a listing gets from these bytes: CR, CR LF and a
// lone LF each end a line, 1Ah ends the file, and each line keeps at most
// `capacity` characters (std::string::npos: whole lines).
std::vector<std::string> ReferenceLines(std::string_view bytes, size_t capacity);
// The bytes of lines as the line layer writes them.
std::string CrlfLines(const std::vector<std::string>& lines);

// Prints what broke, with the fuzz input's size, and aborts so that
// libFuzzer keeps the input as a crash.
[[noreturn]] void Fail(std::string_view what, std::string_view detail = {});
inline void Check(bool ok, std::string_view what, std::string_view detail = {}) {
  if (!ok) Fail(what, detail);
}
// A printable form of bytes for reports.
std::string Escaped(std::string_view bytes, size_t limit = 400);

inline std::string_view AsText(const uint8_t* data, size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

}  // namespace fuzz_support
