/*
 * Puts a scripted backend under the console layer and reads the result back from video memory.
 * Keys go into the backend, the program under test takes them through the console, and the checks
 * look at the cells it painted. Coordinates are 1-based and absolute, whatever text window is set.
 */
#include "support/headless_screen.h"

#include "platform/console/console.h"
#include "platform/console/cp437.h"

namespace testing_support {

namespace {
// A cell is two bytes, the character and then its colour. Column 19 of row 2 is at (1 * 80 + 18) *
// 2 = 196. Nothing is checked here, so callers must keep x and y on the screen.
const uint8_t* Cell(int x, int y) {
  return platform::VideoMemory() + ((y - 1) * platform::kScreenCols + (x - 1)) * 2;
}
}  // namespace

HeadlessScreen::HeadlessScreen() {
  // Installed first so that the reset picks the cursor shape for the
  // backend's display kind.
  platform::SetConsoleBackend(&backend_);
  platform::ResetConsole();
}

// Removes the backend only while it is still this one, so one installed later stays in place.
HeadlessScreen::~HeadlessScreen() {
  if (platform::GetConsoleBackend() == &backend_) platform::SetConsoleBackend(nullptr);
}

void HeadlessScreen::Keys(std::string_view raw) { backend_.AddKeys(raw); }
void HeadlessScreen::Typeahead(std::string_view raw) { backend_.AddTypeahead(raw); }
void HeadlessScreen::Key(char c) { backend_.AddKeys(std::string_view(&c, 1)); }
void HeadlessScreen::Extended(uint8_t scan) {
  const char raw[2] = {0, static_cast<char>(scan)};
  backend_.AddKeys(std::string_view(raw, 2));
}
size_t HeadlessScreen::KeysLeft() const { return backend_.KeysLeft() + platform::PendingKeyBytes(); }

std::string HeadlessScreen::Row(int y) const { return Text(1, y, platform::kScreenCols); }

std::string HeadlessScreen::Utf8Row(int y) const {
  std::string text = platform::Cp437ToUtf8(Row(y));
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

std::string HeadlessScreen::Text(int x, int y, int len) const {
  std::string out;
  if (y < 1 || y > platform::kScreenRows || x < 1) return out;
  // Text is cut at the right edge: 20 cells from column 70 give 11 characters.
  for (int col = x; col < x + len && col <= platform::kScreenCols; ++col) {
    out += static_cast<char>(Cell(col, y)[0]);
  }
  return out;
}

uint8_t HeadlessScreen::Attr(int x, int y) const {
  if (x < 1 || x > platform::kScreenCols || y < 1 || y > platform::kScreenRows) return 0;
  return Cell(x, y)[1];
}

// WhereX counts from the window's left edge: column 1 in a window starting at 28 is screen column
// 28.
int HeadlessScreen::CursorX() const { return platform::WindowLeft() + platform::WhereX() - 1; }
int HeadlessScreen::CursorY() const { return platform::WindowTop() + platform::WhereY() - 1; }
bool HeadlessScreen::CursorVisible() const { return platform::CursorVisible(); }
unsigned HeadlessScreen::Bells() const { return backend_.Bells(); }
unsigned HeadlessScreen::SleptMilliseconds() const { return backend_.SleptMilliseconds(); }

std::string HeadlessScreen::Dump() const {
  platform::CursorState cursor;
  cursor.x = CursorX();
  cursor.y = CursorY();
  cursor.visible = CursorVisible();
  return platform::DumpScreen(platform::VideoMemory(), cursor);
}

}  // namespace testing_support
