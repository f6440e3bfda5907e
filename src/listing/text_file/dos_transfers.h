#pragma once
// What the two bindings share below the line layer: the transfers with
// their error rules and the append point. Not for use outside listing/.
#include <cstdint>
#include <string_view>

#include "listing/text_file/text_file.h"

namespace listing::detail {

// How a binding reaches DOS; the shared one keeps SharedError up to date.
struct DosCalls {
  uint16_t (*open)(std::string_view path, uint8_t mode, uint16_t& handle);
  uint16_t (*create_new)(std::string_view path, uint16_t& handle);
  uint16_t (*read)(uint16_t handle, void* buffer, uint32_t count, uint32_t& got);
  uint16_t (*write)(uint16_t handle, const void* buffer, uint32_t count, uint32_t& written);
  uint16_t (*seek)(uint16_t handle, int32_t offset, uint8_t origin, uint32_t& position);
  uint16_t (*close)(uint16_t handle);
};

// Refills the buffer. A failed read leaves it empty (the end of the file
// for the line layer) and gives 100.
uint16_t InputTransfer(TextFile& file, const DosCalls& dos);
// Writes out the buffer. A failed or short write gives 101, drops what was
// pending and marks the file so no later write leaves a gap.
uint16_t OutputTransfer(TextFile& file, const DosCalls& dos);
// Gives the handle back; standard device handles 0 to 4 are never closed.
uint16_t CloseTransfer(TextFile& file, const DosCalls& dos);

// The open for appending both bindings make, with `mode` (access and
// sharing): see OpenForAppending. Sets the file's handle and hold; on
// failure neither is left.
uint16_t AppendOpen(TextFile& file, uint8_t mode, const DosCalls& dos);

// Moves the handle to where appended text goes: over the first 1Ah of the
// file's last 128-byte block, or its end. Whatever followed is cut off so it
// cannot reappear after the new text.
uint16_t SeekAppendPoint(uint16_t handle, const DosCalls& dos);

// Sizes the buffer on binding and resets the per-opening fields.
void PrepareBinding(TextFile& file, std::string_view path, Binding binding);

}  // namespace listing::detail
