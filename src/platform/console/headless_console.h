#pragma once
// The console backend of the tests: keys come from a script given ahead,
// the screen is read back as text and attributes, pauses take no time.
#include <cstdint>
#include <deque>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/console/console_backend.h"

namespace platform {

// Thrown when the program waits for a key and the script has none left;
// what() holds the screen as it stood then.
class KeysExhausted : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class HeadlessConsole : public ConsoleBackend {
 public:
  explicit HeadlessConsole(bool monochrome = false) : monochrome_(monochrome) {}

  // Raw key bytes as ReadKey gives them: 0 followed by a byte is an
  // extended key with that scan code ("\0H" is Up). Scripted keys are
  // typed one at a time as the program waits for a key, so a key-waiting
  // test does not see them; typed-ahead keys are waiting already.
  void AddKeys(std::string_view raw);
  void AddTypeahead(std::string_view raw);
  size_t KeysLeft() const { return keys_.size() + typeahead_.size(); }
  void SetMonochrome(bool monochrome) { monochrome_ = monochrome; }

  void Present(const uint8_t* cells, const CursorState& cursor) override;
  std::optional<KeyEvent> NextKey(bool wait) override;
  void Bell() override { ++bells_; }
  void Sleep(unsigned milliseconds) override { slept_ += milliseconds; }
  bool Monochrome() const override { return monochrome_; }

  const CursorState& PresentedCursor() const { return cursor_; }
  unsigned Presents() const { return presents_; }
  unsigned Bells() const { return bells_; }
  unsigned SleptMilliseconds() const { return slept_; }

  // The screen (from VideoMemory()) as 25 numbered UTF-8 rows, trailing
  // blanks dropped, and the last presented cursor.
  std::string Dump() const;

 private:
  std::deque<uint8_t> keys_;
  std::deque<uint8_t> typeahead_;
  bool monochrome_ = false;
  CursorState cursor_;
  unsigned presents_ = 0;
  unsigned bells_ = 0;
  unsigned slept_ = 0;
};

// A screen dump of an 80 x 25 cell buffer with a cursor, as above.
std::string DumpScreen(const uint8_t* cells, const CursorState& cursor);

}  // namespace platform
