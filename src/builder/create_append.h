#pragma once
// The Create/Append command: brings an area's listing up to date with its
// download directory.
#include <cstdint>

namespace builder {

// The shell's area picker and free-space guard, which sit above the builder.
struct AreaServices {
  uint16_t (*pick_file_area)();
  bool (*check_disk_space)();
};

void CreateAppendCommand(const AreaServices& services);

}  // namespace builder
