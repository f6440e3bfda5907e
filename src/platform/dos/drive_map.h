#pragma once
// The drive map (ROZODEDU_DRIVES), the current drive and each drive's
// current directory.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform::dos::detail {

constexpr uint8_t kDriveCount = 26;

struct Drive {
  std::string root;              // host directory; empty: not mapped
  std::vector<std::string> cwd;  // current directory, upper-case DOS names
};

struct DriveTable {
  std::array<Drive, kDriveCount> drives;
  uint8_t current = 2;  // 0 = A
};

DriveTable& Drives();
bool IsMapped(uint8_t drive);  // 0 = A

// Parses "C=/srv/bbs;D=/mnt/cdrom" into host roots. Returns an empty text,
// or what is wrong with the value.
std::string ParseDriveMap(std::string_view text, std::array<std::string, kDriveCount>& roots);

// Makes the host working directory the current drive's current directory,
// so that host-side helpers see what DOS calls current.
void SyncHostDirectory();

std::string Quote(std::string_view text);

}  // namespace platform::dos::detail
