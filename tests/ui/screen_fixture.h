#pragma once
// Helpers for the kit's screen tests: a patterned screen to open boxes
// over, and a byte-for-byte snapshot of the cell buffer.
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/console/console.h"

namespace ui_test {

// Every cell a different character and attribute, so that a cell copied to
// the wrong place or not restored shows.
inline void FillPattern() {
  uint8_t* cells = platform::VideoMemory();
  for (int y = 1; y <= platform::kScreenRows; ++y) {
    for (int x = 1; x <= platform::kScreenCols; ++x) {
      const size_t at = static_cast<size_t>((y - 1) * 160 + (x - 1) * 2);
      cells[at] = static_cast<uint8_t>('0' + (x + 3 * y) % 75);
      cells[at + 1] = static_cast<uint8_t>((x * 7 + y * 13) % 0x80);
    }
  }
}

inline std::vector<uint8_t> Snapshot() {
  const uint8_t* cells = platform::VideoMemory();
  return std::vector<uint8_t>(cells, cells + platform::kScreenBytes);
}

inline uint8_t SnapChar(const std::vector<uint8_t>& snap, int x, int y) {
  return snap[static_cast<size_t>((y - 1) * 160 + (x - 1) * 2)];
}
inline uint8_t SnapAttr(const std::vector<uint8_t>& snap, int x, int y) {
  return snap[static_cast<size_t>((y - 1) * 160 + (x - 1) * 2 + 1)];
}

}  // namespace ui_test
