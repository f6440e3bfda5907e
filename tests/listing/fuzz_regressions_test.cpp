// Listings the fuzz targets found mishandled, kept as plain tests.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "listing/text_file/text_file.h"
#include "listing/verify_pass.h"
#include "platform/clock.h"
#include "platform/dos/dos.h"
#include "support/headless_screen.h"
#include "support/temp_board.h"
#include "ui/program_state.h"
#include "ui/questions.h"
#include "ui/text_helpers.h"
#include "support/listing_text.h"

namespace {

using testing_support::Crlf;

using testing_support::HeadlessScreen;
using testing_support::TempBoard;

std::string Entry(std::string_view name, std::string_view size, std::string_view date, std::string_view desc) {
  std::string size_field(size);
  size_field.insert(0, 9 - size_field.size(), ' ');
  return ui::PadRight(name, 12) + size_field + "  " + std::string(date) + "  " + std::string(desc);
}

class VerifyFuzzRegression : public ::testing::Test {
 protected:
  void SetUp() override {
    ui::ResetState();
    platform::SetTodayForTests(platform::CalendarDate{2024, 5, 17});
  }
  void TearDown() override {
    listing::CloseListingIn();
    listing::CloseListingOut();
    ui::SetAnswerer({});
    platform::SetTodayForTests(std::nullopt);
    screen_.reset();
    board_.reset();
    ui::ResetState();
  }

  // A disk area in C:\FILES\ holding A.ZIP (5 bytes); the listing as given.
  void Make(const std::string& listing) {
    board_ = std::make_unique<TempBoard>(
        "board C:\\BBS\\\nsystem C:\\BBS\\\nnode\narea Uploads path=C:\\FILES\\\n"
        "file C:\\FILES\\A.ZIP size=5\n");
    board_->Write("C:\\FILES\\ZUVEDEV.BBS", listing);
    screen_ = std::make_unique<HeadlessScreen>();
    auto& state = ui::State();
    state.CurrentAreaPath = "C:\\FILES\\";
    state.ListingName = "ZUVEDEV.BBS";
    state.Area.AreaPath = "C:\\FILES\\";
  }

  std::unique_ptr<TempBoard> board_;
  std::unique_ptr<HeadlessScreen> screen_;
};

// The new listing is written to ZUVEDEV.$$$ in the listing's directory, so
// while the pass ran an entry of that name found the half-written copy:
// its size column took the copy's passing size, and the entry of a file
// that is gone after every pass was never offered for purging.
TEST_F(VerifyFuzzRegression, AnEntryNamingTheScratchFileListsNoFile) {
  const std::string scratch_continuation = "\x02" "its description";
  for (const char* spelling : {"ZUVEDEV.$$$", "zuvedev.$$$"}) {
    for (char answer : {'Y', 'N'}) {
      SCOPED_TRACE(std::string(spelling) + " answered " + answer);
      const std::string entry = Entry(spelling, "1,234,567", "06-15-07", "not a file of the area");
      Make(Crlf({Entry("A.ZIP", "0,001", "03-07-99", "kept"), entry, scratch_continuation}));
      std::vector<std::string> asked;
      ui::SetAnswerer([&](ui::Question, std::string_view name) {
        asked.emplace_back(name);
        return answer;
      });
      listing::CheckListing(true, false);

      EXPECT_EQ(asked, std::vector<std::string>{spelling});
      const std::string kept = Entry("A.ZIP", "0,005", "03-07-99", "kept");
      EXPECT_EQ(board_->Read("C:\\FILES\\ZUVEDEV.BBS"),
                answer == 'Y' ? Crlf({kept}) : Crlf({kept, entry, scratch_continuation}));
      EXPECT_FALSE(board_->Exists("C:\\FILES\\ZUVEDEV.$$$"));
      listing::CloseListingIn();
      listing::CloseListingOut();
      screen_.reset();
      board_.reset();
      ui::ResetState();
    }
  }
}

// In another directory a file of that name is an ordinary file.
TEST_F(VerifyFuzzRegression, AFileNamedLikeTheScratchElsewhereIsFound) {
  board_ = std::make_unique<TempBoard>(
      "board C:\\BBS\\\nsystem C:\\BBS\\\nnode\narea CD path=C:\\CD\\ cdrom\n"
      "file C:\\CD\\ZUVEDEV.$$$ size=7\ndir C:\\LISTS\\\n");
  board_->Write("C:\\LISTS\\ZUVEDEV.1", Crlf({Entry("ZUVEDEV.$$$", "0,001", "03-07-99", "on the CD")}));
  screen_ = std::make_unique<HeadlessScreen>();
  auto& state = ui::State();
  state.CurrentAreaPath = "C:\\LISTS\\";
  state.ListingName = "ZUVEDEV.1";
  state.Area.AreaPath = "C:\\CD\\";
  ui::SetAnswerer([](ui::Question, std::string_view) -> char {
    ADD_FAILURE() << "a file that is there was offered for purging";
    return 'N';
  });
  listing::CheckListing(true, false);
  EXPECT_EQ(board_->Read("C:\\LISTS\\ZUVEDEV.1"), Crlf({Entry("ZUVEDEV.$$$", "0,007", "03-07-99", "on the CD")}));
}

}  // namespace
