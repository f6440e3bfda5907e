/*
 * Keeps an 80 x 25 text screen in memory and feeds keys to the program, with one Console object,
 * made on first use, as the state behind all the functions. Text goes through Put into the cells
 * and reaches the backend only through Present, which runs before a bell, a key fetch or a delay.
 * Keys come from FetchKey, may wait in peeked, and leave through ReadKey. The cursor is stored in
 * absolute coordinates and turned into window-relative ones at the public functions.
 */
#include "platform/console/console.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <stdexcept>

#include "platform/console/console_backend.h"

namespace platform {

namespace {

constexpr uint8_t kDefaultAttr = 0x07;
constexpr uint8_t kHiddenCursor = 0x20;

struct Console {
  uint8_t cells[kScreenBytes] = {};
  // Window and cursor in absolute screen coordinates, 1-based.
  int left = 1, top = 1, right = kScreenCols, bottom = kScreenRows;
  int x = 1, y = 1;
  uint8_t attr = kDefaultAttr;
  uint8_t cursor_start = 6, cursor_end = 7;
  bool insert = false;
  unsigned bells = 0;
  std::optional<KeyEvent> peeked;  // seen by KeyPressed, not yet read
  std::optional<uint8_t> scan;     // second half of an extended key
  ConsoleBackend* backend = nullptr;

  Console() { Clear(); }

