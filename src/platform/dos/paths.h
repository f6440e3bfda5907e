#pragma once
// DOS paths to host paths: drive letter optional, relative paths against
// the drive's current directory, "." and "..", either slash; each existing
// component matched without regard to case.
#include <sys/stat.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform::dos::detail {

struct DosPath {
  uint8_t drive = 0;                    // 0 = A
  std::vector<std::string> components;  // from the root, "." and ".." applied
  bool trailing_separator = false;
};

// kPathNotFound for an empty path, an unmapped drive, an empty component
// or ".." above the root; names are not checked here.
uint16_t ParseDosPath(std::string_view text, DosPath& out);

struct Resolved {
  uint8_t drive = 0;
  std::vector<std::string> components;  // upper-case, from the root
  std::string dir;   // host directory holding the last component
  std::string name;  // host name of the last component, or as written when new
  std::string host;  // dir + name; the root itself for the root
  bool exists = false;
  bool is_root = false;
  bool trailing_separator = false;  // the path ended in a backslash
  struct stat info{};  // of the file itself (links followed) when it exists
};

// The directories on the way must exist and every component must be a DOS
// name; otherwise kPathNotFound. With `pattern_last`, the last component
// may hold wildcards: it is then only carried in `name`, not looked up.
uint16_t Resolve(std::string_view text, Resolved& out, bool pattern_last = false);

// The drive and DOS components of a host path (a real path). False when no
// mapped root holds it, or when a component is not a DOS name (`bad_name`).
bool LocateHost(std::string_view host, uint8_t& drive, std::vector<std::string>& components,
                std::string& bad_name);

// Forgets the remembered host directories of DOS directories.
void ForgetDirectories();

}  // namespace platform::dos::detail
