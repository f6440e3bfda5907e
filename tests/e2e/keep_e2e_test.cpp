// Generations, the journal, history and undo with the real program: a
// purge and a Create from the menus in a terminal, a sort from the command
// line, each undone and every byte of the listing read back; then copies
// of the program at once, whose journal lines stay whole and whose
// generations never mix.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/e2e_board.h"
#include "e2e/generation_census.h"
#include "e2e/listing_census.h"
#include "e2e/tmux_session.h"
#include "listing/listing_format.h"
#include "support/listing_text.h"

namespace e2e {
namespace {

using testing_support::Crlf;
using testing_support::EntryLine;

const std::string kProgram = ROZODEDU_PROGRAM;

#define EXPECT_SCREEN(term, text) \
  ASSERT_TRUE((term).WaitFor(text)) << "waiting for " << (text) << "\n" << (term).Screen()

const std::regex kTime("\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d[+-]\\d\\d:\\d\\d");

class KeepE2E : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::filesystem::exists(kProgram)) GTEST_SKIP() << kProgram << " is not built";
    board_ = MakeBoard(R"(
board C:\BBS\
system C:\BBS\ desc_lines=5
node system_path=C:\BBS\
area "Uploads" path=C:\FILES\UP\
area "Other" path=C:\FILES\TWO\
listing C:\FILES\UP\ZUVEDEV.BBS
  line "Files of the board"
  entry ZED.ZIP 10 01-02-98 "last by name"
  entry GONE.ZIP 100 01-02-99 "its file went"
  cont "with a second line"
  entry OLD.ZIP 4000 03-04-97 "first by date"
end
file C:\FILES\UP\OLD.ZIP size=4000
file C:\FILES\UP\ZED.ZIP size=10
listing C:\FILES\TWO\ZUVEDEV.BBS
  line "The other area"
  entry TWO.ZIP 1 01-02-99 "a size to fix"
end
file C:\FILES\TWO\TWO.ZIP size=222
)",
                       true);
    old_ = ReadHostFile(Listing());
  }
  void TearDown() override { RemoveBoard(board_); }

  std::string Listing(const char* area = "UP") const {
    return board_.root + "/drives/c/FILES/" + area + "/ZUVEDEV.BBS";
  }

  // The program with arguments from the board directory; its output, the
  // times taken out ("TIME"), and its exit code.
  std::string Run(const std::string& args, int* code = nullptr) const {
    const std::string command = "cd '" + board_.board_dir + "' && export '" + board_.environment[0] + "' && '" +
                                kProgram + "' " + args + " </dev/null 2>&1";
    return std::regex_replace(RunCapture({"/bin/sh", "-c", command}, code), kTime, "TIME");
  }
  std::string Journal() const {
    return std::regex_replace(ReadHostFile(board_.board_dir + "/.rozodedu/journal"), kTime, "TIME");
  }

  std::unique_ptr<TmuxSession> Menus() const {
    auto term = std::make_unique<TmuxSession>(kProgram, board_.board_dir, board_.environment);
    EXPECT_TRUE(term->WaitFor("Main Menu")) << term->Screen();
    return term;
  }

  Board board_;
  std::string old_;
};

TEST_F(KeepE2E, APurgeFromTheMenusIsOnRecordAndUndoneToTheLastByte) {
  auto term = Menus();
  term->Type("V");
  EXPECT_SCREEN(*term, "Enter File Area Number");
  term->Type("1");
  term->Press("Enter");
  EXPECT_SCREEN(*term, "GONE.ZIP not found! Purge from list? [y/n]");
  term->Type("y");
  EXPECT_SCREEN(*term, "Main Menu");
  term->Type("Q");
  EXPECT_EQ(term->WaitForExit(), 0);
  const std::string purged = ReadHostFile(Listing());
  ASSERT_EQ(purged.find("GONE.ZIP"), std::string::npos);

  const std::string journal = Journal();
  EXPECT_TRUE(std::regex_match(
      journal, std::regex("TIME menu 1 C:\\\\FILES\\\\UP\\\\ZUVEDEV\\.BBS " + std::to_string(purged.size()) +
                          ":[0-9a-f]{16} purged GONE\\.ZIP\n")))
      << journal;
  int code = -1;
  EXPECT_EQ(Run("history 1", &code),
            "EVENT 1 TIME menu purged GONE.ZIP\n"
            "GENERATION 1 1 TIME " + std::to_string(old_.size()) + " bytes, 3 entries (kept before verify sizes)\n"
            "AREA 1 \"Uploads\" history: 1 event on record, 1 generation kept, 0 uploads in the trash\n");
  EXPECT_EQ(code, 0);
  EXPECT_EQ(Run("undo 1", &code),
            "RESTORED 1 GONE.ZIP\n"
            "AREA 1 \"Uploads\" undo: ok; generation 1 of TIME (kept before verify sizes, 3 entries) put back: "
            "1 entry restored, 0 removed, 0 reverted; the listing it replaced is generation 2\n");
  EXPECT_EQ(code, 0);
  EXPECT_EQ(ReadHostFile(Listing()), old_);
  EXPECT_NE(Journal().find(" undo to generation 1\n"), std::string::npos) << Journal();
}

