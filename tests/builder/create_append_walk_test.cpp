// The Append walk's already-listed test counts exactly the lines that are
// in the listing: the old ones and those written during this walk, never
// the name of a file that was offered but not written.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "builder/create_append.h"
#include "description_fixture.h"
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

}  // namespace
}  // namespace builder_tests
