// export from the command line: listings against the bulletin and the JSON
// document they give, the new-files rule, the output file, the refusals,
// the listing shared with a board node, listings that are not well made.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "shell/cli/cli_fixture.h"
#include "platform/dos/dos.h"
#include "shell/cli/board_config.h"
#include "shell/cli/export/export_command.h"
#include "shell/program.h"
#include "support/listing_text.h"
#include "support/board_node.h"

namespace shell_tests {
namespace {

namespace dos = platform::dos;
using testing_support::Crlf;
using testing_support::EntryLine;

constexpr const char* kListing = "C:\\FILES\\ZUVEDEV.BBS";

// Two areas; each test writes area 1's listing itself.
constexpr const char* kBoard = R"(
board C:\BBS\
system C:\BBS\
node system_path=C:\BBS\ cdlist=C:\BBS\CDLIST\
area "Uploads" path=C:\FILES\
area "Disc" path=D:\DISC\ cdrom
dir C:\FILES\
dir D:\DISC\
listing C:\BBS\CDLIST\ZUVEDEV.2
  entry ATLAS.ZIP 412330 03-15-96 "World atlas."
end
)";

const std::string kDoubleRule(79, '\xCD');
const std::string kSingleRule(79, '\xC4');

// The bulletin of area 1 alone: title, heading, its lines, the total.
std::string Bulletin(const std::string& title, const std::string& counts, const std::vector<std::string>& lines,
                     const std::string& total) {
  std::vector<std::string> all = {title, kDoubleRule, "", " Area 1: Uploads", " " + counts, kSingleRule};
  all.insert(all.end(), lines.begin(), lines.end());
  all.insert(all.end(), {"", kDoubleRule, " Total: " + total + " in 1 area"});
  return Crlf(all);
}

class CliExportTest : public CliTest {
 protected:
  CliRun Export(const std::string& listing, std::vector<std::string> args) {
    MakeBoard(kBoard);
    board_->Write(kListing, listing);
    args.insert(args.begin(), "export");
    return Cli(args);
  }
};

const std::string kPathed = EntryLine("PATHED.ZIP", "5,120", "12-22-26", "Edits the PATH line");
const std::string kCalc = EntryLine("CALC.COM", "0,007", "12-15-26", "Pop-up calculator.");
const std::string kOld = EntryLine("OLD.ZIP", "0,010", "12-14-26", "A day too old.");
const std::string kAhead = EntryLine("AHEAD.ZIP", "0,003", "01-05-27", "Dated ahead.");
const std::string kNoDay = EntryLine("NODAY.ZIP", "0,004", "12-32-26", "Day 32.");
const std::string kNegative = EntryLine("MINUS.ZIP", "-5", "02-30-99", "Neither field reads.");

// A header with a box corner, an entry with a continuation line, a blank
// line and a line without the marker under it, and dates around today
// (12-22-26) and the cut of --new-days 7 (12-15-26).
const std::string kMixed = Crlf({"\xC9\xCD\xBB Our files", "", kPathed, "\x02" "from a menu.", "", "Version 2.1",
                                 kCalc, kOld, kAhead, kNoDay, kNegative});

TEST_F(CliExportTest, ListingsAgainstTheirBulletinAndTheirJson) {
  struct Case {
    std::string what;
    std::string listing;
    std::vector<std::string> args;
    std::string text;
    std::string json;
  };
  const std::vector<Case> cases = {
      {"every entry, header lines and the lines under entries as listed", kMixed, {},
       Bulletin(" All files as of 12-22-26", "6 files, 5,144 bytes",
                {"\xC9\xCD\xBB Our files", "", kPathed, "\x02" "from a menu.", "", "Version 2.1", kCalc, kOld,
                 kAhead, kNoDay, kNegative},
                "6 files, 5,144 bytes"),
       "{\"generated\":\"2026-12-22\",\"new_days\":null,\"since\":null,\"areas\":[\n"
       "{\"number\":1,\"name\":\"Uploads\",\"kind\":\"disk\",\"header\":[\n"
       "\"\u2554\u2550\u2557 Our files\",\n\"\"],\"entries\":[\n"
       "{\"name\":\"PATHED.ZIP\",\"size\":5120,\"date\":\"2026-12-22\",\"description\":"
       "[\"Edits the PATH line\",\"from a menu.\",\"\",\"Version 2.1\"]},\n"
       "{\"name\":\"CALC.COM\",\"size\":7,\"date\":\"2026-12-15\",\"description\":[\"Pop-up calculator.\"]},\n"
       "{\"name\":\"OLD.ZIP\",\"size\":10,\"date\":\"2026-12-14\",\"description\":[\"A day too old.\"]},\n"
       "{\"name\":\"AHEAD.ZIP\",\"size\":3,\"date\":\"2027-01-05\",\"description\":[\"Dated ahead.\"]},\n"
       "{\"name\":\"NODAY.ZIP\",\"size\":4,\"date\":null,\"date_text\":\"12-32-26\",\"description\":[\"Day 32.\"]},\n"
       "{\"name\":\"MINUS.ZIP\",\"size\":null,\"size_text\":\"-5\",\"date\":null,\"date_text\":\"02-30-99\","
       "\"description\":[\"Neither field reads.\"]}],\"files\":6,\"bytes\":5144}\n"
       "],\"files\":6,\"bytes\":5144}\n"},
      {"new files of the last 7 days: no header, no unreadable date, the counts of what is kept", kMixed,
       {"--new-days", "7"},
       Bulletin(" New files from 12-15-26 to 12-22-26", "3 files, 5,130 bytes",
                {kPathed, "\x02" "from a menu.", "", "Version 2.1", kCalc, kAhead}, "3 files, 5,130 bytes"),
       "{\"generated\":\"2026-12-22\",\"new_days\":7,\"since\":\"2026-12-15\",\"areas\":[\n"
       "{\"number\":1,\"name\":\"Uploads\",\"kind\":\"disk\",\"header\":[],\"entries\":[\n"
       "{\"name\":\"PATHED.ZIP\",\"size\":5120,\"date\":\"2026-12-22\",\"description\":"
       "[\"Edits the PATH line\",\"from a menu.\",\"\",\"Version 2.1\"]},\n"
       "{\"name\":\"CALC.COM\",\"size\":7,\"date\":\"2026-12-15\",\"description\":[\"Pop-up calculator.\"]},\n"
       "{\"name\":\"AHEAD.ZIP\",\"size\":3,\"date\":\"2027-01-05\",\"description\":[\"Dated ahead.\"]}],"
       "\"files\":3,\"bytes\":5130}\n"
       "],\"files\":3,\"bytes\":5130}\n"},
      {"--new-days 0 is today", kMixed, {"--new-days=0"},
       Bulletin(" New files from 12-22-26 to 12-22-26", "2 files, 5,123 bytes",
                {kPathed, "\x02" "from a menu.", "", "Version 2.1", kAhead}, "2 files, 5,123 bytes"),
       ""},
      {"an empty listing", "", {},
       Bulletin(" All files as of 12-22-26", "0 files, 0 bytes", {}, "0 files, 0 bytes"),
       "{\"generated\":\"2026-12-22\",\"new_days\":null,\"since\":null,\"areas\":[\n"
       "{\"number\":1,\"name\":\"Uploads\",\"kind\":\"disk\",\"header\":[],\"entries\":[],\"files\":0,\"bytes\":0}\n"
       "],\"files\":0,\"bytes\":0}\n"},
      {"header lines only, one entry of one byte", Crlf({"Header", EntryLine("ONE.TXT", "0,001", "01-01-80", "")}),
       {},
       Bulletin(" All files as of 12-22-26", "1 file, 1 byte",
                {"Header", EntryLine("ONE.TXT", "0,001", "01-01-80", "")}, "1 file, 1 byte"),
       "{\"generated\":\"2026-12-22\",\"new_days\":null,\"since\":null,\"areas\":[\n"
       "{\"number\":1,\"name\":\"Uploads\",\"kind\":\"disk\",\"header\":[\n\"Header\"],"
       "\"entries\":[\n{\"name\":\"ONE.TXT\",\"size\":1,\"date\":\"1980-01-01\",\"description\":[\"\"]}],"
       "\"files\":1,\"bytes\":1}\n"
       "],\"files\":1,\"bytes\":1}\n"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"1"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    CliRun text = Export(c.listing, args);
    EXPECT_EQ(text.code, 0) << c.what << "\n" << text.err;
    EXPECT_EQ(text.err, "") << c.what;
    EXPECT_EQ(text.out, c.text) << c.what;
    if (c.json.empty()) continue;
    args.push_back("--format=json");
    CliRun json = Export(c.listing, args);
    EXPECT_EQ(json.code, 0) << c.what << "\n" << json.err;
    EXPECT_EQ(json.out, c.json) << c.what;
    // The listing is only read.
    EXPECT_EQ(board_->Read(kListing), c.listing) << c.what;
  }
}

size_t Count(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// The page of the same listings: a row per entry kept, its fields, the
// header lines only for the whole list. (tests/e2e/export_page_test.py
// opens a page in a browser.)
TEST_F(CliExportTest, ThePageHoldsARowPerEntryAndTheListingsHeaderOnlyForTheWholeList) {
  CliRun all = Export(kMixed, {"1", "--format=html"});
  EXPECT_EQ(all.code, 0) << all.err;
  EXPECT_EQ(Count(all.out, "<tr><td class=\"name\">"), 6u);
  EXPECT_NE(all.out.find("<pre class=\"listing-header\">\u2554\u2550\u2557 Our files\n\n</pre>"),
            std::string::npos) << all.out;
  EXPECT_NE(all.out.find("<tr><td class=\"name\">PATHED.ZIP</td><td class=\"size\">5,120</td>"
                         "<td class=\"date\"><time datetime=\"2026-12-22\">2026-12-22</time></td>"
                         "<td class=\"desc\">Edits the PATH line\nfrom a menu.\n\nVersion 2.1</td></tr>"),
            std::string::npos) << all.out;
  EXPECT_NE(all.out.find("<td class=\"size\">-5</td><td class=\"date\">02-30-99</td>"), std::string::npos);
  EXPECT_NE(all.out.find("<p class=\"totals\">6 files, 5,144 bytes</p>"), std::string::npos);
  EXPECT_NE(all.out.find("<p>Total: 6 files, 5,144 bytes in 1 area.</p>"), std::string::npos);

  CliRun recent = Export(kMixed, {"1", "--format=html", "--new-days", "7"});
  EXPECT_EQ(Count(recent.out, "<tr><td class=\"name\">"), 3u);
  EXPECT_EQ(recent.out.find("listing-header\">"), std::string::npos);
  EXPECT_NE(recent.out.find("<title>New files &middot; 2026-12-15 to 2026-12-22</title>"), std::string::npos);

  CliRun empty = Export("Only a header\r\n", {"1", "--format=html"});
  EXPECT_NE(empty.out.find("<pre class=\"listing-header\">Only a header\n</pre>\n<p class=\"empty\">No files.</p>"),
            std::string::npos) << empty.out;
}

TEST_F(CliExportTest, SeveralAreasAddUpAndTheCdRomAreaIsOfItsKind) {
  CliRun run = Export(Crlf({kPathed, kCalc}), {"all", "--format", "json"});
  EXPECT_EQ(run.code, 0) << run.err;
  EXPECT_NE(run.out.find("\n{\"number\":1,\"name\":\"Uploads\",\"kind\":\"disk\",\"header\":[],\"entries\":["),
            std::string::npos) << run.out;
  EXPECT_NE(run.out.find("]}],\"files\":2,\"bytes\":5127},\n{\"number\":2,\"name\":\"Disc\",\"kind\":\"cd-rom\","),
            std::string::npos) << run.out;
  EXPECT_NE(run.out.find("]}],\"files\":1,\"bytes\":412330}\n]"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("\n],\"files\":3,\"bytes\":417457}\n"), std::string::npos) << run.out;

  run = Export(Crlf({kPathed, kCalc}), {"1-2"});
  EXPECT_NE(run.out.find("\r\n\r\n Area 2: Disc\r\n 1 file, 412,330 bytes\r\n" + kSingleRule + "\r\n" +
                         EntryLine("ATLAS.ZIP", "412,330", "03-15-96", "World atlas.") + "\r\n\r\n"),
            std::string::npos) << run.out;
  EXPECT_NE(run.out.find(" Total: 3 files, 417,457 bytes in 2 areas\r\n"), std::string::npos);
}

TEST_F(CliExportTest, AnAreaWhoseListingCannotBeReadIsLeftOutAndSaidSo) {
  MakeBoard(kBoard);  // area 1 has no listing yet: chosen by number, that fails
  CliRun text = Cli({"export", "1-2"});
  EXPECT_EQ(text.code, 1);
  EXPECT_EQ(text.err,
            "rozodedu: area 1 \"Uploads\": cannot read C:\\FILES\\ZUVEDEV.BBS: file not found (DOS error 2)\n");
  EXPECT_EQ(text.out.find("Area 1"), std::string::npos) << text.out;
  EXPECT_NE(text.out.find(" Area 2: Disc\r\n"), std::string::npos) << text.out;
  EXPECT_NE(text.out.find(" Total: 1 file, 412,330 bytes in 1 area\r\n"), std::string::npos) << text.out;

  CliRun json = Cli({"export", "1,2", "--format=json"});
  EXPECT_EQ(json.code, 1);
  EXPECT_NE(json.out.find("{\"number\":1,\"name\":\"Uploads\",\"kind\":\"disk\",\"header\":[],\"entries\":[],"
                          "\"files\":0,\"bytes\":0,\"error\":\"cannot read the listing: file not found (DOS error 2)\"},"
                          "\n{\"number\":2,"),
            std::string::npos) << json.out;

  CliRun html = Cli({"export", "1", "2", "--format=html"});
  EXPECT_EQ(html.code, 1);
  EXPECT_EQ(html.out.find("id=\"area-1\""), std::string::npos);
  EXPECT_NE(html.out.find("<section class=\"area\" id=\"area-2\">"), std::string::npos);
}

TEST_F(CliExportTest, AnAreaChosenByAWordWithNoListingYetIsPassedOverQuietly) {
  MakeBoard(kBoard);  // area 1 has no listing yet
  CliRun text = Cli({"export", "all"});
  EXPECT_EQ(text.code, 0);
  EXPECT_EQ(text.err, "");
  EXPECT_EQ(text.out.find("Area 1"), std::string::npos) << text.out;
  EXPECT_NE(text.out.find(" Total: 1 file, 412,330 bytes in 1 area\r\n"), std::string::npos) << text.out;

  // The first area published opens the list: no stray comma before it.
  CliRun json = Cli({"export", "all", "--format=json"});
  EXPECT_EQ(json.code, 0);
  EXPECT_NE(json.out.find("\"areas\":[\n{\"number\":2,"), std::string::npos) << json.out;
  EXPECT_EQ(json.out.find("\"number\":1,"), std::string::npos) << json.out;
}

TEST_F(CliExportTest, TheOutputFileIsReplacedWholeKeepingItsMode) {
  MakeBoard(kBoard);
  board_->Write(kListing, Crlf({kPathed}));
  const std::string page = board_->root() + "/www/files.html";
  std::filesystem::create_directories(board_->root() + "/www");
  std::ofstream(page) << "yesterday's page";
  ASSERT_EQ(chmod(page.c_str(), 0640), 0);
  CliRun run = Cli({"export", "all", "--format", "html", "--output", page});
  EXPECT_EQ(run.code, 0) << run.err;
  EXPECT_EQ(run.out, "");
  std::ifstream in(page, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  EXPECT_EQ(bytes.str().rfind("<!DOCTYPE html>\n", 0), 0u);
  EXPECT_NE(bytes.str().find("PATHED.ZIP"), std::string::npos);
  EXPECT_EQ(bytes.str().substr(bytes.str().size() - 8), "</html>\n");
  struct stat info {};
  ASSERT_EQ(stat(page.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0640u);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(board_->root() + "/www"), {}), 1);
}

TEST_F(CliExportTest, AnOutputThatCannotBeWrittenIsExitCodeTwoBeforeAnythingIsRead) {
  struct Case {
    std::string output;
    std::string says;
  };
  MakeBoard(kBoard);
  const std::string root = board_->root();
  std::filesystem::create_directories(root + "/www");
  std::ofstream(root + "/www/locked.html") << "keep";
  ASSERT_EQ(chmod((root + "/www/locked.html").c_str(), 0444), 0);
  const std::vector<Case> cases = {
      {root + "/nowhere/files.html", "No such file or directory"},
      {root + "/www", "it is a directory"},
      {root + "/www/locked.html", "the file is read-only"},
  };
  // No KDNODE.DAT where the program starts: the output is refused first,
  // so nothing of the board was read.
  std::filesystem::remove(board_->Host("C:\\BBS\\KDNODE.DAT"));
  const TreeState before = Snapshot(root);
  for (const Case& c : cases) {
    CliRun run = Cli({"export", "all", "--format=html", "--output", c.output});
    EXPECT_EQ(run.code, 2) << c.output;
    EXPECT_EQ(run.err, "rozodedu: cannot write " + c.output + ": " + c.says + "\n");
    EXPECT_EQ(run.out, "");
  }
  EXPECT_EQ(Snapshot(root), before);
  // A good output and the missing configuration: the configuration's
  // message, and the new file beside the output is gone again.
  CliRun run = Cli({"export", "all", "--output", root + "/www/files.txt"});
  EXPECT_EQ(run.code, 2);
  EXPECT_NE(run.err.find("cannot read KDNODE.DAT"), std::string::npos) << run.err;
  EXPECT_EQ(Snapshot(root), before);
}

TEST_F(CliExportTest, BadUsageIsExitCodeTwo) {
  const std::vector<std::vector<std::string>> cases = {
      {"export"},
      {"export", "1", "--format=pdf"},
      {"export", "1", "--format=1"},
      {"export", "1", "--new-days", "-1"},
      {"export", "1", "--new-days", "week"},
      {"export", "1", "--new-days", "100000"},
      {"export", "3"},
      {"export", "1", "--json"},
  };
  for (const auto& args : cases) {
    CliRun run = Export(Crlf({kPathed}), {});
    run = Cli(args);
    EXPECT_EQ(run.code, 2) << args.back();
    EXPECT_EQ(run.err.rfind("rozodedu: ", 0), 0u) << run.err;
    EXPECT_EQ(run.out, "") << args.back();
  }
}

// Reads that fail, in turn at every read of a run: an area read to its end
// is exported whole; one that is not is left out of the bulletin, shown up
// to where it broke with a note on the page, and carries the error in the
// JSON after what was read; nothing else changes.
TEST_F(CliExportTest, AReadThatFailsLeavesTheAreaOutOrMarksWhereItBroke) {
  std::vector<std::string> lines;
  for (int i = 0; i < 2000; ++i) {
    lines.push_back(EntryLine("F" + std::to_string(10000 + i) + ".ZIP", "0,001", "01-01-99", "An entry of the big area"));
  }
  const std::string big = Crlf(lines);  // larger than one transfer of the line layer
  for (const char* format : {"text", "html", "json"}) {
    const CliRun whole = Export(big, {"all", "--format", format});
    ASSERT_EQ(whole.code, 0) << whole.err;
    bool broke_inside = false;
    for (int nth = 1; nth <= 8; ++nth) {
      MakeBoard(kBoard);
      board_->Write(kListing, big);
      // The command itself, so that the fault counts from the first read
      // after the configuration (a run from the top starts the DOS layer
      // afresh).
      ASSERT_EQ(shell::CheckStartingPlace(), "");
      std::string problem;
      ASSERT_TRUE(shell::cli::ReadBoardConfig(problem)) << problem;
      shell::cli::ExportOptions options;
      options.format = std::string(format) == "text"   ? shell::cli::ExportFormat::Text
                       : std::string(format) == "html" ? shell::cli::ExportFormat::Html
                                                       : shell::cli::ExportFormat::Json;
      std::ostringstream out, err;
      shell::cli::CliIo io{out, err, false};
      shell::cli::ExportOutput output;
      ASSERT_TRUE(shell::cli::OpenExportOutput(options, io, output));
      dos::InjectFault(dos::FaultOp::Read, nth, dos::kReadFault);
      CliRun run;
      run.code = shell::cli::ExportCommand(io, {{1, true}, {2, true}}, options, output);
      dos::ClearFaults();
      run.out = out.str();
      run.err = err.str();
      const std::string at = std::string(format) + " read " + std::to_string(nth);
      if (run.code == 0) {
        EXPECT_EQ(run.out, whole.out) << at;
        continue;
      }
      ASSERT_EQ(run.code, 1) << at;
      // The area record or the listing of one area: that area is told of.
      const bool first_failed = run.err.rfind("rozodedu: area 1", 0) == 0;
      EXPECT_TRUE(first_failed || run.err.rfind("rozodedu: area 2", 0) == 0) << at << run.err;
      EXPECT_EQ(Count(run.err, "\n"), 1u) << at << run.err;
      EXPECT_TRUE(run.err.find("read fault (DOS error 30)") != std::string::npos ||
                  run.err.find("disk read error (run-time error 100)") != std::string::npos)
          << at << run.err;
      const size_t rows = Count(run.out, "F1");
      const bool atlas = run.out.find("ATLAS.ZIP") != std::string::npos;
      EXPECT_TRUE(first_failed || rows == 2000) << at;  // the other area whole
      if (first_failed) {
        EXPECT_TRUE(atlas) << at;
      }
      broke_inside = broke_inside || (first_failed && rows > 0);
      const std::string failed = first_failed ? "1" : "2";
      if (std::string(format) == "text") {
        EXPECT_EQ(run.out.find(" Area " + failed + ":"), std::string::npos) << at;
        EXPECT_EQ(first_failed ? rows : size_t{0}, 0u) << at;
        EXPECT_TRUE(first_failed || !atlas) << at;
      } else if (std::string(format) == "html") {
        const bool shown = run.out.find("id=\"area-" + failed + "\"") != std::string::npos;
        EXPECT_EQ(shown, run.out.find("The rest of this area's listing could not be read.") != std::string::npos)
            << at;
      } else {
        EXPECT_EQ(Count(run.out, "\"error\":"), 1u) << at;
      }
      // What is shown is what the whole export shows, up to where it broke.
      if (first_failed && rows > 0) {
        const size_t cut = run.out.rfind("F1");
        EXPECT_EQ(whole.out.compare(0, cut, run.out, 0, cut), 0) << at;
      }
    }
    EXPECT_TRUE(format == std::string("text") || broke_inside) << format << ": no read failed inside the listing";
  }
}

// A board node holds the listing open in another process while the export
// reads it: as a node appending (read/write, deny none) it shares, and the
// export reads; in compatibility mode it shares with no one, and the area
// is refused with the reason.
TEST_F(CliExportTest, TheListingIsReadThroughTheSharedAccessBesideABoardNode) {
  for (const uint8_t mode : {dos::kReadWriteDenyNone, dos::kReadWriteCompat}) {
    MakeBoard(kBoard);
    board_->Write(kListing, Crlf({kPathed}));
    CliRun run;
    {
      testing_support::BoardNode node(kListing, mode);
      ASSERT_TRUE(node.Holds()) << "the node could not open the listing";
      run = Cli({"export", "1"});
    }
    if (mode == dos::kReadWriteDenyNone) {
      EXPECT_EQ(run.code, 0) << run.err;
      EXPECT_NE(run.out.find(kPathed + "\r\n"), std::string::npos);
    } else {
      EXPECT_EQ(run.code, 1);
      EXPECT_NE(run.err.find("sharing violation"), std::string::npos) << run.err;
    }
  }
}

// Listings no program of the board wrote: nothing raises, every entry is
// still exported, and a field that does not read keeps its text. What is
// asserted holds whether or not a lone LF ends a line and whether long
// lines are cut.
TEST_F(CliExportTest, ListingsThatAreNotWellMadeAreStillExported) {
  const std::string a = EntryLine("A.ZIP", "0,001", "01-01-99", "First");
  const std::string b = EntryLine("B.ZIP", "0,002", "01-02-99", "Second");
  const std::string long_text(300, 'L');
  const std::string controls = std::string("ctl \x01\x07\x1B[31m\x7F\xFF end") + '\0' + "nul";
  struct Case {
    std::string what;
    std::string listing;
    std::vector<std::string> json_has;  // in this order
    std::vector<std::string> text_has = {};
  };
  const std::vector<Case> cases = {
      {"CR line ends", a + "\r" + b + "\r",
       {"{\"name\":\"A.ZIP\",\"size\":1,\"date\":\"1999-01-01\",\"description\":[\"First\"]},\n"
        "{\"name\":\"B.ZIP\",\"size\":2,\"date\":\"1999-01-02\",\"description\":[\"Second\"]}],\"files\":"}},
      {"LF line ends", a + "\n" + b + "\n",
       {"{\"name\":\"A.ZIP\",\"size\":1,\"date\":\"1999-01-01\",\"description\":[\"First\"]},\n"
        "{\"name\":\"B.ZIP\",\"size\":2,\"date\":\"1999-01-02\",\"description\":[\"Second\"]}],\"files\":"},
       {a + "\r\n" + b + "\r\n"}},
      {"a 300-character description, then an entry",
       EntryLine("LONG.TXT", "0,005", "06-30-97", long_text) + "\r\n" + b + "\r\n",
       {"{\"name\":\"LONG.TXT\",\"size\":5,\"date\":\"1997-06-30\",\"description\":[\"" + long_text + "\"]}",
        "{\"name\":\"B.ZIP\",\"size\":2,\"date\":\"1999-01-02\",\"description\":[\"Second\"]}],\"files\":"},
       {EntryLine("LONG.TXT", "0,005", "06-30-97", long_text) + "\r\n"}},
      {"1Ah ends the listing", a + "\r\n\x1A" + b + "\r\n",
       {"{\"name\":\"A.ZIP\",\"size\":1,\"date\":\"1999-01-01\",\"description\":[\"First\"]}],\"files\":"}},
      {"control bytes", EntryLine("CTL.ZIP", "0,009", "01-01-99", controls) + "\r\n",
       {"\"description\":[\"ctl \u263A\u2022\u2190[31m\u2302\u00A0 end nul\"]}],\"files\":"}},
      {"fields that do not read", EntryLine("BAD.ZIP", "-0", "99-99-99", "x") + "\r\n" +
                                      EntryLine("HEX.ZIP", "$ZZ", "01-01-99", "not an entry") + "\r\n",
       {"{\"name\":\"BAD.ZIP\",\"size\":0,\"date\":null,\"date_text\":\"99-99-99\","
        "\"description\":[\"x\",\"HEX.ZIP" }},
  };
  for (const Case& c : cases) {
    for (const char* format : {"text", "html", "json"}) {
      CliRun run = Export(c.listing, {"1", "--format", format});
      EXPECT_EQ(run.code, 0) << c.what << " " << format << "\n" << run.err;
      EXPECT_EQ(run.err, "") << c.what << " " << format;
      if (std::string(format) == "text") {
        // Every entry line read goes out as it was read.
        EXPECT_NE(run.out.find(c.listing.substr(0, 32)), std::string::npos) << c.what;
        for (const std::string& part : c.text_has) EXPECT_NE(run.out.find(part), std::string::npos) << c.what;
      } else if (std::string(format) == "html") {
        EXPECT_EQ(run.out.find('\x1B'), std::string::npos) << c.what;
        EXPECT_EQ(run.out.substr(run.out.size() - 8), "</html>\n") << c.what;
      } else {
        size_t at = 0;
        for (const std::string& part : c.json_has) {
          const size_t found = run.out.find(part, at);
          EXPECT_NE(found, std::string::npos) << c.what << ": " << part << "\n" << run.out;
          at = found == std::string::npos ? at : found;
        }
        EXPECT_EQ(run.out.substr(run.out.size() - 2), "}\n") << c.what;
      }
    }
  }
}

}  // namespace
}  // namespace shell_tests
