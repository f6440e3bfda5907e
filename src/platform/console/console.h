#pragma once
// The text console the program writes through: one 80 x 25 cell buffer, a
// current text window with coordinates relative to it, and the classic rules
// of character output (wrap at the window's right edge, scroll past its
// bottom, CR, LF, BS moves left without erasing, BEL rings). Keys arrive as
// their character, an extended key as 0 followed by its scan code.
#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

constexpr int kScreenCols = 80;
constexpr int kScreenRows = 25;
constexpr int kScreenBytes = kScreenCols * kScreenRows * 2;

constexpr char kNul = 0x00;
constexpr char kBell = 0x07;
constexpr char kBackspace = 0x08;
constexpr char kLineFeed = 0x0A;
constexpr char kReturn = 0x0D;
constexpr char kEnter = 0x0D;
constexpr char kEsc = 0x1B;

// Scan codes of the extended keys the program knows.
namespace scan {
constexpr uint8_t F1 = 0x3B, F7 = 0x41, F9 = 0x43, F10 = 0x44;
constexpr uint8_t Home = 0x47, Up = 0x48, PgUp = 0x49, Left = 0x4B;
constexpr uint8_t Right = 0x4D, End = 0x4F, Down = 0x50, PgDn = 0x51;
constexpr uint8_t Ins = 0x52, Del = 0x53;
}  // namespace scan

// The cell buffer: 25 rows of 80 cells, each a character byte then an
// attribute byte (background * 16 + text colour). Pop-ups copy rows of it
// out and back byte for byte.
uint8_t* VideoMemory();

// Text window in absolute screen coordinates (1-based, inclusive). Setting
// it homes the cursor to the window's top-left cell. Invalid windows are
// ignored.
void Window(int x1, int y1, int x2, int y2);
int WindowLeft();
int WindowTop();
int WindowRight();
int WindowBottom();

// Cursor, relative to the current window. Positions outside it are ignored.
void GotoXY(int x, int y);
int WhereX();
int WhereY();

void TextColor(uint8_t colour);          // 0..15
void TextBackground(uint8_t colour);     // low three bits used
uint8_t TextAttr();
void SetTextAttr(uint8_t attr);

void ClrScr();  // clear the window in the current attribute, cursor home
void ClrEol();  // clear from the cursor to the window's right edge

// Writes CP437 bytes at the cursor through the output rules above.
void Write(std::string_view text);
void WriteChar(char c);
void WriteLn(std::string_view text = {});  // text, then CR LF
// GotoXY, then Write: the screens place almost every text this way.
void WriteAt(int x, int y, std::string_view text);

// Keyboard. ReadKey waits; an extended key gives 0, then its scan code on
// the next call. Reading the Ins key flips the Insert toggle.
bool KeyPressed();
char ReadKey();
bool InsertToggle();
void SetInsertToggle(bool on);
// Key bytes already taken from the backend but not yet returned by
// ReadKey: the scan code of an extended key whose 0 was read, a key that
// KeyPressed saw.
unsigned PendingKeyBytes();

void Delay(unsigned milliseconds);

// BIOS view of the display: equipment word (INT 11h) and video mode
// (INT 10h 0Fh), and the hardware cursor shape (INT 10h 01h). A start line
// of 20h hides the cursor.
uint16_t EquipmentWord();
uint8_t VideoMode();
void SetCursorShape(uint8_t start_line, uint8_t end_line);
uint8_t CursorStartLine();
uint8_t CursorEndLine();
bool CursorVisible();

// Number of bells rung since the console was reset.
unsigned BellCount();

// Hands the current screen and cursor to the backend. Called by the console
// before it waits for a key or pauses; callers rarely need it.
void Present();

// Back to the state of a fresh start: blank screen in light grey on black,
// full-screen window, cursor home and visible, Insert off, no bells.
void ResetConsole();

}  // namespace platform
