/*
 * Paints the fixed screens by absolute position on an 80 by 25 text screen. The banner is built
 * from lines of equal width, the closing screen from overlapping filled rectangles with text on
 * top. Both end by resetting the colours and placing the cursor for what follows.
 */
#include "shell/screens.h"

#include "platform/console/console.h"
#include "ui/program_state.h"
#include "ui/text_helpers.h"

namespace shell {

namespace {

constexpr int kBannerColumn = 19;
// With its two borders a line is 45 wide and covers columns 19 to 63, which leaves the panel at
// column 67 free.
constexpr size_t kBannerInner = 43;

std::string Repeat(char c, size_t count) { return std::string(count, c); }

// A banner line: the text centred between the double borders.
std::string Centred(std::string_view text) {
  // The text must not exceed 43 characters, or the unsigned subtraction wraps round. An odd
  // remainder goes to the right: 22 characters get 10 blanks before and 11 after.
  size_t left = (kBannerInner - text.size()) / 2;
  std::string line = "\xBA" + Repeat(' ', left) + std::string(text);
  line += Repeat(' ', kBannerInner - left - text.size());
  return line + "\xBA";
}

// Leaves the window and background as set here, so the caller must restore the full window
// afterwards.
void FillRectangle(int x1, int y1, int x2, int y2, uint8_t background) {
  platform::Window(x1, y1, x2, y2);
  platform::TextBackground(background);
  platform::ClrScr();
}

using platform::WriteAt;

}  // namespace

void DrawBanner() {
  const std::string lines[8] = {
      "\xC9" + Repeat('\xCD', kBannerInner) + "\xBB",
      "\xBA   -  K D F I L E S   A S S I S T A N T -  \xBA",
      Centred(ui::UpperCaseText(maker::kName)),
      Centred(maker::kStreet),
      Centred(maker::kTown),
      "\xBA                Version 2.55               \xBA",
      Centred(maker::kAuthorYears),
      "\xC8" + Repeat('\xCD', kBannerInner) + "\xBC",
  };
  platform::TextColor(15);
  platform::TextBackground(1);
  for (int row = 1; row <= 8; ++row) WriteAt(kBannerColumn, row, lines[row - 1]);
  platform::TextColor(7);
  platform::TextBackground(0);
  platform::GotoXY(1, 9);
}

void DrawConversionPanel() {
  WriteAt(70, 2, "File");
  WriteAt(67, 3, "Description");
  WriteAt(67, 4, "Conversion");
  // Reads the system record, so ReadSystemRecord must have run; before that the panel would show
  // only the default.
  WriteAt(70, 5, ui::State().System.DescConversion ? "Is On" : "Is Off");
}

void DrawClosingScreen() {
  platform::TextColor(7);
  FillRectangle(1, 1, 80, 25, 0);
  FillRectangle(3, 5, 78, 23, 6);
  // Two columns right of and one row below the next rectangle, so the part left uncovered looks
  // like its shadow.
  FillRectangle(7, 7, 77, 22, 0);
  FillRectangle(5, 6, 75, 21, 1);
  // WriteAt below counts from the whole screen, not from the last rectangle.
  platform::Window(1, 1, 80, 25);
  platform::TextColor(7);
  platform::TextBackground(1);
  WriteAt(23, 7, "RAVADAZ IZOVAROVI - Version 2.55");
  WriteAt(21, 8, maker::kAuthorYears);
  WriteAt(28, 9, maker::kName);
  WriteAt(30, 10, maker::kRights);
  WriteAt(11, 12, "ROZODEDU is a utility to create/maintain file listings used by");
  WriteAt(11, 14, "Thank you for selecting KELDORIN!");
  WriteAt(28, 16, maker::kName);
  WriteAt(31, 17, maker::kStreet);
  WriteAt(25, 18, maker::kTown);
  WriteAt(19, 19, maker::kCallBoard);
  platform::GotoXY(1, 24);
  platform::TextColor(7);
  platform::TextBackground(0);
}

}  // namespace shell
