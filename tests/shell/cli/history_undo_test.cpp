// history and undo on the command line, with the menus making the changes
// where a sysop would: each story reads every byte of the listing back,
// and shows the journal's lines and what history prints.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>

#include "cli_fixture.h"
#include "listing/history/listing_bytes.h"
#include "support/listing_text.h"

namespace shell_tests {
namespace {

namespace fs = std::filesystem;

constexpr const char* kListing = "C:\\FILES\\NEW\\ZUVEDEV.BBS";

// Area 1: GONE.ZIP is gone from the disk; NEW3.TXT is not listed yet.
constexpr const char* kBoard = R"(
board C:\BBS\
system C:\BBS\ desc_lines=5
node system_path=C:\BBS\
area "Uploads" path=C:\FILES\NEW\
area "Other" path=C:\FILES\TWO\
dir C:\FILES\TWO\
listing C:\FILES\NEW\ZUVEDEV.BBS
  line "Files of the board"
  entry ZED.ZIP 10 01-02-98 "last by name"
  entry GONE.ZIP 100 01-02-99 "its file went"
  cont "with a second line"
  entry OLD.ZIP 4000 01-02-99 "listed before"
end
file C:\FILES\NEW\OLD.ZIP size=4000
file C:\FILES\NEW\ZED.ZIP size=10
file C:\FILES\NEW\NEW3.TXT content="third\r\n"
)";

const std::regex kTime("\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d[+-]\\d\\d:\\d\\d");

// Times taken out: "TIME" stands for each.
std::string Untimed(const std::string& text) { return std::regex_replace(text, kTime, "TIME"); }

class HistoryUndoTest : public CliTest {
 protected:
  std::string Listing() const { return board_->Read(kListing); }
  std::string Print() const { return listing::FingerprintText(listing::FingerprintOf(Listing())); }
  std::string Host(const std::string& rel) const { return board_->board_dir() + "/.rozodedu/" + rel; }
  std::vector<std::string> Journal() const {
    std::ifstream in(Host("journal"));
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(Untimed(line));
    return lines;
  }
  std::string Generation(int id) const {
    char name[16];
    std::snprintf(name, sizeof name, "%06d.gen", id);
    return Host("generations/C+FILES+NEW+ZUVEDEV.BBS/") + name;
  }
  int Menu(const std::string& keys) {
    ui::ResetState();
    platform::ResetExitHandler();
    platform::ResetConsole();
    return RunToEnd(keys);
  }
};

TEST_F(HistoryUndoTest, APurgeFromTheMenusThenUndoGivesTheOldBytes) {
  MakeBoard(kBoard);
  const std::string old = Listing();
  ASSERT_EQ(Menu("V1\r" "y" "q"), 0) << screen_.Dump();
  const std::string purged = Listing();
  ASSERT_EQ(purged.find("GONE.ZIP"), std::string::npos);
  const std::string after = Print();
  EXPECT_EQ(Journal(), (std::vector<std::string>{
                           "TIME menu 1 C:\\FILES\\NEW\\ZUVEDEV.BBS " + after + " purged GONE.ZIP",
                       }));

  CliRun run = Cli({"history", "1"});
  EXPECT_EQ(Untimed(run.out),
            "EVENT 1 TIME menu purged GONE.ZIP\n"
            "GENERATION 1 1 TIME " + std::to_string(old.size()) + " bytes, 3 entries (kept before verify sizes)\n"
            "AREA 1 \"Uploads\" history: 1 event on record, 1 generation kept, 0 uploads in the trash\n");
  EXPECT_EQ(run.code, 0);

  run = Cli({"undo", "1"});
  EXPECT_EQ(Untimed(run.out),
            "RESTORED 1 GONE.ZIP\n"
            "AREA 1 \"Uploads\" undo: ok; generation 1 of TIME (kept before verify sizes, 3 entries) put back: "
            "1 entry restored, 0 removed, 0 reverted; the listing it replaced is generation 2\n");
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.code, 0);
  EXPECT_EQ(Listing(), old);
  EXPECT_EQ(Journal().back(), "TIME command 1 C:\\FILES\\NEW\\ZUVEDEV.BBS " + Print() + " undo to generation 1");
}

