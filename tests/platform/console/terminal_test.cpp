// The terminal backend and session, run for real on a pseudo-terminal.
#include <fcntl.h>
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

#include "platform/console/console.h"
#include "platform/console/cp437.h"
#include "platform/halt.h"
#include "platform/console/terminal_console.h"
#include "platform/console/terminal_session.h"
#include "private_setups.h"
#include "pty_child.h"
#include "terminal_output.h"

namespace {

using namespace platform;

using terminal_tests::Charset;
using terminal_tests::PtyChild;

// Length of a well-formed escape sequence at i, 0 if there is none: CSI,
// OSC, character-set designations and two-byte escapes.
size_t EscapeLength(std::string_view s, size_t i) {
  if (i + 1 >= s.size()) return 0;
  const auto at = [&](size_t k) { return static_cast<uint8_t>(s[k]); };
  const uint8_t kind = at(i + 1);
  if (kind == '[') {
    size_t k = i + 2;
    while (k < s.size() && at(k) >= 0x30 && at(k) <= 0x3F) ++k;
    while (k < s.size() && at(k) >= 0x20 && at(k) <= 0x2F) ++k;
    if (k < s.size() && at(k) >= 0x40 && at(k) <= 0x7E) return k + 1 - i;
    return 0;
  }
  if (kind == ']') {
    for (size_t k = i + 2; k < s.size(); ++k) {
      if (at(k) == 0x07) return k + 1 - i;
      if (at(k) == 0x1B && k + 1 < s.size() && s[k + 1] == '\\') return k + 2 - i;
    }
    return 0;
  }
  if (kind == '(' || kind == ')') return i + 2 < s.size() && at(i + 2) >= 0x30 && at(i + 2) <= 0x7E ? 3 : 0;
  return kind >= 0x30 && kind <= 0x7E ? 2 : 0;
}

// Empty when the output holds nothing that a terminal would take as a
// control except well-formed escape sequences, CR, LF, BS and TAB, and is
// valid UTF-8 without C1 characters; else what was found where.
std::string FindUnsafeByte(std::string_view s) {
  size_t i = 0;
  while (i < s.size()) {
    const auto b = static_cast<uint8_t>(s[i]);
    const std::string where = " at offset " + std::to_string(i);
    if (b == 0x1B) {
      const size_t n = EscapeLength(s, i);
      if (n == 0) return "bare ESC" + where;
      i += n;
    } else if (b < 0x20) {
      if (b != '\r' && b != '\n' && b != '\b' && b != '\t') return "C0 byte " + std::to_string(b) + where;
      ++i;
    } else if (b == 0x7F) {
      return "DEL" + where;
    } else if (b < 0x80) {
      ++i;
    } else {
      const size_t len = (b & 0xE0) == 0xC0 ? 2 : (b & 0xF0) == 0xE0 ? 3 : (b & 0xF8) == 0xF0 ? 4 : 0;
      if (len == 0 || i + len > s.size()) return "raw 8-bit byte " + std::to_string(b) + where;
      char32_t cp = b & (0x7F >> len);
      for (size_t k = 1; k < len; ++k) {
        const auto c = static_cast<uint8_t>(s[i + k]);
        if ((c & 0xC0) != 0x80) return "broken UTF-8" + where;
        cp = (cp << 6) | (c & 0x3F);
      }
      if (cp >= 0x80 && cp <= 0x9F) return "C1 character" + where;
      i += len;
    }
  }
  return "";
}

size_t Count(std::string_view haystack, std::string_view needle) {
  size_t n = 0;
  for (size_t at = haystack.find(needle); at != std::string::npos; at = haystack.find(needle, at + 1)) ++n;
  return n;
}

std::string Glyph(uint8_t byte) { return Cp437ToUtf8(std::string(1, static_cast<char>(byte))); }

// Every byte value in every row; neighbours always differ, so the terminal
// library has no runs to shorten.
void FillWithEveryByte(uint8_t* cells) {
  for (int i = 0; i < kScreenCols * kScreenRows; ++i) {
    cells[2 * i] = static_cast<uint8_t>(i);
    cells[2 * i + 1] = static_cast<uint8_t>(i * 37);
  }
}

int ExpectKeys() {
  struct Want {
    char first;
    char second;  // for extended keys
  };
  const Want wants[] = {
      {0, static_cast<char>(scan::Up)}, {0x03, 0},  {0, static_cast<char>(scan::F1)},
      {0, static_cast<char>(scan::Del)}, {'\x82', 0}, {kBackspace, 0},
      {kEnter, 0},                       {kEsc, 0},
  };
  int n = 0;
  for (const Want& want : wants) {
    ++n;
    if (ReadKey() != want.first) return 10 + n;
    if (want.first == 0 && ReadKey() != want.second) return 30 + n;
  }
  return 0;
}

TEST(TerminalSession, ScreenContentNeverReachesTheTerminalAsControls) {
  PtyChild child("xterm-256color", 80, 25, [] {
    FillWithEveryByte(VideoMemory());
    SetTextAttr(0x07);
    GotoXY(1, 25);
    Write("READY");  // one attribute: comes out in one piece
    GotoXY(1, 24);
    return ExpectKeys();
  });
  ASSERT_TRUE(child.started());
  ASSERT_TRUE(child.ReadUntil("READY")) << child.output();
  // Up, Ctrl-C, F1, Del, é in UTF-8, the Backspace key, Enter, and Esc
  // alone at the end.
  child.Send("\x1bOA\x03\x1bOP\x1b[3~\xC3\xA9\x7F\r\x1b");
  EXPECT_EQ(child.Finish(), 0) << "a key was decoded wrongly (code 1x: key x, 3x: its scan code)";

  const std::string& out = child.output();
  EXPECT_EQ(FindUnsafeByte(out), "");
  // Each dangerous byte came out as its glyph in every cell that holds it:
  // once while running, once more in rows 1..23 printed after the end.
  uint8_t cells[kScreenBytes];
  FillWithEveryByte(cells);
  for (uint8_t byte : {0x07, 0x08, 0x0A, 0x0D, 0x1B, 0x7F, 0x9B, 0x90, 0x9D, 0x84}) {
    size_t cells_with_it = 0;
    for (int i = 0; i < kScreenCols * kScreenRows; ++i) {
      const bool shown = i < 24 * kScreenCols || i >= 24 * kScreenCols + 5;  // READY covers five
      const bool printed_after = i < 23 * kScreenCols;
      if (cells[2 * i] == byte) cells_with_it += (shown ? 1 : 0) + (printed_after ? 1 : 0);
    }
    EXPECT_GE(Count(out, Glyph(byte)), cells_with_it) << "byte " << int(byte);
  }
  // After ncurses has ended: rows 1..23 once more on the normal screen, in
  // our own colour sequences (the terminal driver adds the CRs).
  const size_t normal_screen = out.rfind("\x1b[?1049l");
  ASSERT_NE(normal_screen, std::string::npos);
  std::string closing;
  for (char c : ScreenAsText(cells, 1, 24, ColourDepth::Sixteen)) closing += c == '\n' ? "\r\n" : std::string(1, c);
  EXPECT_NE(out.find(closing, normal_screen), std::string::npos) << out.substr(normal_screen, 600);
}

TEST(TerminalSession, WaitsForAnEightyByTwentyFiveTerminal) {
  PtyChild child("xterm-256color", 70, 20, [] {
    Write("ready");
    return ReadKey() == 'k' ? 0 : 1;
  });
  ASSERT_TRUE(child.started());
  ASSERT_TRUE(child.ReadUntil("Please enlarge the terminal to at least 80 x 25 (now 70 x 20)")) << child.output();
  const size_t before = child.output().size();
  child.Resize(100, 30);
  ASSERT_TRUE(child.ReadUntil("ready", before)) << child.output();
  child.Send("k");
  EXPECT_EQ(child.Finish(), 0);
  EXPECT_EQ(FindUnsafeByte(child.output()), "");
}

void PaintGoodbye() {
  GotoXY(1, 1);
  Write("exit handler ran");
  GotoXY(1, 2);
}

TEST(TerminalSession, TerminateEndsTheRunThroughTheExitHandler) {
  PtyChild child("xterm", 80, 25, [] {
    SetExitHandler(PaintGoodbye);
    Write("waiting");
    ReadKey();
    return 5;
  });
  ASSERT_TRUE(child.started());
  ASSERT_TRUE(child.ReadUntil("waiting")) << child.output();
  kill(child.pid(), SIGTERM);
  EXPECT_EQ(child.Finish(), 128 + SIGTERM);
  const std::string& out = child.output();
  const size_t normal_screen = out.rfind("\x1b[?1049l");
  ASSERT_NE(normal_screen, std::string::npos) << "the normal screen is back";
  EXPECT_NE(out.find("exit handler ran", normal_screen), std::string::npos) << out;
  EXPECT_EQ(FindUnsafeByte(out), "");
}

TEST(TerminalSession, ASecondStopSignalEndsABusyRunAtOnce) {
  PtyChild child("xterm-256color", 80, 25, [] {
    Write("busy");
    Present();
    for (volatile bool forever = true; forever;) {
    }
    return 0;
  });
  ASSERT_TRUE(child.started());
  ASSERT_TRUE(child.ReadUntil("busy")) << child.output();
  // Two different signals, so that neither can merge into the other.
  kill(child.pid(), SIGHUP);
  kill(child.pid(), SIGTERM);
  const int code = child.Finish();
  EXPECT_TRUE(code == 128 + SIGHUP || code == 128 + SIGTERM) << code;
  EXPECT_NE(child.output().find("\x1b[?1049l", child.output().find("busy")), std::string::npos)
      << "the normal screen is back";
}

TEST(TerminalSession, InterruptDoesNotEndTheRun) {
  PtyChild child("xterm", 80, 25, [] {
    Write("waiting");
    return ReadKey() == 'q' ? 0 : 1;
  });
  ASSERT_TRUE(child.started());
  ASSERT_TRUE(child.ReadUntil("waiting")) << child.output();
  kill(child.pid(), SIGINT);
  kill(child.pid(), SIGQUIT);
  child.Send("q");
  EXPECT_EQ(child.Finish(), 0);
}

TEST(TerminalSession, RuntimeErrorIsReportedBelowTheClosingScreen) {
  PtyChild child("xterm-mono", 80, 25, [] {
    SetTextAttr(0x71);
    Write("bar");
    GotoXY(1, 3);
    RunError(101);
    return 0;
  });
  ASSERT_TRUE(child.started());
  EXPECT_EQ(child.Finish(), 101);
  const std::string& out = child.output();
  // This terminal has no separate screen: find our own rendering.
  const size_t closing = out.find("\x1b[0;7mbar");
  ASSERT_NE(closing, std::string::npos) << "monochrome: reverse video\n" << out;
  EXPECT_NE(out.find("\r\nRuntime error 101\r\n", closing), std::string::npos) << out;
  EXPECT_EQ(FindUnsafeByte(out), "");
}

TEST(TerminalSession, RefusesWithoutATerminal) {
  int err[2];
  ASSERT_EQ(pipe(err), 0);
  const pid_t pid = fork();
  if (pid == 0) {
    const int null = open("/dev/null", O_RDWR);
    dup2(null, STDIN_FILENO);
    dup2(null, STDOUT_FILENO);
    dup2(err[1], STDERR_FILENO);
    _exit(RunOnTerminal([] { return 99; }));
  }
  close(err[1]);
  std::string message;
  char buffer[512];
  for (ssize_t n; (n = read(err[0], buffer, sizeof buffer)) > 0;) message.append(buffer, static_cast<size_t>(n));
  close(err[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1);
  EXPECT_EQ(Count(message, "\n"), 1u) << message;
  EXPECT_NE(message.find("must be a terminal"), std::string::npos) << message;
}

TEST(TerminalSession, RefusesATerminalThatCannotShowTheScreenBeforeTakingIt) {
  const std::string own_types = terminal_tests::OwnTerminfoDir();
  ASSERT_NE(own_types, "") << "tic could not compile the test's terminal types";
  struct Case {
    const char* term;  // nullptr: TERM unset
    bool own_type;     // from the test's own terminal descriptions
    const char* told;
  };
  const Case cases[] = {
      {nullptr, false, "(TERM=): TERM is not set;"},
      {"no-such-terminal", false, "(TERM=no-such-terminal): this terminal type is not known here;"},
      {"dumb", false, "(TERM=dumb): it cannot move the cursor or clear the screen;"},
      {"rz-no-cup", true, "(TERM=rz-no-cup): it cannot move the cursor or clear the screen;"},
      {"rz-no-clear", true, "(TERM=rz-no-clear): it cannot move the cursor or clear the screen;"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.term != nullptr ? c.term : "unset");
    std::vector<std::string> environment;
    if (c.term == nullptr) environment.push_back("TERM");
    // TERMINFO alone is searched, so the other cases keep the system's.
    if (c.own_type) environment.push_back("TERMINFO=" + own_types);
    PtyChild child(c.term != nullptr ? c.term : "", 80, 25, [] { return 99; }, environment);
    ASSERT_TRUE(child.started());
    EXPECT_EQ(child.Finish(), 1);
    // One line and nothing else: no byte of a screen was sent.
    const std::string& out = child.output();
    EXPECT_EQ(out.rfind("rozodedu: cannot use this terminal ", 0), 0u) << out;
    EXPECT_NE(out.find(c.told), std::string::npos) << out;
    EXPECT_EQ(Count(out, "\n"), 1u) << out;
    EXPECT_EQ(out.find('\x1b'), std::string::npos) << out;
  }
}

// Frames, accented letters and symbols of code page 437 where the locale
// is not UTF-8: the frames from the terminal's line-drawing set (double
// lines as single ones), the letters as the locale has them, the rest as
// the nearest ASCII; on the closing screen the frames are ASCII.
TEST(TerminalSession, NarrowLocalesDrawFramesFromTheLineDrawingSet) {
  ASSERT_NE(terminal_tests::Latin1LocaleDir(), "") << "localedef could not make a Latin-1 locale";
  struct Case {
    const char* term;
    Charset charset;
    const char* letters;  // é ü £ as shown
    const char* typed;    // a key as the terminal sends it
    char key;             // as the program reads it
  };
  const Case cases[] = {
      // Line drawing through ESC ( 0, then through SO and SI; é typed in
      // Latin-1 is read as its code page 437 byte.
      {"xterm-256color", Charset::Latin1, "éü£", "\xE9", '\x82'},
      {"vt100", Charset::Latin1, "éü£", "\xE9", '\x82'},
      {"xterm-256color", Charset::Ascii, "euL", "q", 'q'},
      {"linux", Charset::Ascii, "euL", "q", 'q'},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.term) + " in " + terminal_tests::CharsetName(c.charset));
    PtyChild child(c.term, 80, 25, [key = c.key] {
      SetTextAttr(0x1F);
      GotoXY(1, 1);
      Write("\xC9\xCD\xCD\xD1\xBB");
      GotoXY(1, 2);
      Write("\xBA\x82\x81\x9C\xB3");
      GotoXY(1, 3);
      Write("\xC8\xCD\xCD\xCF\xBC");
      GotoXY(1, 4);
      Write("\x01\x1A\xE3\xF8");  // ☺→π°
      SetTextAttr(0x07);
      GotoXY(1, 25);
      Write("READY");
      GotoXY(1, 5);
      return ReadKey() == key ? 0 : 1;
    }, terminal_tests::LocaleEnvironment(c.charset));
    ASSERT_TRUE(child.started());
    ASSERT_TRUE(child.ReadUntil("READY")) << child.output();
    child.Send(c.typed);
    EXPECT_EQ(child.Finish(), 0) << "the key was read wrongly";

    const std::string& out = child.output();
    std::string text;
    EXPECT_EQ(terminal_tests::FindForeignControl(out, text, c.charset), "");
    const size_t closing = text.find("+==+");
    EXPECT_NE(text.find("┌──┬┐"), std::string::npos) << text;
    EXPECT_NE(text.find("│" + std::string(c.letters) + "│"), std::string::npos) << text;
    EXPECT_NE(text.find("└──┴┘"), std::string::npos) << text;
    EXPECT_NE(text.find("o>p"), std::string::npos) << text;
    // The closing screen: the same rows as text of the locale.
    ASSERT_NE(closing, std::string::npos) << text;
    EXPECT_NE(text.find("|" + std::string(c.letters) + "|", closing), std::string::npos) << text;
    EXPECT_NE(text.find("+==++", closing), std::string::npos) << text;
  }
}

