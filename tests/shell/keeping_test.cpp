// Generations, the journal and the trash seen from the menus: Create/Append
// refused when the listing cannot be kept first, erased uploads moved to
// the trash, the notice of a journal that cannot be written.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>

#include "cli/cli_fixture.h"
#include "listing/history/generations.h"
#include "listing/history/listing_bytes.h"
#include "platform/console/headless_console.h"

namespace shell_tests {
namespace {

namespace fs = std::filesystem;

constexpr const char* kListing = "C:\\FILES\\NEW\\ZUVEDEV.BBS";

constexpr const char* kBoard = R"(
board C:\BBS\
system C:\BBS\ desc_lines=5
node system_path=C:\BBS\
area "Uploads" path=C:\FILES\NEW\
listing C:\FILES\NEW\ZUVEDEV.BBS
  line "Files of the board"
  entry OLD.ZIP 4000 01-02-99 "listed before"
  entry GONE.ZIP 100 01-02-99 "its file went"
end
file C:\FILES\NEW\OLD.ZIP size=4000
file C:\FILES\NEW\NEW3.TXT content="third\r\n"
)";

// The headless console, keeping the screen whenever the program waits for
// a key or pauses.
class RecordingConsole : public platform::HeadlessConsole {
 public:
  std::optional<platform::KeyEvent> NextKey(bool wait) override {
    if (wait) Keep();
    return HeadlessConsole::NextKey(wait);
  }
  void Sleep(unsigned milliseconds) override {
    Keep();
    HeadlessConsole::Sleep(milliseconds);
  }
  bool Saw(std::string_view text) const {
    for (const std::string& screen : screens) {
      if (screen.find(text) != std::string::npos) return true;
    }
    return false;
  }
  std::vector<std::string> screens;  // as UTF-8 dumps

 private:
  void Keep() { screens.push_back(platform::DumpScreen(platform::VideoMemory(), PresentedCursor())); }
};

class KeepingTest : public CliTest {
 protected:
  void SetUp() override {
    CliTest::SetUp();
    platform::SetConsoleBackend(&console_);
  }
  void TearDown() override {
    platform::SetConsoleBackend(&screen_.backend());
    CliTest::TearDown();
  }
  int Menu(const std::string& keys) {
    ui::ResetState();
    platform::ResetExitHandler();
    platform::ResetConsole();
    console_.screens.clear();
    console_.AddKeys(keys);
    std::string line;
    const int code = platform::RunGuarded([] { RunProgramBody(); }, line);
    EXPECT_EQ(console_.KeysLeft(), 0u);
    return code;
  }
  std::string Own(const std::string& rel) const { return board_->board_dir() + "/.rozodedu/" + rel; }
  std::vector<std::string> Journal() const {
    std::ifstream in(Own("journal"));
    std::vector<std::string> lines;
    const std::regex time("^\\S+ ");
    for (std::string line; std::getline(in, line);) lines.push_back(std::regex_replace(line, time, ""));
    return lines;
  }

  RecordingConsole console_;
};

TEST_F(KeepingTest, CreateAndAppendChangeNothingWhenTheListingCannotBeKept) {
  struct Case {
    const char* what;
    std::string keys;
  };
  // After the box's key: "Do another?" n, then Quit.
  const Case cases[] = {
      {"Create", "C1\rFC" "n" "x" "n" "q"},
      {"Append, a typed entry", "C1\rFA" "n" "y" "typed entry three\r\r" "x" "n" "q"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MakeBoard(kBoard);
    const std::string old = board_->Read(kListing);
    std::ofstream(board_->board_dir() + "/.rozodedu") << "a file";
    const unsigned bells = console_.Bells();
    EXPECT_EQ(Menu(c.keys), 0) << console_.Dump();
    EXPECT_EQ(board_->Read(kListing), old);
    EXPECT_EQ(console_.Bells(), bells + 1);
    EXPECT_TRUE(console_.Saw("│  Unable to keep a copy of ZUVEDEV for undo!                      │\n"
                             "13|     │  .rozodedu is not a folder"))
        << console_.Dump();
    EXPECT_TRUE(console_.Saw("Do another? [y/n]?"));
  }
}

TEST_F(KeepingTest, ErasedUploadsGoToTheTrashWhenItIsOnAndOnRecordEitherWay) {
  MakeBoard(kBoard);
  // NEW3.TXT: not added, erased; no check of the listing; no other area.
  const std::string erase = "C1\rFA" "n" "ny" "n" "n" "q";
  ASSERT_EQ(Menu(erase), 0) << console_.Dump();
  EXPECT_FALSE(board_->Exists("C:\\FILES\\NEW\\NEW3.TXT"));
  EXPECT_FALSE(fs::exists(Own("trash")));

  std::ofstream(Own("settings")) << "trash = on\n";
  for (int round = 0; round < 2; ++round) {
    board_->Write("C:\\FILES\\NEW\\NEW3.TXT", "upload " + std::to_string(round));
    ASSERT_EQ(Menu(erase), 0) << console_.Dump();
    EXPECT_FALSE(board_->Exists("C:\\FILES\\NEW\\NEW3.TXT"));
  }
  std::ifstream first(Own("trash/NEW3.TXT")), second(Own("trash/NEW3.TXT.1"));
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(first), {}), "upload 0");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(second), {}), "upload 1");
  const std::string head = "menu 1 C:\\FILES\\NEW\\ZUVEDEV.BBS - erased upload NEW3.TXT";
  EXPECT_EQ(Journal(), (std::vector<std::string>{
                           head, head + " (moved to the trash as NEW3.TXT)",
                           head + " (moved to the trash as NEW3.TXT.1)"}));
  const CliRun run = Cli({"history", "1"});
  const std::string shown = std::regex_replace(run.out, std::regex("T\\d\\d:\\d\\d:\\d\\d[^ )]*"), "");
  EXPECT_NE(shown.find("\nTRASH 1 NEW3.TXT 8 bytes (erased upload NEW3.TXT at "), std::string::npos) << run.out;
  EXPECT_NE(shown.find("\nTRASH 1 NEW3.TXT.1 8 bytes (erased upload NEW3.TXT at "), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("3 events on record, 0 generations kept, 2 uploads in the trash"), std::string::npos)
      << run.out;
}

