#pragma once
// The program-wide state every part of the program shares, and the images
// of the board's configuration records. It sits here, at the bottom of the
// program's own layers, because the kit, the listing engine, the builder
// and the shell all read and set it.
#include <array>
#include <cstdint>
#include <string>

#include "platform/dos/dos.h"

namespace ui {

// KDSYSTEM.DAT, one 256-byte record.
struct SystemRecord {
  std::array<uint8_t, 256> raw{};
  uint8_t DescLinesAllowed = 0;
  bool DescConversion = false;
};

// KDNODE.DAT, one 512-byte record.
struct NodeRecord {
  std::array<uint8_t, 512> raw{};
  bool KeepTextColour = false;
  std::string SystemDataPath;  // at most 28
  std::string CdListPath;      // at most 255
};

// KDFAREA.DAT, one 256-byte record per area.
struct AreaRecord {
  std::array<uint8_t, 256> raw{};
  std::string AreaName;  // at most 40
  std::string AreaPath;  // at most 60
  bool IsCdRom = false;
};

struct ProgramState {
  char LastKey = 0;
  bool AbortFlag = false;
  uint16_t CurrentArea = 0;
  uint16_t AreaCount = 0;
  std::string CurrentAreaPath;  // 255
  std::string ListingName;      // 12
  std::string AreaNumberText;   // 4
  std::string StartDir;         // 60
  bool AppendMode = false;
  bool NotInListing = false;
  bool UseFileDate = false;
  bool UseFileIdDiz = false;
  platform::dos::SearchRec FoundFile;
  std::string LineBuffer;  // 255
  uint8_t MenuCursorX = 0;
  uint8_t MenuCursorY = 0;
  std::array<bool, 6> MenuHighlight{};  // items 1..5

  SystemRecord System;
  NodeRecord Node;
  AreaRecord Area;
};

ProgramState& State();
// All zero again, as at program start (tests call it between runs).
void ResetState();

// Texts of a fixed maximum length are cut when they are assigned.
inline std::string Cut(std::string_view text, size_t max_length) {
  return std::string(text.substr(0, max_length));
}

}  // namespace ui
