#include "ui/popup.h"

#include <cstring>
#include <optional>
#include <vector>

#include "platform/console/console.h"
#include "ui/program_state.h"
#include "ui/text_helpers.h"

namespace ui {

namespace {

constexpr int kRowBytes = platform::kScreenCols * 2;

// The program keeps its heap at 9,600 bytes so that the command interpreter
// and the archive extractor fit beside it; the one saved-screen block is the
// only thing that lives there.
constexpr size_t kHeapLimit = 9600;

bool is_monochrome = false;
size_t save_header_size = 4;
size_t heap_limit = kHeapLimit;

// The one saved area: X1, Y1, X2, Y2, then the cells of rows Y1..Y2. Empty
// while no pop-up is open.
std::vector<uint8_t> saved_area;

size_t HeapFree() { return heap_limit > saved_area.size() ? heap_limit - saved_area.size() : 0; }

size_t RowOffset(int x, int y) { return static_cast<size_t>((y - 1) * kRowBytes + (x - 1) * 2); }

// Puts a character at absolute screen position (x, y) through the console's
// current window, whose top-left cell is (left, top).
void PutAt(int left, int top, int x, int y, char c) {
  platform::GotoXY(x - left + 1, y - top + 1);
  platform::WriteChar(c);
}

}  // namespace

void SetPopupHeapLimitForTests(std::optional<size_t> bytes) { heap_limit = bytes.value_or(kHeapLimit); }

bool PopupOpen() { return !saved_area.empty(); }

void DetectTextScreen() {
  is_monochrome = (platform::EquipmentWord() & 0x30) == 0x30;
  save_header_size = 4;
}

bool IsMonochrome() { return is_monochrome; }

void DrawBoxFrame(int x1, int y1, int x2, int y2, uint8_t background, std::string_view title) {
  platform::TextBackground(background);
  platform::TextColor(15);

  // Column x2 belongs to the saved rectangle but is never painted.
  platform::Window(x1, y1, x2 - 1, y2);
  platform::ClrScr();
  platform::Window(x1, y1, x2, y2);

  PutAt(x1, y1, x1, y1, static_cast<char>(0xD5));
  PutAt(x1, y1, x2 - 1, y1, static_cast<char>(0xB8));
  PutAt(x1, y1, x1, y2, static_cast<char>(0xD4));
  PutAt(x1, y1, x2 - 1, y2, static_cast<char>(0xBE));
  for (int x = x1 + 1; x <= x2 - 2; ++x) {
    PutAt(x1, y1, x, y1, static_cast<char>(0xCD));
    PutAt(x1, y1, x, y2, static_cast<char>(0xCD));
  }
  for (int y = y1 + 1; y <= y2 - 1; ++y) {
    PutAt(x1, y1, x1, y, static_cast<char>(0xB3));
    PutAt(x1, y1, x2 - 1, y, static_cast<char>(0xB3));
  }

  // A title that does not fit is left out rather than cut.
  if (static_cast<int>(title.size()) < x2 - x1 - 4) {
    platform::WriteAt(3, 1, "[ ");
    platform::Write(title);
    platform::Write(" ]");
  }

  // The interior less its rightmost column, which stays blank.
  platform::Window(x1 + 1, y1 + 1, x2 - 3, y2 - 1);
  platform::GotoXY(1, 1);
}

uint8_t OpenBox(int x1, int y1, int x2, int y2, uint8_t background, std::string_view title) {
  const int w = x2 - x1 + 1;
  const int h = y2 - y1 + 1;
  if (x2 > platform::kScreenCols || y2 > platform::kScreenRows || x2 - x1 < 2 || y2 - y1 < 2) return 1;
  const size_t size = static_cast<size_t>(w) * static_cast<size_t>(h) * 2 + save_header_size;
  if (HeapFree() < size) return 2;

  // One slot only: a block still held is given back before the new one.
  std::vector<uint8_t> block(size);
  block[0] = static_cast<uint8_t>(x1);
  block[1] = static_cast<uint8_t>(y1);
  block[2] = static_cast<uint8_t>(x2);
  block[3] = static_cast<uint8_t>(y2);
  const uint8_t* screen = platform::VideoMemory();
  const size_t row_bytes = static_cast<size_t>(w) * 2;
  for (int r = y1; r <= y2; ++r) {
    std::memcpy(block.data() + save_header_size + static_cast<size_t>(r - y1) * row_bytes,
                screen + RowOffset(x1, r), row_bytes);
  }
  saved_area = std::move(block);

  platform::Window(x1, y1, x2, y2);
  if (!title.empty()) {
    DrawBoxFrame(x1, y1, x2, y2, background, title);
  } else {
    // The whole-screen save around the extractor's run: cleared in the
    // colours in force, no frame, the window is the whole rectangle.
    platform::ClrScr();
  }
  return 0;
}

void OpenPopup(int x1, int y1, int x2, int y2, uint8_t background, std::string_view title) {
  const std::string_view cut = title.substr(0, 80);
  DetectTextScreen();
  if (OpenBox(x1, y1, x2, y2, background, cut) != 0) platform::WriteChar(platform::kBell);
}

void ClosePopup(int x, int y) {
  // After a refused open nothing was saved: the screen stays as it is, but
  // the colours, the window and the cursor are set as after any close, since
  // callers never check whether the open worked.
  if (saved_area.size() >= save_header_size) {
    const int x1 = saved_area[0];
    const int y1 = saved_area[1];
    const int x2 = saved_area[2];
    const int y2 = saved_area[3];
    const size_t row_bytes = static_cast<size_t>(x2 - x1 + 1) * 2;
    uint8_t* screen = platform::VideoMemory();
    for (int r = y1; r <= y2; ++r) {
      std::memcpy(screen + RowOffset(x1, r),
                  saved_area.data() + save_header_size + static_cast<size_t>(r - y1) * row_bytes, row_bytes);
    }
  }
  if (!State().Node.KeepTextColour) platform::TextColor(7);
  platform::TextBackground(0);
  platform::Window(1, 1, platform::kScreenCols, platform::kScreenRows);
  saved_area.clear();
  saved_area.shrink_to_fit();
  platform::GotoXY(x, y);
}

void ClearWorkArea() {
  platform::Window(1, 9, platform::kScreenCols, 24);
  platform::ClrScr();
  platform::Window(1, 1, platform::kScreenCols, platform::kScreenRows);
}

char ReadAllowedKey(std::string_view allowed, std::string_view extended) {
  std::string upper_allowed(allowed);
  for (char& c : upper_allowed) c = UpperCaseChar(c);
  for (;;) {
    char key = UpperCaseChar(platform::ReadKey());
    if (!extended.empty() && key == platform::kNul) key = UpperCaseChar(platform::ReadKey());
    // A scan code that equals an allowed letter counts as that letter, and
    // a plain letter that equals an allowed scan code as that key: the
    // result cannot tell them apart.
    if (upper_allowed.find(key) != std::string::npos || extended.find(key) != std::string_view::npos) return key;
  }
}

void SetItemColours(bool highlighted, uint8_t colour) {
  if (highlighted) {
    platform::TextBackground(7);
    platform::TextColor(colour);
  } else {
    platform::TextBackground(colour);
    platform::TextColor(15);
  }
}

void SetCursorVisible(bool visible) {
  const uint8_t mode = platform::VideoMode();
  if (!visible) {
    platform::SetCursorShape(0x20, 0);
  } else if (mode == 7) {
    platform::SetCursorShape(12, 13);
  } else {
    platform::SetCursorShape(6, 7);
  }
}

void DiscardWaitingKeys() {
  while (platform::KeyPressed()) State().LastKey = platform::ReadKey();
}

void WaitForFreshKey() {
  DiscardWaitingKeys();
  State().LastKey = platform::ReadKey();
  // One keystroke: the scan code of an extended key is taken with it, so it
  // cannot answer whatever prompt comes next.
  if (State().LastKey == platform::kNul) platform::ReadKey();
}

}  // namespace ui