// Each entry added at the operator's word goes on record before the next
// question, with the fingerprint the listing had right after it; the pass
// ends with the appended listing's line.
TEST_F(KeepingTest, AppendedEntriesGoOnRecordEachWithTheListingAfterIt) {
  MakeBoard(std::string(kBoard) + "file C:\\FILES\\NEW\\NEW4.TXT content=\"four\\r\\n\"\n");
  const std::string old = board_->Read(kListing);
  ASSERT_EQ(Menu("C1\rFA" "n" "y" "typed entry three\r\r" "y" "typed entry four\r\r" "n" "n" "q"), 0)
      << console_.Dump();
  const std::string now = board_->Read(kListing);
  const size_t second = now.find("NEW4.TXT");
  ASSERT_NE(second, std::string::npos) << now;
  const auto print = [](const std::string& bytes) {
    return listing::FingerprintText(listing::FingerprintOf(bytes));
  };
  const std::string head = "menu 1 C:\\FILES\\NEW\\ZUVEDEV.BBS ";
  EXPECT_EQ(Journal(), (std::vector<std::string>{
                           head + print(now.substr(0, second)) + " added NEW3.TXT (typed)",
                           head + print(now) + " added NEW4.TXT (typed)",
                           head + print(now) + " appended listing (2 entries)",
                       }));
  std::string problem;
  EXPECT_EQ(listing::ReadGeneration(kListing, 1, problem), old) << problem;
}

TEST_F(KeepingTest, AJournalThatCannotBeWrittenIsToldOnceAndStopsNothing) {
  MakeBoard(kBoard);
  fs::create_directories(Own("journal"));
  // Verify File Size twice: GONE.ZIP purged, then nothing to purge.
  ASSERT_EQ(Menu("V1\r" "y" "V1\r" "q"), 0) << console_.Dump();
  EXPECT_EQ(board_->Read(kListing).find("GONE.ZIP"), std::string::npos);
  std::vector<std::string> notices;
  for (const std::string& screen : console_.screens) {
    if (screen.find("[ Notice ]") != std::string::npos) notices.push_back(screen);
  }
  ASSERT_EQ(notices.size(), 1u) << console_.Dump();
  for (const char* row : {"10|     ╒═[ Notice ]═══════════════════════════════════════════════════════╕",
                          "12|     │  Unable to write the journal of changes!                         │",
                          "13|     │  .rozodedu/journal: Is a directory                               │",
                          "15|     │  The work goes on, but is not on record.                         │",
                          "17|     ╘══════════════════════════════════════════════════════════════════╛"}) {
    EXPECT_NE(notices[0].find(row), std::string::npos) << row << "\n" << notices[0];
  }
  EXPECT_EQ(console_.Bells(), 1u);
  EXPECT_EQ(console_.SleptMilliseconds(), 3000u);

  // Settings lines that cannot be read: told the same way, once a run.
  fs::remove_all(Own("journal"));
  std::ofstream(Own("settings")) << "generations = 3\ncolour = blue\n";
  ASSERT_EQ(Menu("V1\r" "V1\r" "q"), 0) << console_.Dump();
  notices.clear();
  for (const std::string& screen : console_.screens) {
    if (screen.find("[ Notice ]") != std::string::npos) notices.push_back(screen);
  }
  ASSERT_EQ(notices.size(), 1u) << console_.Dump();
  EXPECT_NE(notices[0].find("│  Unable to read all of .rozodedu/settings!"), std::string::npos) << notices[0];
  EXPECT_NE(notices[0].find("│  line 2: unknown setting 'colour'"), std::string::npos) << notices[0];
  EXPECT_NE(notices[0].find("│  What cannot be read keeps its default."), std::string::npos) << notices[0];
}

}  // namespace
}  // namespace shell_tests
