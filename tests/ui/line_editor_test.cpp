/*
 * Feeds scripted keys to ui::EditLine through a headless screen and compares the returned text
 * with the field on screen, the cursor, the bell count and the status line. The editor starts
 * wherever the cursor stands, so the fixture puts it at the field, and a test that edits more than
 * once moves it again. A script ending in Enter, Esc or a filled auto-finish field gives a result.
 * A script without such an end runs out of keys and throws, which lets a test look at the screen
 * while the editor waits.
 */
#include "ui/line_editor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/console/console.h"
#include "platform/console/headless_console.h"
#include "support/headless_screen.h"
#include "ui/program_state.h"

namespace {

using testing_support::HeadlessScreen;

// The length 2 is needed: without it the constructor would stop at the leading 0 and give an empty
// string.
const std::string kHome("\0\x47", 2), kEnd("\0\x4f", 2), kLeft("\0\x4b", 2), kRight("\0\x4d", 2);
const std::string kDel("\0\x53", 2), kIns("\0\x52", 2), kUp("\0\x48", 2), kF1("\0\x3b", 2);
const std::string kPgDn("\0\x51", 2);
const std::string kBs = "\b", kEnter = "\r", kEsc = "\x1b";

constexpr int kFieldX = 10, kFieldY = 12;

class LineEditorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ui::ResetState();
    ui::State().System.DescLinesAllowed = 3;
    platform::GotoXY(kFieldX, kFieldY);
  }

  // Runs the editor on the script; a script that does not end the field
  // leaves the editor waiting, and the test looks at the screen as it is.
  std::string Edit(uint8_t max_len, std::string_view initial, bool auto_finish, const std::string& keys) {
    screen.Keys(keys);
    return ui::EditLine(max_len, initial, auto_finish);
  }
  void EditUntilWaiting(uint8_t max_len, std::string_view initial, const std::string& keys) {
    screen.Keys(keys);
    EXPECT_THROW(ui::EditLine(max_len, initial, false), platform::KeysExhausted);
  }
  std::string Field(int len = 12) const { return screen.Text(kFieldX, kFieldY, len); }

  HeadlessScreen screen;
};

// Five characters fill a field of MaxLen 6; the 6 and 7 are dropped without a bell.
TEST_F(LineEditorTest, TypingAtTheEndStopsAtMaxLenLessOne) {
  EXPECT_EQ(Edit(6, "", false, "1234567" + kEnter), "12345");
  EXPECT_EQ(Field(7), "12345  ");
  EXPECT_EQ(screen.Bells(), 0u);
  // Enter ends the line: the cursor is at column 1 of the next row.
  EXPECT_EQ(screen.CursorX(), 1);
  EXPECT_EQ(screen.CursorY(), kFieldY + 1);
}

