#pragma once
// Pop-up boxes that save the screen under them and put it back on close,
// the work-area clear, and the small pieces every menu is made of.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ui {

// 0 = opened, 1 = rectangle refused, 2 = not enough memory for the save.
uint8_t OpenBox(int x1, int y1, int x2, int y2, uint8_t background, std::string_view title);
void DrawBoxFrame(int x1, int y1, int x2, int y2, uint8_t background, std::string_view title);
void OpenPopup(int x1, int y1, int x2, int y2, uint8_t background, std::string_view title);
void ClosePopup(int x, int y);
void DetectTextScreen();
bool IsMonochrome();
// Whether a saved area is held (a pop-up is open).
bool PopupOpen();
// The heap the saved area comes from is 9,600 bytes; tests may shrink it to
// see an open refused for lack of memory. nullopt restores the real limit.
void SetPopupHeapLimitForTests(std::optional<size_t> bytes);

void ClearWorkArea();

// Waits for a key in Allowed (or, for an extended key, a scan code in
// Extended) and returns it upper-cased.
char ReadAllowedKey(std::string_view allowed, std::string_view extended);
void SetItemColours(bool highlighted, uint8_t colour);
void SetCursorVisible(bool visible);

// Reads and discards every key already waiting (each kept in LastKey).
void DiscardWaitingKeys();
// "Press your favorite key to continue... ": the shared key-wait prompt.
inline constexpr std::string_view kPressAnyKey = "Press your favorite key to continue... ";
// Discards waiting keys, then reads exactly one keystroke into LastKey (0
// for an extended key, whose scan code is read and dropped with it).
void WaitForFreshKey();

}  // namespace ui
