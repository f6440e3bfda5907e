#pragma once
// Choosing the file area a command works on, and the free-space guard that
// runs before a pass writes a new copy of a listing.
#include <cstdint>
#include <string>

namespace shell {

uint16_t PickFileArea();
bool CheckDiskSpace();

// The listing name of an area: ZUVEDEV.BBS on disk, ZUVEDEV.<n> on CD-ROM.
std::string CdListingName(uint16_t area);

}  // namespace shell
