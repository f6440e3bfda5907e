// Hostile screen content on the real terminal backend. Listing names, area
// names, paths and FILE_ID.DIZ lines come from strangers' uploads and may
// carry escape sequences and control bytes; the program shows them the way
// its passes do, and every byte the backend writes to a pseudo-terminal is
// captured and parsed as a terminal would parse it. Every escape sequence
// in it must be one the backend itself sends (cursor, colours, modes), no
// C0 or C1 control of the content may get through, and the injected
// sequences must show up only as their CP437 glyphs.
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/console/console.h"
#include "platform/console/cp437.h"
#include "platform/console/terminal_session.h"
#include "pty_child.h"

namespace {

using namespace platform;
using namespace std::string_literals;

// The program on the slave side of a pseudo-terminal, 80 x 25.
class Pty : public terminal_tests::PtyChild {
 public:
  Pty(const char* term, const std::function<int()>& program) : PtyChild(term, 80, 25, program) {}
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
      {"\x0e\x0fSOSI\x7f", "\x0e"},                  // shift out/in, DEL
      {"\x1b(0lqk\x1b(B", "\x1b(0lqk"},              // line-drawing set
      {"\x1b[?1049l\x1b[?25l", "\x1b[?1049l\x1b[?25l"},  // leave the screen, hide the cursor
  };
  return texts;
}

// Whether the bytes at i start an escape sequence the backend sends, and
// how long it is; 0 when it is none of them. CSI with numeric parameters
// for cursor, erase, colour and modes (never a request the terminal would
// answer), character-set selection, cursor save and restore, keypad modes,
// reverse index; the title stack push and pop of the alternate screen.
size_t OwnSequenceLength(std::string_view s, size_t i, std::string& why) {
  const auto at = [&](size_t k) { return k < s.size() ? static_cast<uint8_t>(s[k]) : 0; };
  const uint8_t kind = at(i + 1);
  if (kind == '[') {
    size_t k = i + 2;
    while (k < s.size() && ((at(k) >= '0' && at(k) <= '9') || at(k) == ';' || at(k) == '?')) ++k;
    const uint8_t final_byte = at(k);
    const std::string_view params = s.substr(i + 2, k - i - 2);
    if (!((final_byte >= 'A' && final_byte <= 'Z') || (final_byte >= 'a' && final_byte <= 'z') ||
          final_byte == '@' || final_byte == '`')) {
      why = "a CSI sequence that does not end in a command letter";
      return 0;
    }
    // CSI c asks for the device attributes; the console's own cursor
    // shapes are CSI ? N c.
    const bool cursor_shape = final_byte == 'c' && !params.empty() && params[0] == '?';
    if (final_byte == 'n' || (final_byte == 'c' && !cursor_shape) || final_byte == 'x' || final_byte == 'q') {
      why = "a CSI request or setting the backend never sends";
      return 0;
    }
    if (final_byte == 't' && params != "22;0;0" && params != "23;0;0") {
      why = "a window operation other than the title push and pop";
      return 0;
    }
    return k + 1 - i;
  }
  if (kind == '(' || kind == ')') {
    if (at(i + 2) == 'B' || at(i + 2) == '0') return 3;
    why = "a character-set selection of an unknown set";
    return 0;
  }
  if (kind == '7' || kind == '8' || kind == '=' || kind == '>' || kind == 'M') return 2;
  why = kind == ']' ? "an OSC sequence" : kind == 'P' ? "a DCS sequence" : "an unknown escape";
  return 0;
}

// The output as a terminal parses it. Empty when it holds nothing but the
// backend's own escape sequences, CR, LF, BS, TAB, BEL (the console's bell),
// SI and well-formed UTF-8 without C1 characters; else what was found where.
// `text` gets the output with the escape sequences taken out.
std::string FindForeignControl(std::string_view s, std::string& text) {
  size_t i = 0;
  while (i < s.size()) {
    const auto b = static_cast<uint8_t>(s[i]);
    const std::string where = " at offset " + std::to_string(i) + ": " + std::string(s.substr(i, 24));
    if (b == 0x1B) {
      std::string why;
      const size_t n = OwnSequenceLength(s, i, why);
      if (n == 0) return why + where;
      i += n;
    } else if (b < 0x20 || b == 0x7F) {
      // SI (back to the standard character set) ends the attribute reset
      // of some terminals; SO, which leaves it, never comes from us.
      if (b != '\r' && b != '\n' && b != '\b' && b != '\t' && b != 0x07 && b != 0x0F) return "C0 byte " + std::to_string(b) + where;
      text += static_cast<char>(b);
      ++i;
    } else if (b < 0x80) {
      text += static_cast<char>(b);
      ++i;
    } else {
      const size_t len = (b & 0xE0) == 0xC0 ? 2 : (b & 0xF0) == 0xE0 ? 3 : (b & 0xF8) == 0xF0 ? 4 : 0;
      if (len == 0 || i + len > s.size()) return "a raw 8-bit byte " + std::to_string(b) + where;
      char32_t cp = b & (0x7F >> len);
      for (size_t k = 1; k < len; ++k) {
        const auto c = static_cast<uint8_t>(s[i + k]);
        if ((c & 0xC0) != 0x80) return "broken UTF-8" + where;
        cp = (cp << 6) | (c & 0x3F);
      }
      if (cp >= 0x80 && cp <= 0x9F) return "a C1 character" + where;
      text.append(s.substr(i, len));
      i += len;
    }
  }
  return "";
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

TEST(TerminalSafety, HostileContentReachesTheTerminalOnlyAsGlyphs) {
  // Sixteen colours, eight, eight on the console, and none.
  for (const char* term : {"xterm-256color", "xterm", "linux", "vt100", "tmux-256color"}) {
    SCOPED_TRACE(term);
    Pty pty(term, HostileProgram);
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
    EXPECT_EQ(FindForeignControl(out, text), "");
    for (const Hostile& h : HostileTexts()) {
      EXPECT_EQ(out.find(h.forbidden), std::string::npos) << "injected " << Cp437ToUtf8(h.content);
      // Each text was drawn, as its glyphs, once at least on each screen
      // and again on the closing screen.
      std::string shown;
      for (char c : h.content) {
        if (c != '\x07' && c != '\x08' && c != '\x0a' && c != '\x0d') shown += c;
      }
      EXPECT_NE(text.find(Cp437ToUtf8(shown)), std::string::npos) << "not drawn: " << Cp437ToUtf8(shown);
    }
  }
}

}  // namespace