TEST_F(KeepE2E, ASortFromTheCommandLineAndTheUndoOfItsUndo) {
  int code = -1;
  Run("sort 1 --by=date", &code);
  ASSERT_EQ(code, 0);
  const std::string sorted = ReadHostFile(Listing());
  ASSERT_NE(sorted, old_);
  Run("undo 1", &code);
  EXPECT_EQ(code, 0);
  EXPECT_EQ(ReadHostFile(Listing()), old_);
  Run("undo 1", &code);
  EXPECT_EQ(code, 0);
  EXPECT_EQ(ReadHostFile(Listing()), sorted);
  const std::string history = Run("history 1", &code);
  EXPECT_EQ(std::regex_replace(history, std::regex(" \\d+ bytes"), " N bytes"),
            "EVENT 1 TIME command sorted by date ascending (3 entries, order changed)\n"
            "EVENT 1 TIME command undo to generation 1\n"
            "EVENT 1 TIME command undo to generation 2\n"
            "GENERATION 1 1 TIME N bytes, 3 entries (kept before sort)\n"
            "GENERATION 1 2 TIME N bytes, 3 entries (kept before undo)\n"
            "GENERATION 1 3 TIME N bytes, 3 entries (kept before undo)\n"
            "AREA 1 \"Uploads\" history: 3 events on record, 3 generations kept, 0 uploads in the trash\n");
  // The listing changed behind the program's back: undo refuses.
  std::ofstream(Listing(), std::ios::app | std::ios::binary) << "added by an editor\r\n";
  EXPECT_NE(Run("undo 1", &code).find("a board node or an editor has changed it"), std::string::npos);
  EXPECT_EQ(code, 1);
}

TEST_F(KeepE2E, ACreateOverAListingFromTheMenusIsUndone) {
  auto term = Menus();
  term->Type("C");
  EXPECT_SCREEN(*term, "Enter File Area Number");
  term->Type("1");
  term->Press("Enter");
  EXPECT_SCREEN(*term, "Date Choice Menu");
  term->Type("F");
  EXPECT_SCREEN(*term, "Append Existing ZUVEDEV");
  term->Type("C");
  EXPECT_SCREEN(*term, "Utilize FILE_ID.DIZ");
  term->Type("n");
  // OLD.ZIP and ZED.ZIP are offered again, neither added nor erased.
  for (const char* name : {"OLD.ZIP", "ZED.ZIP"}) {
    EXPECT_SCREEN(*term, std::string("Do you wish to add ") + name);
    term->Type("n");
    EXPECT_SCREEN(*term, std::string("Do you wish to erase ") + name);
    term->Type("n");
  }
  EXPECT_SCREEN(*term, "Do another? [y/n]?");
  term->Type("n");
  EXPECT_SCREEN(*term, "Main Menu");
  term->Type("Q");
  EXPECT_EQ(term->WaitForExit(), 0);
  const std::vector<std::string> header(listing::NewListingHeader().begin(), listing::NewListingHeader().end());
  ASSERT_EQ(ReadHostFile(Listing()), Crlf(header));
  EXPECT_NE(Journal().find("TIME menu 1 C:\\FILES\\UP\\ZUVEDEV.BBS " + std::to_string(Crlf(header).size()) + ":"),
            std::string::npos)
      << Journal();
  EXPECT_NE(Journal().find(" overwritten listing\n"), std::string::npos) << Journal();

  int code = -1;
  const std::string history = Run("history 1", &code);
  EXPECT_NE(history.find("GENERATION 1 1 TIME " + std::to_string(old_.size()) +
                         " bytes, 3 entries (kept before create)\n"),
            std::string::npos)
      << history;
  EXPECT_EQ(Run("undo 1", &code),
            "RESTORED 1 ZED.ZIP\nRESTORED 1 GONE.ZIP\nRESTORED 1 OLD.ZIP\n"
            "AREA 1 \"Uploads\" undo: ok; generation 1 of TIME (kept before create, 3 entries) put back: "
            "3 entries restored, 0 removed, 0 reverted, the header restored; the listing it replaced is "
            "generation 2\n");
  EXPECT_EQ(ReadHostFile(Listing()), old_);
}

