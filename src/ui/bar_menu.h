#pragma once
// The bar menu and the four two-choice menus built on it.
#include <array>
#include <string_view>

namespace ui {

struct BarMenu {
  std::string_view title;
  int item_count;                       // 2 or 5
  std::array<std::string_view, 5> items;  // 28 characters each
  std::string_view letters;             // one per item, in item order
};

// Runs the menu in the given highlight flags (indices 1..item_count; item 1
// is highlighted on every opening), closes it with the cursor put back at
// MenuCursorX, MenuCursorY and returns LastKey: the chosen item's letter
// (Enter gives the highlighted one's) or Esc. The colours are left as the
// close sets them.
char RunBarMenu(const BarMenu& menu, std::array<bool, 6>& highlight);

bool AppendExistingMenu(bool& append);
bool SortOrderMenu(bool& ascending);
bool SortCriteriaMenu(bool& by_name, bool& by_date);
bool DateChoiceMenu();

}  // namespace ui
