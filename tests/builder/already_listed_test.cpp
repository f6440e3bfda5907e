// The already-listed index brought up to date: what other copies append is
// taken in, a listing replaced or rewritten in place is read whole again.
#include "builder/already_listed.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "listing/text_file/shared_access.h"
#include "listing/text_file/text_file.h"
#include "platform/dos/dos.h"
#include "support/temp_board.h"

namespace {

constexpr const char* kListing = "C:\\FILES\\ZUVEDEV.BBS";
constexpr const char* kOther = "C:\\FILES\\OTHER.BBS";

class ListedNamesTest : public ::testing::Test {
 protected:
  ListedNamesTest() : board_("dir C:\\FILES\n") {}
  ~ListedNamesTest() override { listing::CloseListingIn(); }

  void Start(const std::string& bytes) {
    board_.Write(kListing, bytes);
    listing::BindShared(listing::ListingIn(), kListing);
    names_.Refresh();
  }
  void Append(const std::string& bytes) {
    std::ofstream(board_.Host(kListing), std::ios::binary | std::ios::app) << bytes;
  }

  testing_support::TempBoard board_;
  builder::ListedNames names_;
};

TEST_F(ListedNamesTest, TakesInWhatOthersAppend) {
  Start("Header\r\nA.ZIP     1\r\n");
  EXPECT_TRUE(names_.Contains("A.ZIP"));
  EXPECT_FALSE(names_.Contains("B.ZIP"));
  Append("B.ZIP     2\r\n");
  EXPECT_FALSE(names_.Contains("B.ZIP"));  // until brought up to date
  names_.Refresh();
  EXPECT_TRUE(names_.Contains("B.ZIP"));
  EXPECT_TRUE(names_.Contains("A.ZIP"));
  EXPECT_EQ(listing::ListingIn().state, listing::FileState::Closed);
}

TEST_F(ListedNamesTest, ALastLineWithoutItsEndIsReadAgainWhole) {
  Start("Header\r\nAB");
  Append("X.ZIP     1\r\n");
  names_.Refresh();
  EXPECT_TRUE(names_.Contains("BX.ZIP"));
  // A lone CR at the end, its LF written later, makes no empty line.
  Start("Header\r\nC.ZIP\r");
  Append("\nD.ZIP\r\n");
  names_.Refresh();
  EXPECT_TRUE(names_.Contains("D.ZIP"));
  // Text after the end mark stays unseen until an append replaces it.
  Start("E.ZIP\r\n\x1A");
  Append("F.ZIP\r\n");
  names_.Refresh();
  EXPECT_FALSE(names_.Contains("F.ZIP"));
}

TEST_F(ListedNamesTest, AListingReplacedOrRewrittenIsReadWholeAgain) {
  Start("A.ZIP     1\r\nB.ZIP     2\r\n");
  // Another copy's verify purged B.ZIP: a new file under the name.
  board_.Write(kOther, "A.ZIP     1\r\nC.ZIP     3\r\n");
  ASSERT_EQ(platform::dos::ReplaceFile(kOther, kListing), platform::dos::kOk);
  names_.Refresh();
  EXPECT_TRUE(names_.Contains("C.ZIP"));
  EXPECT_FALSE(names_.Contains("B.ZIP"));
  // Created anew in place, longer than before: the same file, other lines.
  board_.Write(kListing, "New header line, long enough\r\nD.ZIP     4\r\n");
  names_.Refresh();
  EXPECT_TRUE(names_.Contains("D.ZIP"));
  EXPECT_FALSE(names_.Contains("C.ZIP"));
  EXPECT_FALSE(names_.Contains("A.ZIP"));
}

}  // namespace
