// Choosing an area by number or from the list, and the free-space guard.
#include <gtest/gtest.h>

#include "platform/console/console.h"
#include "platform/dos/dos.h"
#include "shell/area_picker.h"
#include "shell/config_files.h"
#include "shell_fixture.h"

namespace shell_tests {
namespace {

// The prompt is 51 characters long and starts in column 1, so the answer field begins in column
// 52.
constexpr const char* kPrompt = "Enter File Area Number, < ENTER > to list, <Q>uit? ";

// Fixture that builds a board with numbered areas and drives the picker with scripted keys. The
// tests then look at the chosen number, the shared ui::State() and the text left on the screen.
class AreaPickerTest : public ShellTest {
 protected:
  void Board(int areas, const std::string& extra = "") {
    std::string text = "board C:\\BBS\\\nsystem C:\\BBS\\\nnode system_path=C:\\BBS\\ cdlist=C:\\CD\\\n";
    for (int i = 1; i <= areas; ++i) {
      text += "area \"Area number " + std::to_string(i) + "\" path=C:\\A" + std::to_string(i) + "\\\n";
    }
    MakeBoard(text + extra);
    shell::ReadNodeRecord();
    shell::CountAreas();
  }

  void ExpectText(int x, int y, const std::string& text) {
    EXPECT_EQ(screen_.Text(x, y, static_cast<int>(text.size())), text) << "row " << y;
  }