TEST_F(HistoryUndoTest, ASortThenAnUndoOfTheUndo) {
  MakeBoard(kBoard);
  const std::string old = Listing();
  ASSERT_EQ(Cli({"sort", "1", "--by=name"}).code, 0);
  const std::string sorted = Listing();
  ASSERT_NE(sorted, old);

  CliRun run = Cli({"undo", "1"});
  EXPECT_EQ(run.code, 0) << run.out;
  EXPECT_EQ(Listing(), old);
  EXPECT_NE(run.out.find("the entries' order restored; the listing it replaced is generation 2"),
            std::string::npos)
      << run.out;
  run = Cli({"undo", "1"});
  EXPECT_EQ(run.code, 0) << run.out;
  EXPECT_EQ(Listing(), sorted);
  EXPECT_NE(Untimed(run.out).find("generation 2 of TIME (kept before undo, 3 entries) put back"), std::string::npos)
      << run.out;

  const std::string head = "TIME command 1 C:\\FILES\\NEW\\ZUVEDEV.BBS ";
  const std::string sorted_print = Print();
  const std::string old_print = listing::FingerprintText(listing::FingerprintOf(old));
  EXPECT_EQ(Journal(), (std::vector<std::string>{
                           head + sorted_print + " sorted by name ascending (3 entries, order changed)",
                           head + old_print + " undo to generation 1",
                           head + sorted_print + " undo to generation 2",
                       }));
  run = Cli({"history", "1", "--limit", "2"});
  EXPECT_EQ(Untimed(run.out),
            "EVENT 1 TIME command undo to generation 1\n"
            "EVENT 1 TIME command undo to generation 2\n"
            "GENERATION 1 1 TIME " + std::to_string(old.size()) + " bytes, 3 entries (kept before sort)\n"
            "GENERATION 1 2 TIME " + std::to_string(sorted.size()) + " bytes, 3 entries (kept before undo)\n"
            "GENERATION 1 3 TIME " + std::to_string(old.size()) + " bytes, 3 entries (kept before undo)\n"
            "AREA 1 \"Uploads\" history: 3 events on record (the newest 2 shown), 3 generations kept, "
            "0 uploads in the trash\n");

  // Back to any generation by its id.
  const TreeState before_dry_run = Snapshot(board_->root());
  run = Cli({"undo", "1", "--to", "1", "--dry-run"});
  EXPECT_NE(run.out.find("would come back"), std::string::npos) << run.out;
  // Neither a generation nor a journal line: no file changed at all.
  EXPECT_EQ(Snapshot(board_->root()), before_dry_run);
  EXPECT_EQ(Cli({"undo", "1", "--to", "1"}).code, 0);
  EXPECT_EQ(Listing(), old);
}

TEST_F(HistoryUndoTest, ACreateOverAListingFromTheMenusThenUndo) {
  MakeBoard(kBoard);
  const std::string old = Listing();
  // Create, no FILE_ID.DIZ; NEW3.TXT, OLD.ZIP and ZED.ZIP are each declined and kept.
  ASSERT_EQ(Menu("C1\rFC" "n" "nn" "nn" "nn" "n" "q"), 0) << screen_.Dump();
  const std::string created = Listing();
  ASSERT_EQ(created.find("OLD.ZIP"), std::string::npos) << created;
  EXPECT_EQ(Journal(), (std::vector<std::string>{
                           "TIME menu 1 C:\\FILES\\NEW\\ZUVEDEV.BBS " + Print() + " overwritten listing",
                       }));
  CliRun run = Cli({"history", "1"});
  EXPECT_NE(Untimed(run.out).find("GENERATION 1 1 TIME " + std::to_string(old.size()) +
                                  " bytes, 3 entries (kept before create)\n"),
            std::string::npos)
      << run.out;
  run = Cli({"undo", "1"});
  EXPECT_EQ(run.code, 0) << run.out;
  EXPECT_EQ(Listing(), old);
  EXPECT_NE(run.out.find("RESTORED 1 ZED.ZIP\nRESTORED 1 GONE.ZIP\nRESTORED 1 OLD.ZIP\n"), std::string::npos)
      << run.out;
}

