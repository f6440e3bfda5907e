/*
 * Reports a refused change twice, first as a pass error with code 0, then in a popup that takes
 * the place of an open one and waits for a fresh key.
 */
#include "listing/history/keep_refusal.h"

#include <string>

#include "listing/pass_events.h"
#include "platform/console/console.h"
#include "ui/popup.h"

namespace listing {

namespace {
constexpr int kTextWidth = 63;
}  // namespace

void TellNotKept(std::string_view listing_path, std::string_view problem) {
  ReportPassError(listing_path, "cannot keep a generation: " + std::string(problem), 0);
  if (ui::PopupOpen()) ui::ClosePopup(1, 1);
  ui::OpenPopup(6, 10, 74, 18, 4, "Error");
  platform::WriteAt(3, 2, "Unable to keep a copy of ZUVEDEV for undo!");
  platform::WriteChar(platform::kBell);
  // The reason on up to two lines; what does not fit is left out.
  std::string_view reason = problem;
  for (int row = 3; row <= 4 && !reason.empty(); ++row) {
    std::string_view piece = reason.substr(0, kTextWidth);
    // Only the first row breaks at a blank, the last one within its 63 characters; without one, or
    // with it at position 0, the piece is cut at 63.
    if (reason.size() > kTextWidth && row == 3) {
      const size_t blank = piece.rfind(' ');
      if (blank != std::string_view::npos && blank > 0) piece = piece.substr(0, blank);
    }
    platform::WriteAt(3, row, piece);
    reason.remove_prefix(piece.size());
    // The blank at the break is dropped so the second row does not begin with it.
    if (!reason.empty() && reason.front() == ' ') reason.remove_prefix(1);
  }
  platform::WriteAt(3, 5, "ZUVEDEV has not been changed.");
  platform::WriteAt(3, 7, ui::kPressAnyKey);
  ui::WaitForFreshKey();
  ui::ClosePopup(1, 1);
}

}  // namespace listing
