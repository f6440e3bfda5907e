/*
 * Drives the bar menus with scripted keys and checks both what they return and what they paint.
 * The table tests run each menu to its end and compare its result, outputs, last key and the
 * restored screen. The OpenMenu tests let the script run out instead, so that KeysExhausted leaves
 * the box standing to be read. The MainMenuShape tests run a five-item menu through RunBarMenu
 * directly. Program state is global, so the tests reset it before they open a menu.
 */
#include "ui/bar_menu.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/console/console.h"
#include "screen_fixture.h"
#include "support/headless_screen.h"
#include "platform/console/headless_console.h"
#include "ui/popup.h"
#include "ui/program_state.h"

namespace {

using testing_support::HeadlessScreen;

// The explicit length is needed because an extended key starts with a 0 byte, at which a plain C
// string would end.
const std::string kUp = std::string("\0H", 2);
const std::string kDown = std::string("\0P", 2);
const std::string kF7 = std::string("\0\x41", 2);
const std::string kEsc = "\x1b";
const std::string kEnter = "\r";

// A menu call and what it left: its result and its outputs as text, so that
// one table holds all four menus.
struct MenuRun {
  bool result;
  std::string outputs;
};

using MenuFn = std::function<MenuRun()>;

// The four runners share one signature so that they fit in the same table. The start value goes
// into the menu's output first, which shows whether the menu overwrites it, even when it is left
// with Esc.
MenuRun RunAppend(bool start) {
  bool append = start;
  const bool r = ui::AppendExistingMenu(append);
  return {r, append ? "append" : "create"};
}
MenuRun RunOrder(bool start) {
  bool ascending = start;
  const bool r = ui::SortOrderMenu(ascending);
  return {r, ascending ? "ascending" : "descending"};
}
// Both flags start out equal, so a valid choice has to set one and clear the other.
MenuRun RunCriteria(bool start) {
  bool by_name = start, by_date = start;
  const bool r = ui::SortCriteriaMenu(by_name, by_date);
  return {r, std::string(by_name ? "name" : "-") + "/" + (by_date ? "date" : "-")};
}
// This menu has no output parameter: its choice is kept in the program state, so the start value
// is put there.
MenuRun RunDate(bool start) {
  ui::State().UseFileDate = start;
  const bool r = ui::DateChoiceMenu();
  return {r, ui::State().UseFileDate ? "file" : "today"};
}

// One scripted run of a menu. The outputs are compared as the text its runner builds, and last_key
// is the letter of the chosen item even when it was chosen with Enter.
struct Case {
  const char* name;  // what the case checks, its test name
  const char* menu;
  std::function<MenuRun(bool)> run;
  bool start;  // the outputs before the call
  std::string keys;
  bool result;
  std::string outputs;
  char last_key;
};

// GoogleTest finds this by argument lookup and prints it for a failing case. Keys are shown in hex
// because they include 0 and control bytes, and the cast keeps high bytes from turning negative.
void PrintTo(const Case& c, std::ostream* os) {
  *os << c.menu << " with keys";
  for (char k : c.keys) *os << ' ' << std::hex << int{static_cast<unsigned char>(k)};
}

class TwoChoiceMenus : public ::testing::TestWithParam<Case> {};

TEST_P(TwoChoiceMenus, ResultOutputsAndLastKey) {
  const Case& c = GetParam();
  HeadlessScreen screen;
  ui::ResetState();
  // The menu has to put the cursor back at this saved position, so 7,20 is set before the call and
  // looked for after it.
  ui::State().MenuCursorX = 7;
  ui::State().MenuCursorY = 20;
  // A filled screen makes the comparison strict: cells the closing menu fails to restore would
  // differ from the snapshot.
  ui_test::FillPattern();
  const auto before = ui_test::Snapshot();
  screen.Keys(c.keys);

  const MenuRun run = c.run(c.start);

  EXPECT_EQ(run.result, c.result);
  EXPECT_EQ(run.outputs, c.outputs);
  EXPECT_EQ(ui::State().LastKey, c.last_key);
  EXPECT_EQ(screen.KeysLeft(), 0u);
  // Closed, screen back, cursor where the main menu found it, visible, and
  // white on black for whatever the caller writes next.
  EXPECT_EQ(ui_test::Snapshot(), before);
  EXPECT_EQ(screen.CursorX(), 7);
  EXPECT_EQ(screen.CursorY(), 20);
  EXPECT_TRUE(screen.CursorVisible());
  EXPECT_EQ(platform::TextAttr(), 0x0F);
  EXPECT_EQ(platform::WindowLeft(), 1);
  EXPECT_EQ(platform::WindowBottom(), 25);
}

// The letters H and P move the bar because they are the scan codes of Up (48h) and Down (50h).
// With two items either direction reaches the other one, so hh ends on the first again. On Esc the
// append, order and criteria menus keep what they set on entry (append, descending and neither
// criterion), while the date menu leaves the old choice alone. A start value opposite to the
// expected output shows that it was really written.
const Case kCases[] = {
    {"AppendTakesLetterA", "append", RunAppend, false, "A", true, "append", 'A'},
    {"AppendTakesLowerCaseC", "append", RunAppend, true, "c", true, "create", 'C'},
    {"AppendEnterTakesTheFirstItem", "append", RunAppend, false, kEnter, true, "append", 'A'},
    {"AppendDownThenEnterTakesTheSecond", "append", RunAppend, true, kDown + kEnter, true, "create", 'C'},
    {"AppendUpWrapsToTheSecond", "append", RunAppend, true, kUp + kEnter, true, "create", 'C'},
    {"AppendLetterPMovesDown", "append", RunAppend, true, "p" + kEnter, true, "create", 'C'},
    {"AppendLetterHMovesUpTwice", "append", RunAppend, true, "hh" + kEnter, true, "append", 'A'},
    {"AppendIgnoresOtherKeys", "append", RunAppend, true, "xyz1 " + std::string("\0\x3b", 2) + "a", true, "append",
     'A'},
    {"AppendF7IsA", "append", RunAppend, false, kF7, true, "append", 'A'},       // F7's scan code is A
    {"AppendEscLeavesTheValueSetOnEntry", "append", RunAppend, false, kEsc, false, "append", '\x1b'},
    {"AppendEscAfterMovingTheBar", "append", RunAppend, true, kDown + kEsc, false, "append", '\x1b'},
    {"AppendLetterWinsOverTheBar", "append", RunAppend, true, kDown + "a", true, "append", 'A'},

    {"OrderTakesLetterA", "order", RunOrder, false, "a", true, "ascending", 'A'},
    {"OrderTakesLetterD", "order", RunOrder, true, "D", true, "descending", 'D'},
    {"OrderEnterTakesTheFirstItem", "order", RunOrder, false, kEnter, true, "ascending", 'A'},
    {"OrderDownThenEnterTakesTheSecond", "order", RunOrder, false, kDown + kEnter, true, "descending", 'D'},
    {"OrderEscLeavesTheValueSetOnEntry", "order", RunOrder, true, kEsc, false, "descending", '\x1b'},
    {"OrderF10IsD", "order", RunOrder, true, std::string("\0\x44", 2), true, "descending", 'D'},  // F10 is D

    {"CriteriaTakesLetterF", "criteria", RunCriteria, false, "f", true, "name/-", 'F'},
    {"CriteriaTakesLetterD", "criteria", RunCriteria, true, "d", true, "-/date", 'D'},
    {"CriteriaUpWrapsToDate", "criteria", RunCriteria, false, kUp + kEnter, true, "-/date", 'D'},
    {"CriteriaEscClearsBoth", "criteria", RunCriteria, true, kEsc, false, "-/-", '\x1b'},
    {"CriteriaDownTwiceWrapsToName", "criteria", RunCriteria, true, kDown + kDown + kEnter, true, "name/-", 'F'},

    {"DateTakesLetterF", "date", RunDate, false, "F", true, "file", 'F'},
    {"DateTakesLowerCaseT", "date", RunDate, true, "t", true, "today", 'T'},
    {"DateEnterTakesTheFirstItem", "date", RunDate, false, kEnter, true, "file", 'F'},
    {"DateDownThenEnterTakesTheSecond", "date", RunDate, true, kDown + kEnter, true, "today", 'T'},
    {"DateEscLeavesTheFileDate", "date", RunDate, true, kEsc, false, "file", '\x1b'},   // unchanged
    {"DateEscLeavesToday", "date", RunDate, false, kEsc, false, "today", '\x1b'},
};

INSTANTIATE_TEST_SUITE_P(All, TwoChoiceMenus, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& case_info) { return std::string(case_info.param.name); });