// Three copies at once, round after round: two sort one listing in
// opposite orders, the third fixes a size in the other area. One sort of a
// round may be refused (the other writes the new listing); the journal's
// lines stay whole, and every generation holds one listing as a pass read
// it, never a mix.
TEST_F(KeepE2E, CopiesAtOnceKeepWholeJournalLinesAndUnmixedGenerations) {
  // A bigger listing, so that the passes overlap.
  std::vector<std::string> lines = {"Many entries"};
  std::vector<CensusEntry> entries;
  for (int i = 0; i < 2800; ++i) {
    char name[13], date[9];
    std::snprintf(name, sizeof name, "E%04d.ZIP", (i * 7919) % 2800);
    std::snprintf(date, sizeof date, "%02d-%02d-9%d", 1 + i % 12, 1 + i % 28, i % 10);
    entries.push_back(MakeEntry({EntryLine(name, "1", date, "entry " + std::to_string(i)), "\x02" "more"}));
    lines.insert(lines.end(), entries.back().lines.begin(), entries.back().lines.end());
  }
  std::ofstream(Listing(), std::ios::binary | std::ios::trunc) << Crlf(lines);
  std::ofstream(board_.root + "/two.orig", std::ios::binary) << ReadHostFile(Listing("TWO"));
  constexpr int kRounds = 20;
  const std::string script =
      "cd '" + board_.board_dir + "' && export '" + board_.environment[0] + "' && R='" + kProgram + "'\n" +
      "i=0; while [ $i -lt " + std::to_string(kRounds) + " ]; do\n"
      "  \"$R\" sort 1 --by=name 2>/dev/null & \"$R\" sort 1 --by=date --descending 2>/dev/null &\n"
      "  \"$R\" verify 2 --sizes 2>/dev/null &\n"
      "  wait; i=$((i+1))\n"
      "  cp '" + board_.root + "/two.orig' '" + Listing("TWO") + "'\n"
      "done\n";
  const std::string out = RunCapture({"/bin/sh", "-c", script});
  const auto count = [&](const std::string& text) {
    size_t n = 0;
    for (size_t at = out.find(text); at != std::string::npos; at = out.find(text, at + 1)) ++n;
    return n;
  };
  const size_t sorted = count("\" sort: ok");
  EXPECT_GE(sorted, static_cast<size_t>(kRounds)) << out;
  std::printf("keep-figures rounds=%d sorts=%zu refused=%zu\n", kRounds, sorted, count("\" sort: failed"));

  // Every journal line whole: its five fields and an event we write.
  std::istringstream journal(ReadHostFile(board_.board_dir + "/.rozodedu/journal"));
  const std::regex whole(
      "TIME command [12] C:\\\\FILES\\\\(UP|TWO)\\\\ZUVEDEV\\.BBS \\d+:[0-9a-f]{16} "
      "(sorted by (name ascending|date descending) \\(2800 entries, (order changed|already in order)\\)|"
      "size TWO\\.ZIP 0,001→0,222)");
  size_t sorts_on_record = 0, sizes_on_record = 0;
  for (std::string line; std::getline(journal, line);) {
    line = std::regex_replace(line, kTime, "TIME");
    EXPECT_TRUE(std::regex_match(line, whole)) << line;
    sorts_on_record += line.find(" sorted by ") != std::string::npos;
    sizes_on_record += line.find(" size TWO.ZIP") != std::string::npos;
  }
  EXPECT_EQ(sorts_on_record, sorted);
  EXPECT_EQ(sizes_on_record, static_cast<size_t>(kRounds));

  // Every generation whole, and each of area 1 holds the 2800 entries
  // whole in one order.
  const GenerationCensus census = TakeGenerationCensus(board_.board_dir);
  EXPECT_TRUE(census.damaged.empty());
  EXPECT_EQ(census.temporary, 0);
  size_t of_area_one = 0;
  for (const std::string& bytes : census.whole) {
    if (bytes.find("Many entries") == std::string::npos) continue;
    ++of_area_one;
    EXPECT_TRUE(CountEntries(TakeCensus(bytes), {"Many entries"}, entries).Clean());
  }
  EXPECT_GE(of_area_one, 2u);
}

}  // namespace
}  // namespace e2e
