// Hostile screen content on the real terminal backend. Listing names, area
// names, paths and FILE_ID.DIZ lines come from strangers' uploads and may
// carry escape sequences and control bytes; the program shows them the way
// its passes do, and every byte the backend writes to a pseudo-terminal is
// captured and parsed as a terminal would parse it (terminal_output.h).
// Every escape sequence in it must be one the backend itself sends
// (cursor, colours, modes, character sets), no C0 or C1 control of the
// content may get through, and the injected sequences must show up only as
// their glyphs: in UTF-8, or in a Latin-1 or plain ASCII locale as the
// locale's characters.
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <clocale>
#include <csignal>
#include <cstdlib>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/console/console.h"
#include "platform/console/cp437.h"
#include "platform/console/terminal_session.h"
#include "platform/console/narrow_glyphs.h"
#include "private_setups.h"
#include "pty_child.h"
#include "terminal_output.h"

namespace {

using namespace platform;
using namespace std::string_literals;
using terminal_tests::Charset;

// The program on the slave side of a pseudo-terminal, 80 x 25.
class Pty : public terminal_tests::PtyChild {
 public:
  Pty(const char* term, const std::function<int()>& program, const std::vector<std::string>& environment)
      : PtyChild(term, 80, 25, program, environment) {}
};

// Content an uploader controls, each with what must never reach the
// terminal as bytes. None holds a blank or a repeated character, so the
// terminal library draws each as one run of glyphs.
struct Hostile {
  std::string content;    // CP437 bytes as the program holds them
  std::string forbidden;  // these bytes must not appear in the output
};

const std::vector<Hostile>& HostileTexts() {
  static const std::vector<Hostile> texts = {
      {"\x1b]0;pwned\x07", "\x1b]0;pwned"},          // window title
      {"\x1b]52;c;cHduZWQ=\x07", "\x1b]52"},         // clipboard write
      {"\x1b[2JWIPED", "\x1b[2JWIPED"},              // clear the screen
      {"\x1b[31;1;4;5mRED", "\x1b[31;1;4;5m"},       // colours of our own
      {"\x1b[6n", "\x1b[6n"},                        // a report typed back as keys
      {"\x1b[cDA", "\x1b[cDA"},                      // device attributes request
      {"\x1b" "cRIS", "\x1b" "cRIS"},                // full reset
      {"\x1bP+q544e\x1b\\", "\x1bP"},                // device control string
      {"\x9b" "31mC1RED", "\xc2\x9b"},               // C1 CSI, raw and as UTF-8
      {"\x9d" "0;c1title\x07", "\xc2\x9d"},          // C1 OSC
      {"\x90" "DCS\x9c", "\xc2\x90"},                // C1 DCS and ST
      {"\x0e\x0fSOSI\x7f", "\x0e\x0f"},              // shift out/in, DEL
      {"\x1b(0lqk\x1b(B", "\x1b(0lqk"},              // line-drawing set
      {"\x1b[?1049l\x1b[?25l", "\x1b[?1049l\x1b[?25l"},  // leave the screen, hide the cursor
  };
  return texts;
}

// Puts text into the cell buffer as it stands, control bytes included, the
// way a pop-up's saved screen comes back.
void PutCells(int x, int y, std::string_view text, uint8_t attr) {
  uint8_t* cells = VideoMemory();
  for (size_t k = 0; k < text.size() && x + static_cast<int>(k) <= kScreenCols; ++k) {
    uint8_t* cell = cells + ((y - 1) * kScreenCols + (x - 1 + static_cast<int>(k))) * 2;
    cell[0] = static_cast<uint8_t>(text[k]);
    cell[1] = attr;
  }
}

// The first screen: the content where the passes put it, written through
// the console as they write it (the console itself takes CR, LF, BS and
// BEL as its own controls), and every byte value straight in the cells.
void FirstScreen() {
  const auto& texts = HostileTexts();
  SetTextAttr(0x1F);
  ClrScr();
  // The area list of the picker: number and area name.
  for (size_t k = 0; k < 6; ++k) {
    GotoXY(1, static_cast<int>(k) + 1);
    Write(" " + std::to_string(k + 1) + "  " + texts[k].content);
  }
  SetTextAttr(0x07);
  // The verify pass on row 11 and the paths of the messages.
  GotoXY(1, 11);
  Write("Checking " + texts[6].content + " ...");
  GotoXY(1, 12);
  Write(texts[7].content + " not found! Purge from list? [y/n] ");
  GotoXY(1, 13);
  Write("C:\\FILES\\" + texts[8].content + "\\");
  // FILE_ID.DIZ lines as they stand in a listing entry.
  for (size_t k = 9; k < texts.size(); ++k) {
    GotoXY(34, static_cast<int>(k) + 5);
    Write(texts[k].content);
  }
  for (int b = 0; b < 256; ++b) {
    PutCells(1 + b % 64, 21 + b / 64, std::string(1, static_cast<char>(b)), static_cast<uint8_t>(0x70 + b % 7));
  }
  SetTextAttr(0x07);
  GotoXY(1, 25);
  Write("READY");
}

// The second screen puts every text once more, raw and in other colours,
// beside the first ones, so the terminal library sends changes over the
// first screen, not a fresh one.
void SecondScreen() {
  const auto& texts = HostileTexts();
  for (size_t k = 0; k < texts.size(); ++k) {
    PutCells(60, static_cast<int>(k) + 1, texts[k].content, static_cast<uint8_t>(0x4E - k));
  }
  SetTextAttr(0x07);
  GotoXY(1, 25);
  Write("STEP2");
}

int HostileProgram() {
  FirstScreen();
  if (ReadKey() != 'a') return 3;
  SecondScreen();
  if (ReadKey() != 'b') return 4;  // the resize comes before this key
  SetTextAttr(0x07);
  GotoXY(1, 24);  // the closing screen prints rows 1 to 23 after the end
  return 0;
}

// A terminal type in a locale.
struct TerminalSetup {
  const char* term;
  Charset charset;
};

// The content as the terminal shows it, in UTF-8.
std::string Shown(const std::string& content, Charset charset) {
  if (charset == Charset::Utf8) return Cp437ToUtf8(content);
  // The glyphs of the child's locale, taken here in the same locale.
  if (charset == Charset::Latin1) {
    setenv("LOCPATH", terminal_tests::Latin1LocaleDir().c_str(), 1);
    std::setlocale(LC_CTYPE, terminal_tests::kLatin1Locale);
  }
  const NarrowGlyphs glyphs = NarrowGlyphsOfLocale();
  std::setlocale(LC_CTYPE, "C");
  std::string shown;
  for (char c : content) {
    const NarrowGlyph& glyph = glyphs[static_cast<uint8_t>(c)];
    if (glyph.line_drawing != 0) {
      shown += terminal_tests::LineDrawingGlyph(glyph.line_drawing);
    } else {
      AppendUtf8(shown, static_cast<char32_t>(glyph.character));
    }
  }
  return shown;
}

TEST(TerminalSafety, HostileContentReachesTheTerminalOnlyAsGlyphs) {
  ASSERT_NE(terminal_tests::Latin1LocaleDir(), "") << "localedef could not make a Latin-1 locale";
  // Sixteen colours, eight, eight on the console, and none; in UTF-8, and
  // where the locale is not: frames in the line-drawing set, switched by
  // escape sequences (xterm) or by SO and SI (linux, vt100, tmux).
  const TerminalSetup setups[] = {
      {"xterm-256color", Charset::Utf8}, {"xterm", Charset::Utf8},          {"linux", Charset::Utf8},
      {"vt100", Charset::Utf8},          {"tmux-256color", Charset::Utf8},  {"xterm-256color", Charset::Ascii},
      {"linux", Charset::Latin1},        {"vt100", Charset::Ascii},         {"tmux-256color", Charset::Latin1},
      {"xterm", Charset::Latin1},
  };
  for (const TerminalSetup& setup : setups) {
    SCOPED_TRACE(std::string(setup.term) + " in " + terminal_tests::CharsetName(setup.charset));
    Pty pty(setup.term, HostileProgram, terminal_tests::LocaleEnvironment(setup.charset));
    ASSERT_TRUE(pty.started());
    ASSERT_TRUE(pty.ReadUntil("READY")) << pty.output();
    pty.Send("a");
    ASSERT_TRUE(pty.ReadUntil("STEP2")) << pty.output();
    // A resize redraws the whole screen from the cells.
    pty.Resize(100, 30);
    pty.Send("b");
    ASSERT_EQ(pty.Finish(), 0);

    const std::string& out = pty.output();
    std::string text;
    EXPECT_EQ(terminal_tests::FindForeignControl(out, text, setup.charset), "");
    for (const Hostile& h : HostileTexts()) {
      EXPECT_EQ(out.find(h.forbidden), std::string::npos) << "injected " << Cp437ToUtf8(h.content);
      // Each text was drawn, as its glyphs, once at least on each screen
      // and again on the closing screen.
      std::string shown;
      for (char c : h.content) {
        if (c != '\x07' && c != '\x08' && c != '\x0a' && c != '\x0d') shown += c;
      }
      EXPECT_NE(text.find(Shown(shown, setup.charset)), std::string::npos) << "not drawn: " << Cp437ToUtf8(shown);
    }
    // Every byte value, frame pieces included, as its glyph (the blanks at
    // the ends of the rows left out: the terminal library may erase them).
    for (int row = 0; row < 4; ++row) {
      std::string bytes;
      for (int b = row * 64 + 1; b < row * 64 + 63; ++b) bytes += static_cast<char>(b);
      EXPECT_NE(text.find(Shown(bytes, setup.charset)), std::string::npos) << "row " << 21 + row;
    }
  }
}

}  // namespace
