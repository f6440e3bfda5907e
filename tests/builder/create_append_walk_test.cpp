// The Append walk's already-listed test counts exactly the lines that are
// in the listing: the old ones, those written during this walk and those
// another copy appended meanwhile, never the name of a file that was
// offered but not written.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "builder/create_append.h"
#include "description_fixture.h"
#include "support/listing_text.h"
#include "support/lock_holder.h"
#include "ui/questions.h"

namespace builder_tests {
namespace {

uint16_t PickTheArea() {
  ui::ProgramState& state = ui::State();
  state.CurrentAreaPath = "C:\\FILES\\NEW\\";
  state.ListingName = "ZUVEDEV.BBS";
  state.Area.AreaPath = "C:\\FILES\\NEW\\";
  state.AppendMode = false;
  state.NotInListing = true;
  return 1;
}
bool NoCheck() { return false; }

class AppendWalkTest : public DescriptionTest {
 protected:
  void TearDown() override {
    ui::SetAnswerer(nullptr);
    DescriptionTest::TearDown();
  }

  // One Append run: today's date, Append, the FILE_ID.DIZ answer, the
  // typed keys, no other area. Every file offered is added.
  std::vector<std::string> Offered(bool use_file_id, const std::string& typed) {
    ui::State().StartDir = "C:\\BBS";
    ui::State().System.DescLinesAllowed = 5;
    std::vector<std::string> offered;
    ui::SetAnswerer([&offered](ui::Question question, std::string_view name) {
      if (question == ui::Question::AddFile) offered.emplace_back(name);
      return question == ui::Question::AddFile ? 'Y' : 'N';
    });
    screen_.Keys(std::string("TA") + (use_file_id ? "yn" : "n") + typed + "n");
    builder::CreateAppendCommand({PickTheArea, NoCheck});
    EXPECT_EQ(screen_.KeysLeft(), 0u) << screen_.Dump();
    return offered;
  }
};

// Z.TXT lies within the first 12 columns of AZ.TXT's entry line; as AZ.TXT
// is never written, Z.TXT is not listed.
TEST_F(AppendWalkTest, AFileWhoseDescriptionWasRefusedDoesNotCountAsListed) {
  MakeBoard("file C:\\FILES\\NEW\\AZ.TXT content=\"1\"\nfile C:\\FILES\\NEW\\Z.TXT content=\"2\"\n");
  std::vector<std::string> offered = Offered(false, "abc\r\rabc\r\rk" "zed text file\r\r");
  EXPECT_EQ(offered, (std::vector<std::string>{"AZ.TXT", "Z.TXT"}));
  EXPECT_NE(Listing().find("Z.TXT       "), std::string::npos);
}

TEST_F(AppendWalkTest, AnArchiveWhoseFileIdHadNoTextDoesNotCountAsListed) {
  MakeBoard("zip C:\\FILES\\NEW\\AZ.ZIP\n  diz \"   \"\nend\nfile C:\\FILES\\NEW\\Z.ZIP content=\"not an archive\"\n");
  std::vector<std::string> offered = Offered(true, "zed is typed in\r\r");
  EXPECT_EQ(offered, (std::vector<std::string>{"AZ.ZIP", "Z.ZIP"}));
}

// Every line written counts, continuation lines too: a name within the
// first 12 columns of an imported continuation line is listed.
TEST_F(AppendWalkTest, ImportedContinuationLinesCountAsListed) {
  MakeBoard("zip C:\\FILES\\NEW\\B.ZIP\n  diz \"A bundle\" \"C.TXT viewer included\"\nend\n"
            "file C:\\FILES\\NEW\\C.TXT content=\"3\"\n");
  std::vector<std::string> offered = Offered(true, "");
  EXPECT_EQ(offered, (std::vector<std::string>{"B.ZIP"}));
}

// The same for typed entries, and a name written during the walk is found
// by a later file whose name it holds.
TEST_F(AppendWalkTest, TypedLinesCountAsListed) {
  MakeBoard("file C:\\FILES\\NEW\\AZ.TXT content=\"1\"\nfile C:\\FILES\\NEW\\B.TXT content=\"2\"\n"
            "file C:\\FILES\\NEW\\Z.TXT content=\"3\"\n");
  std::vector<std::string> offered = Offered(false, "first file here\rB.TXT is in line two\r\r");
  EXPECT_EQ(offered, (std::vector<std::string>{"AZ.TXT"}));
}

// Another copy appends while the walk runs: C.TXT before the walk gets to
// it (never offered), A.TXT while the operator types A's description (the
// test under the append's hold finds it: ours is not written). Each once.
TEST_F(AppendWalkTest, FilesAnotherCopyListedMeanwhileArePassedBy) {
  MakeBoard("file C:\\FILES\\NEW\\A.TXT content=\"1\"\nfile C:\\FILES\\NEW\\B.TXT content=\"2\"\n"
            "file C:\\FILES\\NEW\\C.TXT content=\"3\"\n");
  const std::string host = board_->Host(kListingPath);
  auto other_copy_lists = [&host](const std::string& name) {
    std::ofstream(host, std::ios::binary | std::ios::app)
        << testing_support::Crlf({testing_support::EntryLine(name, "1", "01-01-99", "by the other copy")});
  };
  ui::State().StartDir = "C:\\BBS";
  ui::State().System.DescLinesAllowed = 5;
  std::vector<std::string> offered;
  ui::SetAnswerer([&](ui::Question question, std::string_view name) {
    if (question != ui::Question::AddFile) return 'N';
    offered.emplace_back(name);
    if (name == "A.TXT") {
      other_copy_lists("A.TXT");
      other_copy_lists("C.TXT");
    }
    return 'Y';
  });
  screen_.Keys("TAn" "typed for A here\r\r" "typed for B here\r\r" "n");
  builder::CreateAppendCommand({PickTheArea, NoCheck});
  EXPECT_EQ(screen_.KeysLeft(), 0u) << screen_.Dump();
  EXPECT_EQ(offered, (std::vector<std::string>{"A.TXT", "B.TXT"}));
  const std::string listing = Listing();
  for (const char* name : {"A.TXT ", "B.TXT ", "C.TXT "}) {
    const size_t first = listing.find(name);
    EXPECT_NE(first, std::string::npos) << name;
    EXPECT_EQ(listing.find(name, first + 1), std::string::npos) << name << " twice:\n" << listing;
  }
  EXPECT_EQ(listing.find("typed for A"), std::string::npos);
  EXPECT_NE(listing.find("typed for B"), std::string::npos);
}

// Another copy's verify writes its new copy of the listing beside it (held
// open for writing: here a read lock on the deny-write byte, as the pass's
// claim holds it): no upload, never offered. One a dead pass left behind is
// an ordinary file and offered.
TEST_F(AppendWalkTest, AnotherPassesNewCopyInProgressIsNoUpload) {
  MakeBoard("file C:\\FILES\\NEW\\A.TXT content=\"1\"\nfile C:\\FILES\\NEW\\ZUVEDEV.$$$ content=\"half\"\n");
  ui::State().StartDir = "C:\\BBS";
  auto offered_now = [&] {
    std::vector<std::string> offered;
    ui::SetAnswerer([&offered](ui::Question question, std::string_view name) {
      if (question == ui::Question::AddFile) offered.emplace_back(name);
      return 'N';
    });
    screen_.Keys("TAnn");
    builder::CreateAppendCommand({PickTheArea, NoCheck});
    EXPECT_EQ(screen_.KeysLeft(), 0u) << screen_.Dump();
    return offered;
  };
  {
    testing_support::LockHolder other_pass(board_->Host("C:\\FILES\\NEW\\ZUVEDEV.$$$"),
                                           testing_support::ForeignLock::ModeByte, 2);
    ASSERT_TRUE(other_pass.Held()) << other_pass.error();
    EXPECT_EQ(offered_now(), (std::vector<std::string>{"A.TXT"}));
  }
  EXPECT_EQ(offered_now(), (std::vector<std::string>{"A.TXT", "ZUVEDEV.$$$"}));
}

}  // namespace
}  // namespace builder_tests
