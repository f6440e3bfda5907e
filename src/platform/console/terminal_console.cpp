#include "platform/console/terminal_console.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cwchar>

#include "platform/console/cp437.h"
#include "platform/halt.h"

// Last: curses defines macros with common names.
#define NCURSES_WIDECHAR 1
#include <curses.h>

namespace platform {

namespace {

// PC colour order (blue, green, cyan, red, ...) against ANSI order (red,
// green, yellow, blue, ...).
constexpr int kAnsiOfPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};

int CursesColour(int pc) { return kAnsiOfPc[pc & 7] + ((pc & 8) != 0 ? 8 : 0); }

// Sixteen colours: one pair for every text colour on every background,
// none of them pair 0 (which is whatever the terminal's default is).
short SixteenPair(int fg, int bg) { return static_cast<short>(1 + bg * 16 + fg); }

// Eight colours leave only 63 pairs besides pair 0 on common terminals, so
// black on black, which shows nothing anyway, falls to the default pair.
short EightPair(int fg, int bg) { return static_cast<short>(bg * 8 + (fg & 7)); }

KeyEvent Plain(int ch) { return KeyEvent{static_cast<char>(ch), 0}; }
KeyEvent Extended(uint8_t code) { return KeyEvent{0, code}; }

std::optional<KeyEvent> DecodeKeyCode(wint_t code) {
  switch (code) {
    case KEY_UP: return Extended(scan::Up);
    case KEY_DOWN: return Extended(scan::Down);
    case KEY_LEFT: return Extended(scan::Left);
    case KEY_RIGHT: return Extended(scan::Right);
    case KEY_HOME:
    case KEY_A1: return Extended(scan::Home);
    case KEY_END:
    case KEY_C1: return Extended(scan::End);
    case KEY_PPAGE:
    case KEY_A3: return Extended(scan::PgUp);
    case KEY_NPAGE:
    case KEY_C3: return Extended(scan::PgDn);
    case KEY_IC: return Extended(scan::Ins);
    case KEY_DC: return Extended(scan::Del);
    case KEY_ENTER: return Plain(kEnter);
    case KEY_BACKSPACE: return Plain(kBackspace);
    default: break;
  }
  if (code >= static_cast<wint_t>(KEY_F(1)) && code <= static_cast<wint_t>(KEY_F(10))) {
    return Extended(static_cast<uint8_t>(scan::F1 + (code - KEY_F(1))));
  }
  return std::nullopt;  // keys the program has no use for
}

std::optional<KeyEvent> DecodeCharacter(wint_t ch) {
  if (ch == L'\r' || ch == L'\n') return Plain(kEnter);
  if (ch == 0x7F || ch == 0x08) return Plain(kBackspace);
  if (ch == 0) return std::nullopt;  // would read as the start of an extended key
  if (ch < 0x80) return Plain(static_cast<int>(ch));
  // A letter typed in UTF-8 that code page 437 has (ä, é, ß...).
  const auto byte = UnicodeToCp437(static_cast<char32_t>(ch));
  if (byte && *byte >= 0x80) return Plain(*byte);
  return std::nullopt;
}

bool InputHungUp() {
  pollfd input{STDIN_FILENO, POLLIN, 0};
  return poll(&input, 1, 0) > 0 && (input.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
}

}  // namespace

MonoLook MonochromeLook(uint8_t attr) {
  const int fg = attr & 0x07;
  const int bg = (attr >> 4) & 0x07;
  MonoLook look;
  look.reverse = bg == 7 || (bg != 0 && fg == 0);
  look.bold = (attr & 0x08) != 0;
  return look;
}

std::string SgrForAttribute(uint8_t attr, ColourDepth depth) {
  const int fg = attr & 0x0F;
  const int bg = (attr >> 4) & 0x07;
  std::string sgr = "\x1b[0";
  switch (depth) {
    case ColourDepth::Monochrome: {
      const MonoLook look = MonochromeLook(attr);
      if (look.reverse) sgr += ";7";
      if (look.bold) sgr += ";1";
      break;
    }
    case ColourDepth::Eight:
      if ((fg & 8) != 0) sgr += ";1";
      sgr += ";" + std::to_string(30 + kAnsiOfPc[fg & 7]);
      sgr += ";" + std::to_string(40 + kAnsiOfPc[bg]);
      break;
    case ColourDepth::Sixteen:
      sgr += ";" + std::to_string(((fg & 8) != 0 ? 90 : 30) + kAnsiOfPc[fg & 7]);
      sgr += ";" + std::to_string(40 + kAnsiOfPc[bg]);
      break;
  }
  return sgr + "m";
}

std::string ScreenAsText(const uint8_t* cells, int cursor_x, int cursor_y, ColourDepth depth, GlyphSet glyphs) {
  NarrowGlyphs narrow;
  if (glyphs == GlyphSet::Narrow) narrow = NarrowGlyphsOfLocale();
  if (cursor_y < 1) cursor_y = 1;
  if (cursor_y > kScreenRows) cursor_y = kScreenRows;
  std::string out;
  for (int y = 1; y <= cursor_y; ++y) {
    const int last_x = y < cursor_y ? kScreenCols : cursor_x - 1;
    if (last_x < 1) break;
    int shown_attr = -1;
    for (int x = 1; x <= last_x && x <= kScreenCols; ++x) {
      const uint8_t* cell = cells + ((y - 1) * kScreenCols + (x - 1)) * 2;
      if (cell[1] != shown_attr) {
        shown_attr = cell[1];
        out += SgrForAttribute(cell[1], depth);
      }
      if (glyphs == GlyphSet::Narrow) {
        out += narrow[cell[0]].bytes;
      } else {
        AppendUtf8(out, Cp437ToUnicode(cell[0]));
      }
    }
    // The terminal driver turns the newline into CR LF, which also ends a
    // wrap left pending by a row that filled the last column.
    out += "\x1b[0m\n";
  }
  return out;
}

std::string TooSmallMessage(int columns, int rows) {
  return "Please enlarge the terminal to at least 80 x 25 (now " + std::to_string(columns) + " x " +
         std::to_string(rows) + ")";
}

TerminalConsole::TerminalConsole(GlyphSet glyphs, const volatile std::sig_atomic_t* stop_signal)
    : stop_signal_(stop_signal), glyph_set_(glyphs) {
  if (glyph_set_ == GlyphSet::Narrow) narrow_glyphs_ = NarrowGlyphsOfLocale();
  for (int i = 0; i < kScreenBytes; i += 2) {
    cells_[i] = ' ';
    cells_[i + 1] = 0x07;
  }
  if (!has_colors() || start_color() == ERR) {
    depth_ = ColourDepth::Monochrome;
  } else if (COLORS >= 16 && COLOR_PAIRS > 128) {
    depth_ = ColourDepth::Sixteen;
    for (int bg = 0; bg < 8; ++bg) {
      for (int fg = 0; fg < 16; ++fg) {
        init_pair(SixteenPair(fg, bg), static_cast<short>(CursesColour(fg)), static_cast<short>(CursesColour(bg)));
      }
    }
  } else if (COLORS >= 8 && COLOR_PAIRS >= 64) {
    depth_ = ColourDepth::Eight;
    for (int bg = 0; bg < 8; ++bg) {
      for (int fg = 0; fg < 8; ++fg) {
        if (EightPair(fg, bg) != 0) {
          init_pair(EightPair(fg, bg), static_cast<short>(CursesColour(fg)), static_cast<short>(CursesColour(bg)));
        }
      }
    }
  } else {
    depth_ = ColourDepth::Monochrome;
  }
}

bool TerminalConsole::TooSmall() const { return COLS < kScreenCols || LINES < kScreenRows; }

void TerminalConsole::DrawCells() {
  for (int y = 0; y < kScreenRows; ++y) {
    for (int x = 0; x < kScreenCols; ++x) {
      const uint8_t* cell = cells_ + (y * kScreenCols + x) * 2;
      const uint8_t attr = cell[1];
      attr_t look = A_NORMAL;
      short pair = 0;
      switch (depth_) {
        case ColourDepth::Sixteen:
          pair = SixteenPair(attr & 0x0F, (attr >> 4) & 0x07);
          break;
        case ColourDepth::Eight:
          pair = EightPair(attr & 0x07, (attr >> 4) & 0x07);
          if ((attr & 0x08) != 0) look |= A_BOLD;
          break;
        case ColourDepth::Monochrome: {
          const MonoLook mono = MonochromeLook(attr);
          if (mono.reverse) look |= A_REVERSE;
          if (mono.bold) look |= A_BOLD;
          break;
        }
      }
      // Always the glyph, never the byte: no content byte can become a
      // terminal control.
      wchar_t glyph[2] = {static_cast<wchar_t>(Cp437ToUnicode(cell[0])), L'\0'};
      if (glyph_set_ == GlyphSet::Narrow) {
        const NarrowGlyph& narrow = narrow_glyphs_[cell[0]];
        if (narrow.line_drawing != 0) {
          // ncurses sends the terminal's own code for the piece, or an
          // ASCII stand-in where the terminal has none.
          glyph[0] = static_cast<wchar_t>(narrow.line_drawing);
          look |= A_ALTCHARSET;
        } else {
          glyph[0] = narrow.character;
        }
      }
      cchar_t cc;
      setcchar(&cc, glyph, look, pair, nullptr);
      // The bottom-right cell reports ERR (the cursor cannot advance) but
      // is drawn.
      mvwadd_wch(stdscr, y, x, &cc);
    }
  }
  wmove(stdscr, cursor_.y - 1, cursor_.x - 1);
  curs_set(cursor_.visible ? 1 : 0);
}

void TerminalConsole::DrawTooSmall() {
  werase(stdscr);
  curs_set(0);
  // Broken between words to fit however narrow the terminal is.
  const std::string message = TooSmallMessage(COLS, LINES);
  int row = 0;
  std::string line;
  size_t at = 0;
  while (at < message.size() && row < LINES) {
    const size_t space = message.find(' ', at);
    const std::string word = message.substr(at, space == std::string::npos ? std::string::npos : space - at);
    at = space == std::string::npos ? message.size() : space + 1;
    if (!line.empty() && static_cast<int>(line.size() + 1 + word.size()) > COLS) {
      mvwaddnstr(stdscr, row++, 0, line.c_str(), COLS);
      line.clear();
    }
    line += (line.empty() ? "" : " ") + word;
  }
  if (!line.empty() && row < LINES) mvwaddnstr(stdscr, row, 0, line.c_str(), COLS);
}

void TerminalConsole::Redraw() {
  werase(stdscr);
  clearok(stdscr, TRUE);  // the terminal's contents are unknown after a resize
  if (TooSmall()) {
    DrawTooSmall();
  } else if (drawn_) {
    DrawCells();
  }
  wrefresh(stdscr);
}

void TerminalConsole::Present(const uint8_t* cells, const CursorState& cursor) {
  std::copy(cells, cells + kScreenBytes, cells_);
  cursor_ = cursor;
  drawn_ = true;
  if (TooSmall()) {
    DrawTooSmall();
  } else {
    DrawCells();
  }
  wrefresh(stdscr);
}

void TerminalConsole::CheckStop() const {
  if (stop_signal_ != nullptr && *stop_signal_ != 0) Halt(128 + *stop_signal_);
}

std::optional<KeyEvent> TerminalConsole::NextKey(bool wait) {
  for (;;) {
    CheckStop();
    // A waiting read wakes up now and then to see whether a stop signal
    // came; the terminal's own Esc delay is set apart from this.
    wtimeout(stdscr, wait ? 100 : 0);
    wint_t ch = 0;
    const int result = wget_wch(stdscr, &ch);
    if (result == ERR) {
      if (!wait) return std::nullopt;
      if (InputHungUp()) Halt(128 + SIGHUP);
      continue;
    }
    if (result == KEY_CODE_YES && ch == static_cast<wint_t>(KEY_RESIZE)) {
      Redraw();
      continue;
    }
    // Keys typed while the screen cannot be seen are dropped.
    if (TooSmall()) continue;
    const auto key = result == KEY_CODE_YES ? DecodeKeyCode(ch) : DecodeCharacter(ch);
    if (key) return key;
  }
}

void TerminalConsole::Bell() { beep(); }

void TerminalConsole::Sleep(unsigned milliseconds) {
  wrefresh(stdscr);
  napms(static_cast<int>(milliseconds));
  CheckStop();
}

}  // namespace platform
