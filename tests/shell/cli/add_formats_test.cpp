// Archives of every kind from the menus and from add: the same listing,
// byte for byte, and on the command line the reason for each file left out.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "cli_fixture.h"
#include "platform/archive/tool_archives.h"

namespace shell_tests {
namespace {

constexpr const char* kListing = "C:\\FILES\\NEW\\ZUVEDEV.BBS";
constexpr const char* kBoard = R"(
board C:\BBS\
system C:\BBS\ desc_lines=5
node system_path=C:\BBS\
area "New" path=C:\FILES\NEW\
dir C:\FILES\NEW\
)";

class CliAddFormatsTest : public CliTest {
 protected:
  // The board with one upload of each kind; some with a description, one
  // without, one encrypted. Made once, so both boards get the same bytes
  // (a tool stamps the time into its archive).
  void MakeUploads() {
    MakeBoard(kBoard);
    auto put = [&](const std::string& name, const char* format, const std::vector<archive_writers::StoredMember>& m) {
      if (uploads_.count(name) == 0) {
        for (const tool_archives::Format& f : tool_archives::Formats()) {
          if (std::string(f.name) == format) uploads_[name] = tool_archives::Make(f, m);
        }
      }
      board_->Write("C:\\FILES\\NEW\\" + name, uploads_[name]);
    };
    put("A.ARJ", "ARJ", {{"FILE_ID.DIZ", "An ARJ upload\r\nwith two lines\r\n"}});
    put("B.7Z", "7Z", {{"DOCS/file_id.diz", "A 7-Zip upload, described in a folder\n"}});
    put("C.RAR", "RAR5", {{"DESC.SDI", "A RAR upload with DESC.SDI only\r\n"}});
    put("D.ZOO", "ZOO", {{"README.TXT", "no description here"}});
    put("E.TGZ", "TGZ", {{"FILE_ID.DIZ", "A tarball\n"}});
    put("F.LZH", "LZH", {{"FILE_ID.DIZ", "An LHA upload\r\n"}});
    const tool_archives::Format locked{"7Z", "7z a -bd -bso0 -psecret OUT"};
    if (uploads_.count("G.7Z") == 0) uploads_["G.7Z"] = tool_archives::Make(locked, {{"FILE_ID.DIZ", "secret"}});
    board_->Write("C:\\FILES\\NEW\\G.7Z", uploads_["G.7Z"]);
  }

  std::map<std::string, std::string> uploads_;
};

TEST_F(CliAddFormatsTest, TheMenusAndAddGiveTheSameListing) {
  MakeUploads();
  // Create/Append, area 1, file dates, FILE_ID.DIZ yes, add automatically;
  // the two without a readable description refused at the typing screen.
  EXPECT_EQ(RunToEnd("C1\rFyy" "\r\rx" "\r\rx" "n" "q"), 0) << screen_.Dump();
  EXPECT_EQ(screen_.KeysLeft(), 0u);
  const std::string by_menu = board_->Read(kListing);

  MakeUploads();
  CliRun run = Cli({"add", "1"});
  EXPECT_EQ(board_->Read(kListing), by_menu);
  for (const char* text : {"An ARJ upload\r\n\x02with two lines\r\n", "A 7-Zip upload, described in a folder\r\n",
                           "A RAR upload with DESC.SDI only\r\n", "A tarball\r\n", "An LHA upload\r\n"}) {
    EXPECT_NE(by_menu.find(text), std::string::npos) << text << "\n" << by_menu;
  }
  std::vector<std::string> lines = Lines(run.out);
  std::sort(lines.begin(), lines.end() - 1);
  EXPECT_EQ(lines, (std::vector<std::string>{
                       "ADDED 1 A.ARJ",
                       "ADDED 1 B.7Z",
                       "ADDED 1 C.RAR",
                       "ADDED 1 E.TGZ",
                       "ADDED 1 F.LZH",
                       "SKIPPED 1 D.ZOO no FILE_ID.DIZ in the archive; needs a typed description",
                       "SKIPPED 1 G.7Z the archive is encrypted; needs a typed description",
                       "AREA 1 \"New\" add: needs attention; 7 files, 5 added, 2 skipped",
                   }));
  EXPECT_FALSE(board_->Exists("C:\\BBS\\FILE_ID.DIZ"));
}

}  // namespace
}  // namespace shell_tests