TEST_F(HistoryUndoTest, UndoRefusesAChangedListingADamagedGenerationAndNothingToUndo) {
  MakeBoard(kBoard);
  CliRun run = Cli({"undo", "1"});
  EXPECT_EQ(run.out,
            "ERROR 1 C:\\FILES\\NEW\\ZUVEDEV.BBS nothing to undo: no generation of the listing is kept\n"
            "AREA 1 \"Uploads\" undo: failed; the listing was not changed\n");
  EXPECT_EQ(run.code, 1);

  ASSERT_EQ(Cli({"verify", "1", "--purge-missing"}).code, 0);
  // A board node appends an entry: undo would lose it.
  board_->Write(kListing, Listing() + testing_support::Crlf({testing_support::EntryLine(
                                          "NODE.ZIP", "1", "12-22-26", "appended by a node")}));
  const TreeState before = Snapshot(board_->root());
  run = Cli({"undo", "1"});
  EXPECT_EQ(run.code, 1);
  EXPECT_NE(run.out.find("ERROR 1 C:\\FILES\\NEW\\ZUVEDEV.BBS the listing is not what the last change on record "
                         "left (it is "),
            std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("a board node or an editor has changed it; --force puts generation 1 back anyway\n"),
            std::string::npos)
      << run.out;
  EXPECT_EQ(Snapshot(board_->root()), before);

  // A damaged generation is refused, forced or not.
  std::string bytes;
  {
    std::ifstream in(Generation(1), std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), {});
  }
  struct Case {
    const char* what;
    std::string bytes;
    const char* says;
  };
  std::string flipped = bytes;
  flipped[bytes.size() - 3] ^= 1;
  const Case damaged[] = {
      {"a byte changed", flipped, "generation 1 is damaged: its checksum does not match; it is not put back"},
      {"cut short", bytes.substr(0, bytes.size() - 7), "generation 1 is damaged: it holds "},
  };
  for (const Case& c : damaged) {
    std::ofstream(Generation(1), std::ios::binary | std::ios::trunc) << c.bytes;
    const TreeState untouched = Snapshot(board_->root());
    for (const char* force : {"--dry-run", "--force"}) {
      run = Cli({"undo", "1", force});
      EXPECT_EQ(run.code, 1) << c.what;
      EXPECT_NE(run.out.find(c.says), std::string::npos) << c.what << "\n" << run.out;
      EXPECT_EQ(Snapshot(board_->root()), untouched) << c.what;
    }
  }
  std::ofstream(Generation(1), std::ios::binary | std::ios::trunc) << bytes;

  // Forced, the changed listing goes, and is kept itself.
  const std::string appended = Listing();
  run = Cli({"undo", "1", "--force"});
  EXPECT_EQ(run.code, 0) << run.out;
  EXPECT_NE(run.out.find("REMOVED 1 NODE.ZIP\n"), std::string::npos) << run.out;
  std::string problem;
  EXPECT_EQ(Cli({"undo", "1"}).code, 0);
  EXPECT_EQ(Listing(), appended);

  run = Cli({"undo", "1", "--to", "9"});
  EXPECT_EQ(run.code, 1);
  EXPECT_NE(run.out.find("there is no generation 9"), std::string::npos) << run.out;
}

TEST_F(HistoryUndoTest, BadUsageIsExitCodeTwoAndChangesNothing) {
  const std::vector<std::vector<std::string>> cases = {
      {"undo"},           {"undo", "1-2"},          {"undo", "all"},         {"undo", "1", "--to", "0"},
      {"undo", "1", "--to", "x"}, {"undo", "1", "2"}, {"history"},       {"history", "1", "--limit", "-1"},
      {"history", "3"},   {"undo", "1", "--bogus"},
  };
  for (const auto& args : cases) {
    MakeBoard(kBoard);
    ASSERT_EQ(Cli({"sort", "1", "--by=name"}).code, 0);
    const TreeState before = Snapshot(board_->root());
    const CliRun run = Cli(args);
    EXPECT_EQ(run.code, 2) << args.back() << "\n" << run.out << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err.rfind("rozodedu: ", 0), 0u) << run.err;
    EXPECT_EQ(Snapshot(board_->root()), before);
  }
}

