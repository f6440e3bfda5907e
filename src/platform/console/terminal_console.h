#pragma once
// The console backend of the program: the cell buffer drawn on a real
// terminal through ncursesw. Every cell goes out as the glyph of its byte,
// so screen content never reaches the terminal as a control sequence.
// ncurses must have been started (see terminal_session.h).
#include <csignal>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/console/console.h"
#include "platform/console/console_backend.h"
#include "platform/console/narrow_glyphs.h"

namespace platform {

// What the terminal can show of the 16 PC colours.
enum class ColourDepth {
  Monochrome,  // no colour: reverse video and bold stand in
  Eight,       // 8 colours: bright text as bold
  Sixteen,
};

// How the glyphs reach the terminal, by its locale.
enum class GlyphSet {
  Unicode,  // a UTF-8 locale: every glyph as itself
  Narrow,   // any other: see narrow_glyphs.h
};

// How a cell's attribute looks without colour: light or black-on-colour
// backgrounds in reverse video, bright text in bold.
struct MonoLook {
  bool reverse = false;
  bool bold = false;
};
MonoLook MonochromeLook(uint8_t attr);

// The SGR sequence ("\x1b[...m") that shows an attribute at a depth.
std::string SgrForAttribute(uint8_t attr, ColourDepth depth);

// The cell buffer as text with our own colour sequences, for the normal
// screen after ncurses has ended: the rows above the cursor, and the
// cursor's row up to the cursor when it is not at column 1; every row ends
// in an attribute reset and a newline. Content bytes appear only as glyphs:
// UTF-8, or for a narrow locale its own characters, frames in ASCII.
std::string ScreenAsText(const uint8_t* cells, int cursor_x, int cursor_y, ColourDepth depth,
                         GlyphSet glyphs = GlyphSet::Unicode);

// The message shown instead of the screen while the terminal is too small.
std::string TooSmallMessage(int columns, int rows);

class TerminalConsole : public ConsoleBackend {
 public:
  // stop_signal, when given, is polled while waiting: a nonzero value (a
  // signal number) ends the run through Halt(128 + signal). A narrow glyph
  // set is taken from the locale current now.
  explicit TerminalConsole(GlyphSet glyphs = GlyphSet::Unicode,
                           const volatile std::sig_atomic_t* stop_signal = nullptr);
  TerminalConsole(const TerminalConsole&) = delete;
  TerminalConsole& operator=(const TerminalConsole&) = delete;

  void Present(const uint8_t* cells, const CursorState& cursor) override;
  std::optional<KeyEvent> NextKey(bool wait) override;
  void Bell() override;
  void Sleep(unsigned milliseconds) override;
  bool Monochrome() const override { return depth_ == ColourDepth::Monochrome; }

  ColourDepth depth() const { return depth_; }

 private:
  bool TooSmall() const;
  void Redraw();
  void DrawCells();
  void DrawTooSmall();
  void CheckStop() const;

  const volatile std::sig_atomic_t* stop_signal_;
  GlyphSet glyph_set_;
  NarrowGlyphs narrow_glyphs_;
  ColourDepth depth_ = ColourDepth::Monochrome;
  uint8_t cells_[kScreenBytes] = {};
  CursorState cursor_;
  bool drawn_ = false;  // cells_ holds a presented screen
};

}  // namespace platform