// The screen while a menu waits for its key: the script runs out, the menu
// is left open, and the test reads the box.
class OpenMenu : public ::testing::Test {
 protected:
  void SetUp() override { ui::ResetState(); }
  // A test may end with its menu still open, so the popup is closed here, while the screen member
  // still exists.
  void TearDown() override {
    if (ui::PopupOpen()) ui::ClosePopup(1, 1);
  }
  // The exception leaves the menu at its key wait, before it can close its box. A test that opens
  // another menu afterwards must close the popup itself first.
  void RunUntilWaiting(const std::function<void()>& menu, const std::string& keys) {
    screen.Keys(keys);
    EXPECT_THROW(menu(), platform::KeysExhausted);
  }
  // Which of the rows 12.. carries the highlight bar (blue on light grey).
  std::vector<int> HighlightedRows(int items) const {
    std::vector<int> rows;
    for (int y = 12; y < 12 + items; ++y) {
      const uint8_t attr = screen.Attr(28, y);
      // Checks that all 28 columns from 28 to 55 share one colour, so a bar that is too short
      // fails even in a row that counts as highlighted.
      for (int x = 29; x <= 55; ++x) EXPECT_EQ(screen.Attr(x, y), attr) << "item colours end at " << x << "," << y;
      if (attr == 0x71) {
        rows.push_back(y);
      } else {
        EXPECT_EQ(attr, 0x1F) << y;
      }
    }
    return rows;
  }
  HeadlessScreen screen;
};