  void Clear() {
    for (int i = 0; i < kScreenBytes; i += 2) {
      cells[i] = ' ';
      cells[i + 1] = kDefaultAttr;
    }
  }
};

Console& C() {
  static Console console;
  return console;
}

// Takes absolute coordinates and checks no range: column 80 of row 25 gives offset (24 * 80 + 79)
// * 2 = 3998, the last cell.
uint8_t* Cell(int x, int y) { return C().cells + ((y - 1) * kScreenCols + (x - 1)) * 2; }

void FillRow(int y, int from_x, int to_x) {
  for (int x = from_x; x <= to_x; ++x) {
    uint8_t* cell = Cell(x, y);
    cell[0] = ' ';
    cell[1] = C().attr;
  }
}

void ScrollWindowUp() {
  Console& c = C();
  const size_t width_bytes = static_cast<size_t>(c.right - c.left + 1) * 2;
  // Rows move from the top down, so each is copied before it is overwritten. In a window one row
  // high nothing moves and the row is just blanked.
  for (int y = c.top; y < c.bottom; ++y) std::memmove(Cell(c.left, y), Cell(c.left, y + 1), width_bytes);
  FillRow(c.bottom, c.left, c.right);
}

void LineFeed() {
  Console& c = C();
  if (c.y < c.bottom) {
    ++c.y;
  } else {
    ScrollWindowUp();
  }
}

void Put(uint8_t byte) {
  Console& c = C();
  switch (byte) {
    case kBell:
      ++c.bells;
      if (c.backend != nullptr) {
        // Show what the bell is about before it rings.
        Present();
        c.backend->Bell();
      }
      return;
    case kBackspace:
      if (c.x > c.left) --c.x;
      return;
    case kLineFeed:
      LineFeed();
      return;
    case kReturn:
      c.x = c.left;
      return;
    default:
      break;
  }
  uint8_t* cell = Cell(c.x, c.y);
  cell[0] = byte;
  cell[1] = c.attr;
  if (c.x < c.right) {
    // The wrap comes at once, not with the next character: a byte put in the window's bottom-right
    // cell scrolls the window immediately.
    ++c.x;
  } else {
    c.x = c.left;
    LineFeed();
  }
}

// The next key event from the backend, showing the screen first because
// the operator is about to be asked for something.
std::optional<KeyEvent> FetchKey(bool wait) {
  Console& c = C();
  if (c.backend == nullptr) {
    // Waiting with no backend would never end, so it throws; a mere poll reports that no key is
    // there.
    if (wait) throw std::logic_error("ReadKey with no console backend: no key can ever come");
    return std::nullopt;
  }
  Present();
  return c.backend->NextKey(wait);
}

}  // namespace

void SetConsoleBackend(ConsoleBackend* backend) { C().backend = backend; }
ConsoleBackend* GetConsoleBackend() { return C().backend; }

uint8_t* VideoMemory() { return C().cells; }

void Window(int x1, int y1, int x2, int y2) {
  if (x1 < 1 || y1 < 1 || x2 > kScreenCols || y2 > kScreenRows || x1 > x2 || y1 > y2) return;
  Console& c = C();
  c.left = x1;
  c.top = y1;
  c.right = x2;
  c.bottom = y2;
  c.x = x1;
  c.y = y1;
}

int WindowLeft() { return C().left; }
int WindowTop() { return C().top; }
int WindowRight() { return C().right; }
int WindowBottom() { return C().bottom; }

void GotoXY(int x, int y) {
  Console& c = C();
  // Limits are the window's size, not the screen's: in a window from column 11 to 20, x runs from
  // 1 to 10 and x = 3 lands on column 13.
  if (x < 1 || y < 1 || x > c.right - c.left + 1 || y > c.bottom - c.top + 1) return;
  c.x = c.left + x - 1;
  c.y = c.top + y - 1;
}

int WhereX() { return C().x - C().left + 1; }
int WhereY() { return C().y - C().top + 1; }

// Bit 7 of a text colour is the blink bit, kept as the attribute's bit 7.
void TextColor(uint8_t colour) { C().attr = static_cast<uint8_t>((C().attr & 0x70) | (colour & 0x8F)); }
void TextBackground(uint8_t colour) {
  // Mask 0x8F keeps the blink bit and the text colour: attribute 0x8E with background 1 becomes
  // 0x9E.
  C().attr = static_cast<uint8_t>((C().attr & 0x8F) | ((colour & 0x07) << 4));
}
uint8_t TextAttr() { return C().attr; }
void SetTextAttr(uint8_t attr) { C().attr = attr; }

void ClrScr() {
  Console& c = C();
  for (int y = c.top; y <= c.bottom; ++y) FillRow(y, c.left, c.right);
  c.x = c.left;
  c.y = c.top;
}

void ClrEol() { FillRow(C().y, C().x, C().right); }

void Write(std::string_view text) {
  for (char ch : text) Put(static_cast<uint8_t>(ch));
}

void WriteChar(char ch) { Put(static_cast<uint8_t>(ch)); }

void WriteLn(std::string_view text) {
  Write(text);
  Put(kReturn);
  Put(kLineFeed);
}

void WriteAt(int x, int y, std::string_view text) {
  // If GotoXY ignores the position, the text is still written, at the cursor's present place.
  GotoXY(x, y);
  Write(text);
}

bool KeyPressed() {
  Console& c = C();
  // A key or scan code already held answers without asking the backend, so repeated calls neither
  // lose a key nor fetch a second one.
  if (c.scan || c.peeked) return true;
  c.peeked = FetchKey(false);
  return c.peeked.has_value();
}

char ReadKey() {
  Console& c = C();
  if (c.scan) {
    const uint8_t scan = *c.scan;
    c.scan.reset();
    return static_cast<char>(scan);
  }
  KeyEvent key;
  if (c.peeked) {
    key = *c.peeked;
    c.peeked.reset();
  } else {
    // A backend asked to wait must return a key, as the result is used without a test.
    key = *FetchKey(true);
  }
  if (key.ch != 0) return key.ch;
  // The toggle flips when the key is read, not when KeyPressed first sees it, so polling leaves it
  // unchanged.
  if (key.scan == scan::Ins) c.insert = !c.insert;
  c.scan = key.scan;
  return 0;
}

bool InsertToggle() { return C().insert; }
void SetInsertToggle(bool on) { C().insert = on; }

unsigned PendingKeyBytes() {
  const Console& c = C();
  unsigned n = c.scan ? 1 : 0;
  // A peeked extended key still owes two bytes, the 0 and its scan code; a plain character owes
  // one.
  if (c.peeked) n += c.peeked->ch == 0 ? 2 : 1;
  return n;
}

void Delay(unsigned milliseconds) {
  Console& c = C();
  if (c.backend == nullptr) return;
  Present();
  c.backend->Sleep(milliseconds);
}

namespace {
bool Monochrome() { return C().backend != nullptr && C().backend->Monochrome(); }
}  // namespace

// Bits 4-5: 11b is an 80 x 25 monochrome adapter, 10b 80 x 25 colour.
uint16_t EquipmentWord() { return Monochrome() ? 0x0030 : 0x0020; }
uint8_t VideoMode() { return Monochrome() ? 7 : 3; }

void SetCursorShape(uint8_t start_line, uint8_t end_line) {
  C().cursor_start = start_line;
  C().cursor_end = end_line;
}
uint8_t CursorStartLine() { return C().cursor_start; }
uint8_t CursorEndLine() { return C().cursor_end; }
bool CursorVisible() { return (C().cursor_start & kHiddenCursor) == 0; }

unsigned BellCount() { return C().bells; }

void Present() {
  Console& c = C();
  if (c.backend == nullptr) return;
  CursorState cursor;
  cursor.x = c.x;
  cursor.y = c.y;
  cursor.visible = CursorVisible();
  cursor.start_line = c.cursor_start;
  cursor.end_line = c.cursor_end;
  c.backend->Present(c.cells, cursor);
}

void ResetConsole() {
  Console& c = C();
  c.Clear();
  c.left = 1;
  c.top = 1;
  c.right = kScreenCols;
  c.bottom = kScreenRows;
  c.x = 1;
  c.y = 1;
  c.attr = kDefaultAttr;
  if (Monochrome()) {
    c.cursor_start = 12;
    c.cursor_end = 13;
  } else {
    c.cursor_start = 6;
    c.cursor_end = 7;
  }
  c.insert = false;
  c.bells = 0;
  c.peeked.reset();
  c.scan.reset();
}

}  // namespace platform
