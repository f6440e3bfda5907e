/*
 * Runs a popup menu with a movable bar and builds the two-choice menus on it. The loop repaints
 * the items, reads a key and moves the bar until a letter, Enter or Esc ends it. The bar's place
 * lives in the caller's flags, the last key in the shared state. Each two-choice menu turns the
 * returned letter into its own result and returns false on Esc.
 */
#include "ui/bar_menu.h"

#include <string>

#include "platform/console/console.h"
#include "ui/popup.h"
#include "ui/program_state.h"

namespace ui {

namespace {

constexpr uint8_t kMenuColour = 1;  // blue, in every menu of the program

// The box spans columns 26 to 58 and rows 10 to 13 + N for N items: its
// text window (columns 27 to 55) holds the items in rows 2 to N + 1.
constexpr int kMenuLeft = 26, kMenuTop = 10, kMenuRight = 58;

int Highlighted(const BarMenu& menu, const std::array<bool, 6>& highlight) {
  // Items count from 1 and slot 0 stays unused, which is why five items need six flags.
  for (int i = 1; i <= menu.item_count; ++i) {
    if (highlight[static_cast<size_t>(i)]) return i;
  }
  // With no flag set the first item counts as highlighted, so the result is always a usable item
  // number.
  return 1;
}

void HighlightOnly(std::array<bool, 6>& highlight, int item) {
  highlight.fill(false);
  highlight[static_cast<size_t>(item)] = true;
}

char RunTwoChoice(std::string_view title, std::string_view item1, std::string_view item2,
                  std::string_view letters) {
  std::array<bool, 6> highlight{};
  // The three empty items only fill the array; with a count of 2 they are never drawn.
  const BarMenu menu{title, 2, {item1, item2, {}, {}, {}}, letters};
  return RunBarMenu(menu, highlight);
}

}  // namespace

char RunBarMenu(const BarMenu& menu, std::array<bool, 6>& highlight) {
  ProgramState& state = State();
  const int n = menu.item_count;

  // A menu never remembers its last choice.
  HighlightOnly(highlight, 1);
  OpenPopup(kMenuLeft, kMenuTop, kMenuRight, kMenuTop + n + 3, kMenuColour, menu.title);
  SetCursorVisible(false);

  // The arrow keys are passed separately below, as the codes H and P.
  std::string allowed(menu.letters);
  allowed.push_back(platform::kEsc);
  allowed.push_back(platform::kEnter);

  for (;;) {
    for (int i = 1; i <= n; ++i) {
      platform::GotoXY(2, i + 1);
      SetItemColours(highlight[static_cast<size_t>(i)], kMenuColour);
      platform::Write(menu.items[static_cast<size_t>(i - 1)]);
    }
    state.LastKey = ReadAllowedKey(allowed, "HP");
    const int current = Highlighted(menu, highlight);
    // Arrows are told from letters by LastKey alone, so no menu may use H or P as an item letter.
    if (state.LastKey == 'H') {
      // The bar wraps round: in a menu of five, Up from item 1 goes to 5, and Down from 5 goes to
      // 1.
      HighlightOnly(highlight, current == 1 ? n : current - 1);
    } else if (state.LastKey == 'P') {
      HighlightOnly(highlight, current == n ? 1 : current + 1);
    } else {
      break;
    }
  }
  if (state.LastKey == platform::kEnter) {
    // Item 3 of "CSVDQ" gives V, so callers need not tell Enter from a typed letter.
    state.LastKey = menu.letters[static_cast<size_t>(Highlighted(menu, highlight) - 1)];
  }

  ClosePopup(state.MenuCursorX, state.MenuCursorY);
  SetCursorVisible(true);
  return state.LastKey;
}

bool AppendExistingMenu(bool& append) {
  // Esc leaves this default in place, so the caller must look at the return value before using
  // append.
  append = true;
  const char key = RunTwoChoice("Append Existing ZUVEDEV", "  <A>ppend Present ZUVEDEV  ",
                                "  <C>reate New ZUVEDEV      ", "AC");
  if (key == 'A') append = true;
  if (key == 'C') append = false;
  SetItemColours(false, 0);
  return key != platform::kEsc;
}

bool SortOrderMenu(bool& ascending) {
  ascending = false;
  const char key = RunTwoChoice("Sort Order Menu", "  <A>scending Order         ",
                                "  <D>ecending Order         ", "AD");
  if (key == 'A') ascending = true;
  if (key == 'D') ascending = false;
  SetItemColours(false, 0);
  return key != platform::kEsc;
}

bool SortCriteriaMenu(bool& by_name, bool& by_date) {
  // On Esc both stay false, so neither order is chosen.
  by_name = false;
  by_date = false;
  const char key = RunTwoChoice("Sort Criteria Menu", "  Sort by <F>ilename        ",
                                "  Sort by File <D>ate       ", "FD");
  if (key == 'F') by_name = true;
  if (key == 'D') by_date = true;
  SetItemColours(false, 0);
  return key != platform::kEsc;
}

bool DateChoiceMenu() {
  const char key = RunTwoChoice("Date Choice Menu", "  Write <F>ile Date         ",
                                "  Write <T>oday's Date      ", "FT");
  // On Esc neither line runs and the earlier setting stays.
  if (key == 'F') State().UseFileDate = true;
  if (key == 'T') State().UseFileDate = false;
  SetItemColours(false, 0);
  return key != platform::kEsc;
}

}  // namespace ui