TEST_F(OpenMenu, TwoChoiceBoxTitleItemsAndHiddenCursor) {
  bool append = false;
  RunUntilWaiting([&] { ui::AppendExistingMenu(append); }, "");
  EXPECT_EQ(screen.Text(26, 10, 1), "\xD5");
  // The title with its brackets is 27 cells: 23 for the text and two at each end.
  EXPECT_EQ(screen.Text(28, 10, 27), "[ Append Existing ZUVEDEV ]");
  EXPECT_EQ(screen.Text(28, 12, 28), "  <A>ppend Present ZUVEDEV  ");
  EXPECT_EQ(screen.Text(28, 13, 28), "  <C>reate New ZUVEDEV      ");
  EXPECT_EQ(screen.Text(26, 15, 1), "\xD4");  // a box of rows 10 to 15
  EXPECT_EQ(HighlightedRows(2), std::vector<int>{12});
  // The bar is exactly the 28 item columns; the window's last column stays
  // in the box colours.
  EXPECT_EQ(screen.Attr(27, 12), 0x1F);
  EXPECT_EQ(screen.Attr(56, 12), 0x1F);
  EXPECT_FALSE(screen.CursorVisible());
  EXPECT_EQ(append, true);  // set on entry
}

TEST_F(OpenMenu, TitlesAndItemsOfEachTwoChoiceMenu) {
  struct Box {
    std::function<void()> run;
    std::string title, item1, item2;
  };
  bool a = false, b = false;
  const std::vector<Box> cases = {
      {[&] { ui::SortOrderMenu(a); }, "Sort Order Menu", "  <A>scending Order         ",
       "  <D>ecending Order         "},
      {[&] { ui::SortCriteriaMenu(a, b); }, "Sort Criteria Menu", "  Sort by <F>ilename        ",
       "  Sort by File <D>ate       "},
      {[&] { ui::DateChoiceMenu(); }, "Date Choice Menu", "  Write <F>ile Date         ",
       "  Write <T>oday's Date      "},
  };
  for (const Box& c : cases) {
    SCOPED_TRACE(c.title);
    RunUntilWaiting(c.run, "");
    // The 4 added cells are the bracket and blank on each side of the title.
    EXPECT_EQ(screen.Text(28, 10, static_cast<int>(c.title.size()) + 4), "[ " + c.title + " ]");
    EXPECT_EQ(screen.Text(28, 12, 28), c.item1);
    EXPECT_EQ(screen.Text(28, 13, 28), c.item2);
    // Closes the box this case left open before the next case opens its own.
    ui::ClosePopup(1, 1);
  }
}

TEST_F(OpenMenu, BarMovesAndWrapsInBothDirections) {
  bool ascending = false;
  struct Move {
    std::string keys;
    int row;
  };
  // With two items Up and Down from the first row both land on row 13, and a second step in the
  // same direction returns to row 12.
  for (const Move& c : {Move{"", 12}, Move{kDown, 13}, Move{kUp, 13}, Move{kDown + kDown, 12}, Move{"p", 13},
                        Move{"hh", 12}}) {
    SCOPED_TRACE(c.keys.size());
    RunUntilWaiting([&] { ui::SortOrderMenu(ascending); }, c.keys);
    EXPECT_EQ(HighlightedRows(2), std::vector<int>{c.row});
    ui::ClosePopup(1, 1);
  }
}