TEST_F(LineEditorTest, EditsGiveTextAndScreen) {
  struct Case {
    const char* what;
    uint8_t max_len;
    std::string initial;
    bool insert;
    std::string keys;
    std::string text;
    std::string shown;  // the field's first 8 columns afterwards
  };
  // With a maximum of 4 and insert on, "AC" takes B and X before the C and reaches "ABXC", four
  // characters, one more than typing at the end allows. In overwrite mode Z replaces the C of
  // "ABC" and moves to position 4, counted from 1, where Q is dropped. Backspace inside the text
  // leaves a blank, so "ABC" becomes "A C", while Del closes the gap.
  const std::vector<Case> cases = {
      {"home then overwrite", 20, "", false, "abc" + kHome + "XY" + kEnter, "XYc", "XYc     "},
      {"home then insert", 20, "", true, "abc" + kHome + "XY" + kEnter, "XYabc", "XYabc   "},
      {"initial shown and kept", 20, "HELLO", false, kEnter, "HELLO", "HELLO   "},
      {"typing after initial", 20, "HE", false, "LLO" + kEnter, "HELLO", "HELLO   "},
      {"home over initial", 20, "HELLO", false, kHome + "J" + kEnter, "JELLO", "JELLO   "},
      {"end after home", 20, "HELLO", false, kHome + kEnd + "!" + kEnter, "HELLO!", "HELLO!  "},
      {"backspace at end drops", 20, "ABC", false, kBs + kEnter, "AB", "AB      "},
      {"backspace inside blanks", 20, "ABC", false, kLeft + kBs + kEnter, "A C", "A C     "},
      {"backspace then overwrite", 20, "ABC", false, kLeft + kBs + "Z" + kEnter, "AZC", "AZC     "},
      {"backspace at start", 20, "ABC", false, kHome + kBs + kEnter, "ABC", "ABC     "},
      {"del inside", 20, "ABCD", false, kHome + kRight + kDel + kEnter, "ACD", "ACD     "},
      {"del at end", 20, "ABC", false, kDel + kEnter, "ABC", "ABC     "},
      {"left then overwrite", 20, "ABC", false, kLeft + kLeft + "x" + kEnter, "AxC", "AxC     "},
      {"right past the end", 20, "AB", false, kHome + kRight + kRight + kRight + "c" + kEnter, "ABc", "ABc     "},
      {"left at start", 20, "AB", false, kHome + kLeft + "x" + kEnter, "xB", "xB      "},
      {"ignored keys", 20, "AB", false, kUp + kF1 + kPgDn + "\x01\t\x7f" + "\xe9" + kEnter, "AB", "AB      "},
      {"ins toggles insert", 20, "AC", false, kLeft + kIns + "B" + kEnter, "ABC", "ABC     "},
      {"insert inside up to max", 4, "AC", true, kLeft + "BX" + kEnter, "ABXC", "ABXC    "},
      {"overwrite at max less one", 4, "ABC", false, kLeft + "Z" + "Q" + kEnter, "ABZ", "ABZ     "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    platform::ResetConsole();
    // Set for every case, because the Ins case leaves the toggle switched on.
    platform::SetInsertToggle(c.insert);
    platform::GotoXY(kFieldX, kFieldY);
    EXPECT_EQ(Edit(c.max_len, c.initial, false, c.keys), c.text);
    EXPECT_EQ(Field(8), c.shown);
    EXPECT_EQ(screen.KeysLeft(), 0u);
  }
}

TEST_F(LineEditorTest, CursorFollowsThePosition) {
  struct Case {
    const char* what;
    std::string initial;
    std::string keys;
    int column;  // screen column of the cursor while the editor waits
  };
  // Position 1 is column kFieldX, so after "HELLO" the cursor waits at column 15, one past the O.
  // Two Lefts bring it to 13.
  const std::vector<Case> cases = {
      {"after initial", "HELLO", "", kFieldX + 5},
      {"home", "HELLO", kHome, kFieldX},
      {"end", "HELLO", kHome + kEnd, kFieldX + 5},
      {"left", "HELLO", kLeft + kLeft, kFieldX + 3},
      {"right", "HELLO", kHome + kRight, kFieldX + 1},
      {"backspace inside stays on the blank", "ABC", kLeft + kBs, kFieldX + 1},
      {"del keeps the cursor", "ABCD", kLeft + kLeft + kDel, kFieldX + 2},
      {"insert moves one right", "AC", kLeft + kIns + "B", kFieldX + 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    platform::ResetConsole();
    platform::GotoXY(kFieldX, kFieldY);
    EditUntilWaiting(20, c.initial, c.keys);
    EXPECT_EQ(screen.CursorX(), c.column);
    EXPECT_EQ(screen.CursorY(), kFieldY);
  }
}

// Del erases up to column 80 even when there is no character to remove, so the foreign text at
// column 30 goes too. From the field on the row has 71 columns: 3 letters and 68 blanks.
TEST_F(LineEditorTest, DelClearsTheRestOfTheScreenLine) {
  platform::GotoXY(30, kFieldY);
  platform::Write("left over");
  platform::GotoXY(kFieldX, kFieldY);
  EXPECT_EQ(Edit(20, "ABC", false, kDel + kEnter), "ABC");
  EXPECT_EQ(screen.Text(kFieldX, kFieldY, 80 - kFieldX + 1), "ABC" + std::string(80 - kFieldX - 2, ' '));
}

TEST_F(LineEditorTest, DelInsideRedrawsTheTail) {
  platform::GotoXY(30, kFieldY);
  platform::Write("left over");
  platform::GotoXY(kFieldX, kFieldY);
  EXPECT_EQ(Edit(20, "ABCD", false, kHome + kDel + kDel + kEnter), "CD");
  EXPECT_EQ(screen.Text(kFieldX, kFieldY, 80 - kFieldX + 1), "CD" + std::string(80 - kFieldX - 1, ' '));
}

TEST_F(LineEditorTest, FullInsertRingsAndTheEndIsSilent) {
  platform::SetInsertToggle(true);
  // Six characters in a field of six: inserting inside rings, changes nothing.
  EXPECT_EQ(Edit(6, "ABCDEF", false, kHome + "X" + kEnter), "ABCDEF");
  EXPECT_EQ(screen.Bells(), 1u);
  EXPECT_EQ(Field(7), "ABCDEF ");

  // Five characters, cursor at the end: ignored, no bell.
  platform::GotoXY(kFieldX, kFieldY + 2);
  EXPECT_EQ(Edit(6, "ABCDE", false, "X" + kEnter), "ABCDE");
  // The count runs on across all three edits, so a total still at 1 shows that the second and
  // third rang nothing.
  EXPECT_EQ(screen.Bells(), 1u);
  EXPECT_EQ(screen.Text(kFieldX, kFieldY + 2, 6), "ABCDE ");

  // Past position MaxLen - 1 nothing is typed, not even by insertion.
  platform::GotoXY(kFieldX, kFieldY + 4);
  // End goes to position 7 and Left to 6, on the F. That equals MaxLen, so the key is ignored
  // without the bell that a full field rings at an earlier position.
  EXPECT_EQ(Edit(6, "ABCDEF", false, kEnd + kLeft + "X" + kEnter), "ABCDEF");
  EXPECT_EQ(screen.Bells(), 1u);
}

TEST_F(LineEditorTest, AutoFinishEndsWhenTheFieldIsFull) {
  // There is no Enter in the script. If the editor asked for a sixth key, KeysExhausted would end
  // the test.
  screen.Keys("12345");
  EXPECT_EQ(ui::EditLine(6, "", true), "12345");
  EXPECT_EQ(screen.KeysLeft(), 0u);
  // No line end: the cursor stays behind the text.
  EXPECT_EQ(screen.CursorX(), kFieldX + 5);
  EXPECT_EQ(screen.CursorY(), kFieldY);

  // Enter before that ends the field without a line end either.
  platform::GotoXY(kFieldX, kFieldY + 2);
  EXPECT_EQ(Edit(44, "wor", true, "d" + kEnter), "word");
  EXPECT_EQ(screen.CursorX(), kFieldX + 4);
  EXPECT_EQ(screen.CursorY(), kFieldY + 2);
}

// The initial text already fills the field, yet the edit does not end at once: Left and Z are
// still read, and the finish comes with the typed character.
TEST_F(LineEditorTest, AutoFinishByOverwriteAtTheLastPosition) {
  // Overwriting the character at MaxLen - 1 brings P to MaxLen.
  EXPECT_EQ(Edit(4, "ABC", true, kLeft + "Z"), "ABZ");
  EXPECT_EQ(screen.KeysLeft(), 0u);
}

// The returned text alone cannot tell Esc from Enter on an unchanged field, so AbortFlag carries
// the difference.
TEST_F(LineEditorTest, EscGivesBackInitialAndSetsAbortFlag) {
  EXPECT_EQ(Edit(20, "INIT", false, "xyz" + kEsc), "INIT");
  EXPECT_TRUE(ui::State().AbortFlag);
  EXPECT_EQ(Field(8), "INITxyz ");  // what was typed stays on screen
  EXPECT_EQ(screen.CursorX(), kFieldX + 7);
  EXPECT_EQ(screen.CursorY(), kFieldY);  // no line end
}

// EditLine leaves a flag set earlier as it is, even when Enter ends the edit. A caller that tests
// it afterwards has to clear it beforehand.
TEST_F(LineEditorTest, AbortFlagIsNeverCleared) {
  ui::State().AbortFlag = true;
  EXPECT_EQ(Edit(20, "", false, "ok" + kEnter), "ok");
  EXPECT_TRUE(ui::State().AbortFlag);
}

TEST_F(LineEditorTest, StatusLineIsRedrawnAfterEveryKeyBeforeActing) {
  // Nothing on row 25 until the first key.
  EditUntilWaiting(20, "", "");
  EXPECT_EQ(screen.Utf8Row(25), "");

  platform::GotoXY(kFieldX, kFieldY);
  EditUntilWaiting(20, "", "a");
  EXPECT_EQ(screen.Utf8Row(25).substr(0, 16), "Insert Inactive!");

  // Ins flips the toggle as it is read, so the redraw already shows it.
  platform::GotoXY(kFieldX, kFieldY);
  EditUntilWaiting(20, "", kIns);
  // The seven blanks matter: "Insert Active!" is two characters shorter than the "Insert
  // Inactive!" drawn by the run before, whose last two would otherwise remain.
  EXPECT_EQ(screen.Text(1, 25, 21), "Insert Active!       ");
  EXPECT_EQ(screen.Text(22, 25, 33), "3 File Description Lines allowed!");
  // The cursor is back in the field.
  EXPECT_EQ(screen.CursorX(), kFieldX);
  EXPECT_EQ(screen.CursorY(), kFieldY);
}

// The A is drawn before the first status line redraw and the B after it, so the caller's colours
// must still hold after a redraw. Colour 14 on background 1 gives 1 * 16 + 14 = 0x1E.
TEST_F(LineEditorTest, EchoUsesTheCurrentColours) {
  platform::TextColor(14);
  platform::TextBackground(1);
  platform::GotoXY(kFieldX, kFieldY);
  EXPECT_EQ(Edit(20, "A", false, "B" + kEnter), "AB");
  EXPECT_EQ(screen.Attr(kFieldX, kFieldY), 0x1E);
  EXPECT_EQ(screen.Attr(kFieldX + 1, kFieldY), 0x1E);
}

}  // namespace
