#pragma once
// A headless console for one test: installed on construction, with the
// console reset, removed on destruction. The program-wide state belongs to
// the ui layer, which this harness does not link: tests above platform
// call ui::ResetState() themselves. Keys
// are scripted ahead; running out of keys fails the test with a dump of the
// screen (platform::KeysExhausted is thrown).
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/console/headless_console.h"

namespace testing_support {

class HeadlessScreen {
 public:
  HeadlessScreen();
  ~HeadlessScreen();
  HeadlessScreen(const HeadlessScreen&) = delete;
  HeadlessScreen& operator=(const HeadlessScreen&) = delete;

  // Raw key bytes as ReadKey gives them: "\0H" (0 then scan 48h) is Up.
  // Scripted keys are typed one at a time as the program waits for a key;
  // typed-ahead keys are already waiting (a key-waiting test sees them).
  void Keys(std::string_view raw);
  void Typeahead(std::string_view raw);
  void Key(char c);
  void Extended(uint8_t scan);
  size_t KeysLeft() const;

  // Row y (1-based) as 80 CP437 bytes, and the same as UTF-8 with the
  // trailing blanks dropped, for readable expectations ("╔═══").
  std::string Row(int y) const;
  std::string Utf8Row(int y) const;
  // len cells from column x of row y, CP437 bytes.
  std::string Text(int x, int y, int len) const;
  uint8_t Attr(int x, int y) const;
  int CursorX() const;  // absolute screen column
  int CursorY() const;  // absolute screen row
  bool CursorVisible() const;
  unsigned Bells() const;
  unsigned SleptMilliseconds() const;
  std::string Dump() const;

  platform::HeadlessConsole& backend() { return backend_; }

 private:
  platform::HeadlessConsole backend_;
};

}  // namespace testing_support
