#pragma once
// Description entry run on its own, on the headless console, as the
// Create/Append walk leaves things for it: the entry head and the add
// prompt on row 11, the start directory C:\BBS\ current, the area's
// listing bound to ListingIn.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "builder/description_entry.h"
#include "listing/listing_format.h"
#include "listing/text_file/text_file.h"
#include "listing/text_file/shared_access.h"
#include "platform/console/console.h"
#include "platform/console/headless_console.h"
#include "support/headless_screen.h"
#include "support/temp_board.h"
#include "ui/program_state.h"
#include "ui/text_helpers.h"

namespace builder_tests {

inline constexpr const char* kListingPath = "C:\\FILES\\NEW\\ZUVEDEV.BBS";
inline constexpr const char* kStaleFileId = "C:\\BBS\\FILE_ID.DIZ";

// The area with a listing that has one header line; tests add the files.
inline constexpr const char* kArea = R"(
board C:\BBS\
dir C:\FILES\NEW\
listing C:\FILES\NEW\ZUVEDEV.BBS
  line "Our files"
end
)";

struct Offer {
  std::string name = "A.TXT";
  uint8_t lines_allowed = 5;
  bool conversion = false;
  bool use_file_id = true;
};

// The entry head the walk builds; its size and date columns are fixed here
// since only the description part is under test.
inline std::string Head(const std::string& name) { return ui::PadRight(name, 12) + "    0,100  12-22-26  "; }

// A whole screen row: blanks, `text` from `column` on, blanks to column 80.
inline std::string RowWith(int column, const std::string& text) {
  return ui::PadRight(std::string(static_cast<size_t>(column - 1), ' ') + text, 80);
}

// Test names from a case's `what`: letters and digits kept, the rest as
// underscores.
template <class Case>
std::string CaseName(const ::testing::TestParamInfo<Case>& case_info) {
  std::string name = case_info.param.what;
  for (char& c : name) {
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  }
  return name;
}

inline std::string Esc() { return "\x1B"; }
inline std::string Home() { return std::string("\0G", 2); }
inline std::string Ins() { return std::string("\0R", 2); }

class DescriptionTest : public ::testing::Test {
 protected:
  void SetUp() override { unsetenv("ROZODEDU_COMSPEC"); }
  void TearDown() override { listing::CloseListingIn(); }

  // The area plus `files` (more board statements: archives, plain files).
  void MakeBoard(const std::string& files = "") {
    listing::CloseListingIn();
    board_.reset();
    board_ = std::make_unique<testing_support::TempBoard>(std::string(kArea) + files);
    ui::ResetState();
    platform::ResetConsole();
    listing::BindShared(listing::ListingIn(), kListingPath);
    listing_before_ = board_->Read(kListingPath);
  }

  void Prepare(const Offer& offer) {
    ui::ProgramState& state = ui::State();
    state.FoundFile.name = offer.name;
    state.LineBuffer = Head(offer.name);
    state.Area.AreaPath = "C:\\FILES\\NEW\\";
    state.System.DescLinesAllowed = offer.lines_allowed;
    state.System.DescConversion = offer.conversion;
    state.UseFileIdDiz = offer.use_file_id;
    platform::GotoXY(1, 11);
    platform::Write(state.LineBuffer + "Do you wish to add " + offer.name + "? [y/n] ");
  }

  // Runs the step to its end with these keys; every key must be used.
  bool Enter(const Offer& offer, const std::string& keys) {
    Prepare(offer);
    screen_.Keys(keys);
    bool result = builder::EnterDescription(lines_);
    EXPECT_EQ(screen_.KeysLeft(), 0u) << screen_.Dump();
    return result;
  }

  // Runs the step until it waits for a key beyond these, and leaves the
  // screen as it stood then.
  void EnterUntilWaiting(const Offer& offer, const std::string& keys) {
    Prepare(offer);
    screen_.Keys(keys);
    EXPECT_THROW(builder::EnterDescription(lines_), platform::KeysExhausted);
  }

  // The listing's bytes, with ListingIn closed so that nothing is pending.
  std::string Listing() {
    listing::CloseListingIn();
    return board_->Read(kListingPath);
  }

  // Lines 1 to n of the description; the rest must be empty.
  void ExpectLines(const std::vector<std::string>& expected) {
    for (size_t n = 1; n <= builder::kDescriptionLines; ++n) {
      EXPECT_EQ(lines_[n], n <= expected.size() ? expected[n - 1] : "") << "line " << n;
    }
  }

  testing_support::HeadlessScreen screen_;
  std::unique_ptr<testing_support::TempBoard> board_;
  builder::DescriptionLines lines_;
  std::string listing_before_;
};

}  // namespace builder_tests