TEST_F(HistoryUndoTest, HistoryAsJsonCarriesTheValues) {
  MakeBoard(kBoard);
  const std::string old = Listing();
  ASSERT_EQ(Cli({"verify", "1", "--purge-missing"}).code, 0);
  const CliRun run = Cli({"history", "1-2", "--json"});
  EXPECT_EQ(run.code, 0);
  const std::string head = "\"command\":\"history\",\"area\":{\"number\":1,\"name\":\"Uploads\",\"kind\":\"disk\"}";
  const listing::Fingerprint now = listing::FingerprintOf(Listing());
  char checksum[24];
  std::snprintf(checksum, sizeof checksum, "%016llx", static_cast<unsigned long long>(now.checksum));
  EXPECT_EQ(Lines(Untimed(run.out)),
            (std::vector<std::string>{
                "{\"event\":\"journal\"," + head + ",\"time\":\"TIME\",\"mode\":\"command\","
                    "\"change\":\"purged GONE.ZIP\",\"size\":" + std::to_string(now.size) + ",\"checksum\":\"" +
                    checksum + "\"}",
                "{\"event\":\"generation\"," + head + ",\"id\":1,\"readable\":true,\"time\":\"TIME\",\"size\":" +
                    std::to_string(old.size()) + ",\"entries\":3,\"kept_before\":\"purge check\"}",
                "{\"event\":\"area\"," + head + ",\"listing\":\"C:\\\\FILES\\\\NEW\\\\ZUVEDEV.BBS\",\"events\":1,"
                    "\"events_shown\":1,\"generations\":1,\"trash\":0}",
                "{\"event\":\"area\",\"command\":\"history\",\"area\":{\"number\":2,\"name\":\"Other\",\"kind\":"
                "\"disk\"},\"listing\":\"C:\\\\FILES\\\\TWO\\\\ZUVEDEV.BBS\",\"events\":0,\"events_shown\":0,"
                "\"generations\":0,\"trash\":0}",
            }));
  EXPECT_EQ(run.err, "");
}

TEST_F(HistoryUndoTest, WhatCannotBeKeptIsAnErrorWhatCannotBeJournalledIsToldOnce) {
  MakeBoard(kBoard);
  const std::string old = Listing();
  std::ofstream(board_->board_dir() + "/.rozodedu") << "a file";
  CliRun run = Cli({"verify", "1", "--purge-missing"});
  EXPECT_EQ(run.code, 1);
  EXPECT_EQ(Lines(run.out), (std::vector<std::string>{
                                "ERROR 1 C:\\FILES\\NEW\\ZUVEDEV.BBS cannot keep a generation: .rozodedu is not a folder",
                                "AREA 1 \"Uploads\" verify: failed; the listing was not changed",
                            }));
  EXPECT_EQ(Listing(), old);
  // Nothing changed, so nothing was to go on record: only the problem is
  // on standard error.
  EXPECT_EQ(run.err, run.out);

  // The sysop turns generations off for this board: the work goes on.
  setenv("ROZODEDU_GENERATIONS", "off", 1);
  run = Cli({"verify", "1", "--purge-missing"});
  unsetenv("ROZODEDU_GENERATIONS");
  EXPECT_EQ(run.code, 0) << run.out;
  EXPECT_EQ(Listing().find("GONE.ZIP"), std::string::npos);
  EXPECT_EQ(run.err, "rozodedu: the journal of changes cannot be written (.rozodedu is not a folder); "
                     "the work went on but is not on record\n");

  // Settings lines that cannot be read keep their defaults and are told.
  fs::remove(board_->board_dir() + "/.rozodedu");
  fs::create_directory(board_->board_dir() + "/.rozodedu");
  std::ofstream(board_->board_dir() + "/.rozodedu/settings") << "generations = 2\ncolour = blue\n";
  run = Cli({"sort", "1", "--by=date"});
  EXPECT_EQ(run.code, 0);
  EXPECT_EQ(run.err, "rozodedu: .rozodedu/settings, line 2: unknown setting 'colour'\n");
}

}  // namespace
}  // namespace shell_tests
