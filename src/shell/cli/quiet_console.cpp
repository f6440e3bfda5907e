#include "shell/cli/quiet_console.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "platform/console/console.h"
#include "ui/popup.h"
#include "ui/text_helpers.h"

namespace shell::cli {

namespace {

// What the passes write after a message to ask for a key.
constexpr std::array<std::string_view, 3> kKeyPrompts = {
    " - Press any key to continue - ",
    ui::kPressAnyKey,
    "Press your favorite key to abort operation!",
};

// Box frames and shades: the block 0B0h-0DFh of code page 437.
bool IsFrame(uint8_t byte) { return byte >= 0xB0 && byte <= 0xDF; }

std::string CollapseBlanks(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c == ' ' && (out.empty() || out.back() == ' ')) continue;
    out += c;
  }
  return ui::TrimBlanks(out);
}

}  // namespace

std::string MessageOfRow(int row) {
  if (row < 1 || row > platform::kScreenRows) return {};
  const uint8_t* cells = platform::VideoMemory() + (row - 1) * platform::kScreenCols * 2;
  std::string text;
  for (int x = 0; x < platform::kScreenCols; ++x) {
    const uint8_t byte = cells[x * 2];
    text += IsFrame(byte) || byte == 0 ? ' ' : static_cast<char>(byte);
  }
  for (std::string_view prompt : kKeyPrompts) {
    if (size_t at = text.find(prompt); at != std::string::npos) text.erase(at, prompt.size());
  }
  return CollapseBlanks(text);
}

void QuietConsole::Present(const uint8_t* /*cells*/, const platform::CursorState& cursor) {
  cursor_row_ = cursor.y;
}

std::optional<platform::KeyEvent> QuietConsole::NextKey(bool wait) {
  if (!wait) return std::nullopt;
  std::string text;
  text.swap(rung_);
  if (text.empty()) {
    // A message without a bell: what the work area shows, inside the box
    // when one is open (the current window is then its inside).
    const int last = std::min(24, platform::WindowBottom());
    for (int row = std::max(9, platform::WindowTop()); row <= last; ++row) {
      const std::string line = MessageOfRow(row);
      if (line.empty()) continue;
      if (!text.empty()) text += ' ';
      text += line;
    }
  }
  throw OperatorMessage{text};
}

// The console shows the screen just before it rings, so the cursor row is
// the row of the message the bell is about.
void QuietConsole::Bell() {
  std::string text = MessageOfRow(cursor_row_);
  if (!text.empty()) rung_ = text;
}

void QuietConsole::Sleep(unsigned /*milliseconds*/) {}

}  // namespace shell::cli
