#pragma once
// The console of a run without a screen: nothing is ever shown and no key
// ever comes. A pass that waits for a key has come to a message for the
// operator; with no operator there, the wait ends the pass with that
// message instead of hanging.
#include <optional>
#include <string>

#include "platform/console/console_backend.h"

namespace shell::cli {

// Thrown by the key wait; text is the message the pass put on the screen.
struct OperatorMessage {
  std::string text;
};

class QuietConsole : public platform::ConsoleBackend {
 public:
  void Present(const uint8_t* cells, const platform::CursorState& cursor) override;
  std::optional<platform::KeyEvent> NextKey(bool wait) override;
  void Bell() override;
  void Sleep(unsigned milliseconds) override;

  // Forgets the message rung so far (a new area begins).
  void Forget() { rung_.clear(); }

 private:
  int cursor_row_ = 1;
  std::string rung_;  // the row the last bell rang on, as a message
};

// The message a screen row holds: its text without frame characters, the
// key-wait prompts and surrounding blanks (CP437 bytes).
std::string MessageOfRow(int row);

}  // namespace shell::cli
