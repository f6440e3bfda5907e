#pragma once
// What the console needs from whatever shows the screen and gives the keys:
// the terminal (ncursesw) for the program, the headless script for tests.
#include <cstdint>
#include <optional>

namespace platform {

struct KeyEvent {
  char ch = 0;        // the character, or 0 for an extended key
  uint8_t scan = 0;   // the scan code of an extended key
};

struct CursorState {
  int x = 1;  // absolute screen column, 1-based
  int y = 1;  // absolute screen row, 1-based
  bool visible = true;
  uint8_t start_line = 6;
  uint8_t end_line = 7;
};

class ConsoleBackend {
 public:
  virtual ~ConsoleBackend() = default;
  // Draw the 80 x 25 cell buffer (kScreenBytes bytes) and the cursor.
  virtual void Present(const uint8_t* cells, const CursorState& cursor) = 0;
  // The next key; when wait is false, nothing if no key is waiting.
  virtual std::optional<KeyEvent> NextKey(bool wait) = 0;
  virtual void Bell() = 0;
  virtual void Sleep(unsigned milliseconds) = 0;
  // Initial video mode as the BIOS would report it: 7 monochrome, 3 colour.
  virtual bool Monochrome() const { return false; }
};

// The console's backend; null means keys never come and nothing is drawn.
void SetConsoleBackend(ConsoleBackend* backend);
ConsoleBackend* GetConsoleBackend();

}  // namespace platform