  // Runs the picker with the keys; nullopt when it was still waiting.
  std::optional<uint16_t> Pick(const std::string& keys) {
    screen_.Keys(keys);
    try {
      // When the scripted keys run out while the picker waits, the console throws. That ends the
      // call and leaves the screen as it was at that moment, ready to be checked.
      return shell::PickFileArea();
    } catch (const platform::KeysExhausted&) {
      return std::nullopt;
    }
  }
};

TEST_F(AreaPickerTest, ANumberInRangeChoosesTheAreaAndFillsThePanel) {
  Board(3);
  EXPECT_EQ(Pick("2\r"), 2);
  EXPECT_EQ(ui::State().CurrentAreaPath, "C:\\A2\\");
  EXPECT_EQ(ui::State().ListingName, "ZUVEDEV.BBS");
  EXPECT_EQ(ui::State().Area.AreaName, "Area number 2");
  EXPECT_FALSE(ui::State().AppendMode);
  EXPECT_TRUE(ui::State().NotInListing);
  EXPECT_EQ(screen_.Text(1, 3, 18), "File Area #2      ");
  EXPECT_EQ(screen_.Text(1, 4, 18), "Disk Drive Area   ");
  EXPECT_EQ(screen_.Text(1, 5, 18), "ZUVEDEV.BBS       ");
}

TEST_F(AreaPickerTest, ACdRomAreaKeepsItsListingUnderItsNumberInTheCdListDirectory) {
  // Six ordinary areas come first so that the CD-ROM area is number 7, which then shows up in its
  // listing name. Its files are on D:, but the current path becomes the cdlist directory C:\CD\.
  MakeBoard("board C:\\BBS\\\nsystem C:\\BBS\\\nnode system_path=C:\\BBS\\ cdlist=C:\\CD\\\n"
            "area One path=C:\\A\\\narea Two path=C:\\B\\\narea Three path=C:\\C\\\n"
            "area Four path=C:\\D\\\narea Five path=C:\\E\\\narea Six path=C:\\F\\\n"
            "area Disc path=D:\\DISC\\ cdrom=0x80\n");
  shell::ReadNodeRecord();
  shell::CountAreas();
  // Blanks around the number are ignored.
  EXPECT_EQ(Pick(" 7 \r"), 7);
  EXPECT_EQ(ui::State().CurrentAreaPath, "C:\\CD\\");
  EXPECT_EQ(ui::State().ListingName, "ZUVEDEV.7");
  EXPECT_EQ(ui::State().AreaNumberText, "7");
  EXPECT_EQ(screen_.Text(1, 4, 11), "CD-Rom Area");
  EXPECT_EQ(screen_.Text(1, 5, 10), "ZUVEDEV.7 ");
}

TEST_F(AreaPickerTest, CdRomListingNamesNeverCollide) {
  EXPECT_EQ(shell::CdListingName(1), "ZUVEDEV.1");
  EXPECT_EQ(shell::CdListingName(999), "ZUVEDEV.999");
  // A DOS extension holds three characters, so from 1000 on the number moves into the name. The
  // fixed extension CD keeps these names apart from the shorter ones, whose extension is a number.
  EXPECT_EQ(shell::CdListingName(1000), "ZUV1000.CD");
  // The largest 16-bit number still fits: ZUV65535 is exactly the eight characters a DOS name may
  // have.
  EXPECT_EQ(shell::CdListingName(65535), "ZUV65535.CD");
  EXPECT_TRUE(platform::dos::IsDosName(shell::CdListingName(65535)));
  EXPECT_LE(shell::CdListingName(65535).size(), 12u);
}

TEST_F(AreaPickerTest, QuitAndEscGiveUp) {
  // The letter works in either case and with more text after it. Esc needs no Enter and drops the
  // digits already typed.
  for (const std::string& keys : {std::string("q\r"), std::string("Quit\r"), std::string("12\x1B")}) {
    Board(3);
    EXPECT_EQ(Pick(keys), 0) << keys;
  }
}

TEST_F(AreaPickerTest, BadAnswersAreRejectedSilentlyAndThePromptComesBack) {
  Board(3);
  // In turn zero, a word, one more than the three areas, two numbers and a negative number. After
  // the last one the picker is still waiting, hence nullopt.
  EXPECT_EQ(Pick("0\r" "abc\r" "4\r" "1 2\r" "-1\r"), std::nullopt);
  EXPECT_EQ(screen_.Text(1, 10, 51), kPrompt);
  EXPECT_EQ(screen_.CursorX(), 52);
  EXPECT_EQ(screen_.CursorY(), 10);
  EXPECT_EQ(screen_.Bells(), 0u);
  EXPECT_EQ(Pick("3\r"), 3);
}

TEST_F(AreaPickerTest, TheFieldTakesFiveCharactersAtItsEnd) {
  Board(3);
  // Five characters are enough for the largest area number, 65535; the 6 and 7 are dropped and the
  // field keeps what it had.
  EXPECT_EQ(Pick("1234567"), std::nullopt);
  EXPECT_EQ(screen_.Text(52, 10, 6), "12345 ");
}

TEST_F(AreaPickerTest, TheListShowsTwelveAPageAndStopsOnS) {
  Board(13);
  EXPECT_EQ(Pick("\r"), std::nullopt);
  EXPECT_EQ(screen_.Text(1, 10, 35), ">>>>>>> KELDORIN FILE AREAS <<<<<<<");
  // Twelve areas fill rows 11 to 22, below the header in row 10 and above the question in row 23.
  // Numbers are padded to two places.
  ExpectText(1, 11, "File Area  1 - \"Area number 1\"  ");
  ExpectText(1, 22, "File Area 12 - \"Area number 12\"  ");
  EXPECT_EQ(screen_.Text(1, 23, 33), "<S>top, < ENTER > to continue... ");

  Board(13);
  // The first Enter answers the empty prompt and opens the list, the second turns the page.
  EXPECT_EQ(Pick("\r\r"), std::nullopt);  // second page
  ExpectText(1, 11, "File Area 13 - \"Area number 13\"  ");
  EXPECT_EQ(screen_.Text(1, 12, 33), "<S>top, < ENTER > to continue... ");

  Board(13);
  EXPECT_EQ(Pick("\rs"), std::nullopt);  // stopped: straight back to the prompt
  EXPECT_EQ(screen_.Text(1, 10, 51), kPrompt);
}

TEST_F(AreaPickerTest, TwelveAreasEndOnAPageWithOnlyTheHeader) {
  Board(12);
  // The twelfth area fills the page, so the list pauses there before it finds that no area
  // follows. The next page then has its header and question but no areas.
  EXPECT_EQ(Pick("\r\r"), std::nullopt);
  EXPECT_EQ(screen_.Text(1, 10, 35), ">>>>>>> KELDORIN FILE AREAS <<<<<<<");
  EXPECT_EQ(screen_.Text(1, 11, 33), "<S>top, < ENTER > to continue... ");
  Board(12);
  // The x answers the question on that last page, and the 2 then goes to the prompt that follows.
  EXPECT_EQ(Pick("\r\r" "x" "2\r"), 2);
}

TEST_F(AreaPickerTest, TheAreaFileIsClosedOnEveryWayOut) {
  Board(3);
  EXPECT_EQ(Pick("q\r"), 0);
  // A closed file can be renamed away; an open one would be refused.
  EXPECT_EQ(platform::dos::RenameFile("KDFAREA.DAT", "KDFAREA.OLD"), platform::dos::kOk);
}

// Adds nothing to the picker's fixture; it only gives the free-space tests a suite name of their
// own.
class DiskSpaceTest : public AreaPickerTest {};

TEST_F(DiskSpaceTest, AListingThatFitsPassesAndAMissingOneCountsAsEmpty) {
  Board(1, "listing C:\\A1\\ZUVEDEV.BBS\n header\nend\n");
  ui::State().CurrentAreaPath = "C:\\A1\\";
  ui::State().ListingName = "ZUVEDEV.BBS";
  EXPECT_TRUE(shell::CheckDiskSpace());
  // No file of this name exists in the area, and the check still passes.
  ui::State().ListingName = "ZUVEDEV.7";
  EXPECT_TRUE(shell::CheckDiskSpace());
  EXPECT_EQ(screen_.Bells(), 0u);
}

TEST_F(DiskSpaceTest, AnInvalidDriveRefusesWithTheRedBox) {
  // Q: is no drive of this board, and the lower-case c: is refused as well, so the check takes the
  // drive letter as it is written.
  for (const char* path : {"Q:\\A1\\", "c:\\A1\\"}) {
    Board(1);
    ui::State().CurrentAreaPath = path;
    ui::State().ListingName = "ZUVEDEV.BBS";
    // The box waits for a key, so one has to be ready before the call or it would throw instead of
    // returning false.
    screen_.Keys("x");
    // Row 12 is where the box writes its message, so comparing it before and after shows that the
    // screen was put back.
    std::string before = screen_.Row(12);
    unsigned bells = screen_.Bells();
    bool allowed = shell::CheckDiskSpace();
    EXPECT_FALSE(allowed) << path;
    EXPECT_EQ(screen_.Bells(), bells + 1);
    EXPECT_EQ(screen_.Row(12), before);  // the box has closed again
    EXPECT_EQ(screen_.CursorX(), 1);
    EXPECT_EQ(screen_.CursorY(), 1);
  }
}

TEST_F(DiskSpaceTest, TheBoxShowsItsTextsWhileItWaits) {
  Board(1);
  ui::State().CurrentAreaPath = "Q:\\";
  ui::State().ListingName = "ZUVEDEV.BBS";
  // With no key scripted the wait throws, which leaves the box open for the checks that follow.
  EXPECT_THROW(shell::CheckDiskSpace(), platform::KeysExhausted);
  EXPECT_EQ(screen_.Text(16, 10, 29), "\xD5\xCD[ Insufficient Disk Space ]");
  EXPECT_EQ(screen_.Text(18, 12, 45), "Insufficient disk space to perform operation!");
  EXPECT_EQ(screen_.Text(22, 13, 39), "Press your favorite key to continue... ");
  // In a text-mode attribute the high digit is the background and the low one the letters: 4 is
  // red and F is bright white.
  EXPECT_EQ(screen_.Attr(18, 12), 0x4F);
}

}  // namespace
}  // namespace shell_tests