TEST(TerminalSession, TheLocaleOfTheEnvironmentDecidesHowGlyphsGoOut) {
  struct Case {
    const char* why;
    std::vector<std::string> environment;
    bool utf8;
  };
  const Case cases[] = {
      {"a UTF-8 locale", {"LANG=C.UTF-8"}, true},
      {"a UTF-8 locale not installed here still means a UTF-8 terminal", {"LANG=xx_YY.UTF-8"}, true},
      {"LC_ALL before LANG", {"LANG=C.UTF-8", "LC_ALL=C"}, false},
      {"no locale at all", {"LANG"}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    PtyChild child("xterm-256color", 80, 25, [] {
      Write("\xC9\xCD\xBB READY");
      GotoXY(1, 2);
      return ReadKey() == 'q' ? 0 : 1;
    }, c.environment);
    ASSERT_TRUE(child.started());
    ASSERT_TRUE(child.ReadUntil("READY")) << child.output();
    child.Send("q");
    EXPECT_EQ(child.Finish(), 0);
    std::string text;
    EXPECT_EQ(terminal_tests::FindForeignControl(child.output(), text, c.utf8 ? Charset::Utf8 : Charset::Ascii), "");
    // On the screen, then on the closing screen.
    const std::string live = c.utf8 ? "╔═╗ READY" : "┌─┐ READY";
    const std::string closing = c.utf8 ? "╔═╗ READY" : "+=+ READY";
    const size_t drawn = text.find(live);
    ASSERT_NE(drawn, std::string::npos) << text;
    EXPECT_NE(text.find(closing, drawn + live.size()), std::string::npos) << text;
  }
}

TEST(ScreenText, ColoursForEachDepth) {
  struct Case {
    uint8_t attr;
    ColourDepth depth;
    const char* sgr;
  };
  const Case cases[] = {
      {0x07, ColourDepth::Sixteen, "\x1b[0;37;40m"},    {0x1F, ColourDepth::Sixteen, "\x1b[0;97;44m"},
      {0x71, ColourDepth::Sixteen, "\x1b[0;34;47m"},    {0x4E, ColourDepth::Sixteen, "\x1b[0;93;41m"},
      {0x1F, ColourDepth::Eight, "\x1b[0;1;37;44m"},    {0x63, ColourDepth::Eight, "\x1b[0;36;43m"},
      {0x07, ColourDepth::Monochrome, "\x1b[0m"},       {0x0F, ColourDepth::Monochrome, "\x1b[0;1m"},
      {0x70, ColourDepth::Monochrome, "\x1b[0;7m"},     {0x71, ColourDepth::Monochrome, "\x1b[0;7m"},
      {0x1F, ColourDepth::Monochrome, "\x1b[0;1m"},     {0x30, ColourDepth::Monochrome, "\x1b[0;7m"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SgrForAttribute(c.attr, c.depth), c.sgr) << "attribute " << std::hex << int(c.attr);
  }
}

TEST(ScreenText, RowsUpToTheCursorAsGlyphs) {
  uint8_t cells[kScreenBytes];
  for (int i = 0; i < kScreenBytes; i += 2) {
    cells[i] = static_cast<uint8_t>(i / 2);
    cells[i + 1] = 0x07;
  }
  cells[1] = 0x1F;  // the first cell in white on blue
  const std::string two_rows = ScreenAsText(cells, 1, 3, ColourDepth::Sixteen);
  EXPECT_EQ(Count(two_rows, "\n"), 2u);
  EXPECT_EQ(two_rows.rfind("\x1b[0;97;44m ", 0), 0u) << "00h is blank";
  EXPECT_EQ(FindUnsafeByte(two_rows), "");
  EXPECT_NE(two_rows.find(Glyph(0x1B)), std::string::npos);

  const std::string part = ScreenAsText(cells, 4, 2, ColourDepth::Sixteen);
  EXPECT_EQ(Count(part, "\n"), 2u);
  EXPECT_NE(part.find(Glyph(0x50) + Glyph(0x51) + Glyph(0x52) + "\x1b[0m\n"), std::string::npos) << part;
  EXPECT_EQ(part.find(Glyph(0x53)), std::string::npos);

  EXPECT_EQ(ScreenAsText(cells, 1, 1, ColourDepth::Sixteen), "");
  EXPECT_EQ(Count(ScreenAsText(cells, 80, 25, ColourDepth::Eight), "\n"), 25u);
}

TEST(ScreenText, TooSmallMessageNamesTheSize) {
  EXPECT_EQ(TooSmallMessage(60, 20), "Please enlarge the terminal to at least 80 x 25 (now 60 x 20)");
}

}  // namespace
