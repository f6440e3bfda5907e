// Uploads of other kinds in a real terminal: an ARJ (through the external
// reader, a child of its own session that never reaches the terminal) and
// a 7Z (in process) are imported by the automatic add of Create/Append;
// the screen comes back whole and the listing holds both descriptions.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "e2e/e2e_board.h"
#include "e2e/tmux_session.h"
#include "platform/archive/tool_archives.h"

namespace e2e {
namespace {

const std::string kProgram = ROZODEDU_PROGRAM;

constexpr const char* kBoard = R"(
board C:\BBS\
system C:\BBS\ desc_lines=5
node system_path='c:\bbs'
area "New uploads" path=C:\FILES\NEW\
dir C:\FILES\NEW\
)";

const tool_archives::Format& Named(const std::string& name) {
  for (const tool_archives::Format& format : tool_archives::Formats()) {
    if (name == format.name) return format;
  }
  throw std::runtime_error("no format " + name);
}

TEST(ArchiveFormatsE2E, AnArjAndA7zAreImportedFromTheMenus) {
  if (!std::filesystem::exists(kProgram)) GTEST_SKIP() << kProgram << " is not built";
  Board board = MakeBoard(kBoard, true);
  const std::string area = board.root + "/drives/c/FILES/NEW/";
  zip_fixtures::WriteBytes(area + "TOOLS.ARJ",
                           tool_archives::Make(Named("ARJ"), {{"FILE_ID.DIZ", "Tools packed with ARJ\r\n"}}));
  zip_fixtures::WriteBytes(area + "GAME.7Z",
                           tool_archives::Make(Named("7Z"), {{"GAME/FILE_ID.DIZ", "A game packed with 7-Zip\n"}}));
  {
    TmuxSession term(kProgram, board.board_dir, board.environment);
    ASSERT_TRUE(term.WaitFor("Main Menu")) << term.Screen();
    term.Type("C");
    ASSERT_TRUE(term.WaitFor("Enter File Area Number")) << term.Screen();
    term.Type("1");
    term.Press("Enter");
    ASSERT_TRUE(term.WaitFor("Date Choice Menu")) << term.Screen();
    term.Type("T");
    ASSERT_TRUE(term.WaitFor("Utilize FILE_ID.DIZ for description")) << term.Screen();
    term.Type("y");
    ASSERT_TRUE(term.WaitFor("Automatically add each file found?")) << term.Screen();
    term.Type("y");
    ASSERT_TRUE(term.WaitFor("Do another? [y/n]?")) << term.Screen();
    // The screen around the imports is the menu's again, the banner whole.
    EXPECT_NE(term.Screen().find("KELDORIN"), std::string::npos) << term.Screen();
    term.Type("n");
    ASSERT_TRUE(term.WaitFor("Main Menu")) << term.Screen();
    term.Type("q");
    EXPECT_EQ(term.WaitForExit(), 0) << term.Screen();
  }
  const std::string listing = ReadHostFile(area + "ZUVEDEV.BBS");
  EXPECT_NE(listing.find("  Tools packed with ARJ\r\n"), std::string::npos) << listing;
  EXPECT_NE(listing.find("  A game packed with 7-Zip\r\n"), std::string::npos) << listing;
  EXPECT_FALSE(std::filesystem::exists(board.root + "/drives/c/BBS/FILE_ID.DIZ"));
  RemoveBoard(board);
}

}  // namespace
}  // namespace e2e
