/*
 * Gives the fuzz targets their shared board and console, raw access to files on the host, and a
 * reading of the line rules that calls none of the listing code it is compared with. The board and
 * the console are function statics, so one of each serves every input in the process, and what an
 * input leaves on them is still there for the next. Host file errors go to Fail, which prints a
 * report and aborts instead of returning.
 */
#include "fuzz_support.h"

#include <dirent.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>

#include "platform/console/console.h"

namespace fuzz_support {

testing_support::TempBoard& Board(std::string_view description) {
  // Never destroyed before exit: libFuzzer may leave through exit(), and
  // the board's destructor then still removes the tree.
  static std::unique_ptr<testing_support::TempBoard> board =
      std::make_unique<testing_support::TempBoard>(description);
  return *board;
}

platform::HeadlessConsole& FreshConsole() {
  static platform::HeadlessConsole console;
  // A key left over from an earlier input must not answer this one.
  while (console.KeysLeft() > 0) console.NextKey(true);
  platform::SetConsoleBackend(&console);
  platform::ResetConsole();
  return console;
}

void WriteHostFile(const std::string& host_path, std::string_view bytes) {
  std::ofstream out(host_path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // Closing flushes the buffered bytes, so a write that fails only then still shows in the test
  // below.
  out.close();
  if (!out) Fail("cannot write the fuzz input to the board", host_path);
}

std::string ReadHostFile(const std::string& host_path) {
  std::ifstream in(host_path, std::ios::binary);
  if (!in) Fail("cannot read back a board file", host_path);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

bool HostFileExists(const std::string& host_path) {
  std::ifstream in(host_path, std::ios::binary);
  return static_cast<bool>(in);
}

std::vector<std::string> HostDirectory(const std::string& host_dir) {
  std::vector<std::string> names;
  DIR* dir = opendir(host_dir.c_str());
  if (dir == nullptr) Fail("cannot list a board directory", host_dir);
  while (dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  closedir(dir);
  // readdir promises no order; sorting lets two listings of a directory be compared with ==.
  std::sort(names.begin(), names.end());
  return names;
}

size_t OpenDescriptors() {
  size_t count = 0;
  // The descriptor opened here is counted too, once in each call, so compare two counts rather
  // than reading one alone. Without this directory both counts are 0 and compare equal.
  DIR* dir = opendir("/proc/self/fd");
  if (dir == nullptr) return 0;
  while (dirent* entry = readdir(dir)) {
    if (entry->d_name[0] != '.') ++count;
  }
  closedir(dir);
  return count;
}

// With capacity 1, "AB\r\n\nC\x1AD" gives "A", "" and "C": B is dropped, not carried into a next
// line, and D lies past the 1Ah. A line end closing the bytes adds no empty line after it.
std::vector<std::string> ReferenceLines(std::string_view bytes, size_t capacity) {
  std::vector<std::string> lines;
  size_t i = 0;
  while (i < bytes.size() && bytes[i] != '\x1A') {
    const size_t start = i;
    while (i < bytes.size() && bytes[i] != '\r' && bytes[i] != '\n' && bytes[i] != '\x1A') ++i;
    lines.emplace_back(bytes.substr(start, std::min(capacity, i - start)));
    if (i < bytes.size() && bytes[i] == '\r') {
      ++i;
      if (i < bytes.size() && bytes[i] == '\n') ++i;
    } else if (i < bytes.size() && bytes[i] == '\n') {
      ++i;
    }
  }
  return lines;
}

std::string CrlfLines(const std::vector<std::string>& lines) {
  std::string bytes;
  for (const auto& line : lines) bytes += line + "\r\n";
  return bytes;
}

std::string Escaped(std::string_view bytes, size_t limit) {
  std::string out;
  for (size_t i = 0; i < bytes.size() && i < limit; ++i) {
    const auto b = static_cast<unsigned char>(bytes[i]);
    // The backslash is escaped as well, so a literal \x41 in the input cannot be mistaken for an
    // escaped byte.
    if (b >= 0x20 && b < 0x7F && b != '\\') {
      out += static_cast<char>(b);
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", b);
      out += hex;
    }
  }
  if (bytes.size() > limit) out += "...";
  return out;
}

void Fail(std::string_view what, std::string_view detail) {
  std::fprintf(stderr, "\n==== fuzz invariant broken: %.*s\n%.*s\n", static_cast<int>(what.size()), what.data(),
               static_cast<int>(detail.size()), detail.data());
  // abort need not flush streams.
  std::fflush(stderr);
  std::abort();
}

}  // namespace fuzz_support