// The last string holds the items' letters in order: the letter at the bar's position is what
// Enter returns, so Enter on the third item gives V.
const ui::BarMenu kMainMenu{
    "Main Menu",
    5,
    {"  <C>reate/Append ZUVEDEV   ", "  <S>ort ZUVEDEV            ", "  <V>erify File Size        ",
     "  Set File <D>ate           ", "  <Q>uit                    "},
    "CSVDQ"};

TEST_F(OpenMenu, FiveItemsInTheTallBox) {
  auto& flags = ui::State().MenuHighlight;
  RunUntilWaiting([&] { ui::RunBarMenu(kMainMenu, flags); }, kUp);
  EXPECT_EQ(screen.Text(28, 10, 13), "[ Main Menu ]");
  for (int i = 0; i < 5; ++i) EXPECT_EQ(screen.Text(28, 12 + i, 28), kMainMenu.items[static_cast<size_t>(i)]);
  // The bottom edge is two rows below the last item, as in the small box: items in rows 12 to 16
  // put it at 18, items in 12 and 13 at 15.
  EXPECT_EQ(screen.Text(26, 18, 1), "\xD4");
  // Up on the first item goes to Quit.
  EXPECT_EQ(HighlightedRows(5), std::vector<int>{16});
  // The flags count items from 1, while kMainMenu.items counts from 0, so Quit is flag 5 and item
  // 4.
  EXPECT_TRUE(flags[5]);
}

struct MainCase {
  std::string keys;
  char result;
};

// Five Downs go once round the five items and come back to C, and Up wraps from the first item to
// Quit.
TEST(MainMenuShape, LettersEnterWrapAndFreshHighlight) {
  const std::vector<MainCase> cases = {
      {"q", 'Q'},
      {"\r", 'C'},
      {kUp + "\r", 'Q'},
      {kUp + kDown + "\r", 'C'},
      {kDown + kDown + kDown + kDown + kDown + "\r", 'C'},
      {kDown + kDown + "\r", 'V'},
      {kDown + "d", 'D'},
      {std::string("\0\x51", 2), 'Q'},  // PgDn's scan code is Q
      {std::string("\0\x53", 2), 'S'},  // and Del's is S
      {"\x1b", '\x1b'},
  };
  for (const MainCase& c : cases) {
    HeadlessScreen screen;
    ui::ResetState();
    ui::State().MenuCursorX = 1;
    ui::State().MenuCursorY = 9;
    // Whatever was highlighted before, the menu opens on its first item.
    ui::State().MenuHighlight[4] = true;
    screen.Keys(c.keys);
    EXPECT_EQ(ui::RunBarMenu(kMainMenu, ui::State().MenuHighlight), c.result);
    // LastKey ends up as the item's letter and not the key typed: after Enter on the first item it
    // is C. Esc is the exception and stays Esc.
    EXPECT_EQ(ui::State().LastKey, c.result);
    EXPECT_EQ(screen.KeysLeft(), 0u);
    EXPECT_EQ(screen.CursorX(), 1);
    EXPECT_EQ(screen.CursorY(), 9);
    EXPECT_TRUE(screen.CursorVisible());
    // The main menu leaves the colours as the close set them.
    EXPECT_EQ(platform::TextAttr(), 0x07);
  }
}

TEST(MainMenuShape, KeepTextColourLeavesWhiteOnBlack) {
  HeadlessScreen screen;
  ui::ResetState();
  // With this setting the menu ends in 0x0F, where the test above, without it, ends in 0x07.
  ui::State().Node.KeepTextColour = true;
  screen.Keys("q");
  ui::RunBarMenu(kMainMenu, ui::State().MenuHighlight);
  // The last colours set were those of the last item painted: white on blue.
  EXPECT_EQ(platform::TextAttr(), 0x0F);
}

TEST(MainMenuShape, EveryOpeningStartsOnTheFirstItem) {
  HeadlessScreen screen;
  ui::ResetState();
  bool ascending = false;
  // The first opening ends with the bar on the second item. The second opening gets only Enter, so
  // it returns ascending only if the bar is back on the first item.
  screen.Keys(kDown + kEnter);
  EXPECT_TRUE(ui::SortOrderMenu(ascending));
  EXPECT_FALSE(ascending);
  screen.Keys(kEnter);
  EXPECT_TRUE(ui::SortOrderMenu(ascending));
  EXPECT_TRUE(ascending);
}

}  // namespace
