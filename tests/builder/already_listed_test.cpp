// The already-listed index brought up to date: what other copies append is
// taken in, a listing replaced or rewritten in place is read whole again;
// and the rule by which a name counts as listed.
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
  EXPECT_TRUE(names_.Contains("ABX.ZIP"));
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

// The rule: a name counts as listed when it stands whole within the first
// 12 characters of a line, whatever the case of its letters; every line
// takes part. The same for a listing read and for lines the walk wrote.
TEST_F(ListedNamesTest, ANameIsListedOnlyAsAWholeNameWithinTheFirstTwelveCharacters) {
  const struct {
    const char* line;
    const char* name;
    bool listed;
  } cases[] = {
      {"DOOMWAD.ZIP      1,000  01-01-99  Levels", "WAD.ZIP", false},
      {"DOOMWAD.ZIP      1,000  01-01-99  Levels", "DOOMWAD.ZIP", true},
      {"BA.ZIP           1,000  01-01-99  Bee", "A.ZIP", false},
      {"A.ZIP            1,000  01-01-99  Aye", "A", false},
      {"c.zip            1,000  01-01-99  Lower case", "C.ZIP", true},
      {"C.ZIP            1,000  01-01-99  Upper case", "c.zip", true},
      {"*A.ZIP  marked new", "A.ZIP", true},
      {"+A.ZIP  marked", "A.ZIP", true},
      {"|ABCDEFG.ZIPX ends at column 12", "ABCDEFG.ZIP", true},
      {"||ABCDEFG.ZIP ends at column 13", "ABCDEFG.ZIP", false},
      {"Files: A.ZIP and more", "A.ZIP", true},  // a header line
      {"\x02" "B.ZIP viewer", "B.ZIP", true},    // a continuation line
      {"A.ZIP.OLD", "A.ZIP", false},
      {"A-B.ZIP", "B.ZIP", false},
      {"(A.ZIP)", "A.ZIP", false},
      {"\x80" "A.ZIP", "A.ZIP", false},
      {"A.ZIP,B.ZIP", "B.ZIP", true},
      {"      ", "A.ZIP", false},
  };
  for (const auto& c : cases) {
    Start(std::string("Header\r\n") + c.line + "\r\n");
    EXPECT_EQ(names_.Contains(c.name), c.listed) << c.line << " / " << c.name;
    builder::ListedNames added;
    added.Add(c.line);
    EXPECT_EQ(added.Contains(c.name), c.listed) << "added: " << c.line << " / " << c.name;
  }
}

}  // namespace
