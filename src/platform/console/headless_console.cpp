/*
 * Feeds a program from two byte queues and keeps the last cursor and a count of what it presents.
 * NextKey empties the typed-ahead queue first and turns to the scripted one only on a waiting
 * call, so a poll can find no key while KeysLeft() is above zero.
 */
#include "platform/console/headless_console.h"

#include "platform/console/console.h"
#include "platform/console/cp437.h"

namespace platform {

void HeadlessConsole::AddKeys(std::string_view raw) {
  for (char c : raw) keys_.push_back(static_cast<uint8_t>(c));
}

void HeadlessConsole::Present(const uint8_t* /*cells*/, const CursorState& cursor) {
  // The cells are read from the console's buffer when asked for; only the
  // cursor is a snapshot.
  cursor_ = cursor;
  ++presents_;
}

void HeadlessConsole::AddTypeahead(std::string_view raw) {
  for (char c : raw) typeahead_.push_back(static_cast<uint8_t>(c));
}

namespace {
// The queue must hold at least one byte, which NextKey checks before each call. A 0 takes the byte
// after it as its scan code; a 0 that ends the queue comes out alone.
KeyEvent TakeKey(std::deque<uint8_t>& keys) {
  KeyEvent key;
  key.ch = static_cast<char>(keys.front());
  keys.pop_front();
  if (key.ch == 0 && !keys.empty()) {
    key.scan = keys.front();
    keys.pop_front();
  }
  return key;
}
}  // namespace

std::optional<KeyEvent> HeadlessConsole::NextKey(bool wait) {
  if (!typeahead_.empty()) return TakeKey(typeahead_);
  if (!wait) return std::nullopt;
  if (keys_.empty()) {
    throw KeysExhausted("the program waits for a key and the script has none left\n" + Dump());
  }
  return TakeKey(keys_);
}

std::string HeadlessConsole::Dump() const { return DumpScreen(VideoMemory(), cursor_); }

std::string DumpScreen(const uint8_t* cells, const CursorState& cursor) {
  std::string out = "screen, cursor at column " + std::to_string(cursor.x) + ", row " +
                    std::to_string(cursor.y) + (cursor.visible ? "" : " (hidden)") + ":\n";
  for (int y = 1; y <= kScreenRows; ++y) {
    std::string row;
    for (int x = 1; x <= kScreenCols; ++x) {
      // Each cell is a character byte and an attribute byte: column 3 of row 2 is at (80 + 2) * 2
      // = 164.
      row += static_cast<char>(cells[((y - 1) * kScreenCols + (x - 1)) * 2]);
    }
    std::string text = Cp437ToUtf8(row);
    while (!text.empty() && text.back() == ' ') text.pop_back();
    out += (y < 10 ? " " : "") + std::to_string(y) + "|" + text + "\n";
  }
  return out;
}

}  // namespace platform
