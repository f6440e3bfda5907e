#pragma once
// Host files that DOS services cannot show: their names are not 8.3 names.
#include <cstdint>
#include <string_view>

namespace platform::dos {

// Ordinary, non-hidden host files in the DOS directory whose names are not
// valid 8.3 names; 0 when the directory cannot be read.
uint32_t InvisibleNameCount(std::string_view dos_dir);

}  // namespace platform::dos
