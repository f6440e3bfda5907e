// What a run prints for cron and for scripts: --quiet, --verbose, problems
// on standard error as well, --json with its field values, --log.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <regex>

#include "cli_fixture.h"

namespace shell_tests {
namespace {

using nlohmann::json;

// Area 1 is up to date; area 2 has a file gone and a size changed; area 3
// has no listing yet; area 4 is a CD-ROM with an up-to-date listing.
constexpr const char* kBoard = R"(
board C:\BBS\
system C:\BBS\
node system_path=C:\BBS\ cdlist=C:\BBS\CDLIST\
area "Tidy" path=C:\TIDY\
area "Busy \x82t\x82" path=C:\BUSY\
area "Empty" path=C:\EMPTY\
area "Disc" path=D:\DISC\ cdrom
listing C:\TIDY\ZUVEDEV.BBS
  entry A.TXT 5 01-02-99 "Five bytes."
end
file C:\TIDY\A.TXT content="12345" date=1999-01-02
listing C:\BUSY\ZUVEDEV.BBS
  entry GONE.TXT 10 01-02-99 "No longer on the disk"
  entry GROWN.ZIP 100 01-02-99 "Grew on the disk"
end
file C:\BUSY\GROWN.ZIP size=2000 date=1999-01-02
dir C:\EMPTY\
listing C:\BBS\CDLIST\ZUVEDEV.4
  entry CHESS.ZIP 7 04-01-96 "Chess."
end
file D:\DISC\CHESS.ZIP size=7 date=1996-04-01
)";

std::vector<json> JsonLines(const std::string& text) {
  std::vector<json> objects;
  for (const std::string& line : Lines(text)) {
    objects.push_back(json::parse(line));  // throws on anything that is not JSON
    EXPECT_TRUE(objects.back().is_object()) << line;
  }
  return objects;
}

class CliOutputTest : public CliTest {};

TEST_F(CliOutputTest, QuietIsSilentWhenNothingIsToDoAndPrintsOnlyTheChanges) {
  MakeBoard(kBoard);
  CliRun run = Cli({"verify", "all", "--sizes", "--purge-missing", "--quiet"});
  EXPECT_EQ(Lines(run.out), (std::vector<std::string>{"PURGED 2 GONE.TXT", "SIZE 2 GROWN.ZIP 0,100 -> 2,000"}));
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.code, 0);

  // The next night nothing has changed: not a word, exit code 0.
  run = Cli({"verify", "all", "--sizes", "--purge-missing", "--quiet"});
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.code, 0);
}

TEST_F(CliOutputTest, ProblemsGoToStandardErrorAsWellWhateverTheOutputMode) {
  for (const std::vector<std::string>& mode : std::vector<std::vector<std::string>>{{}, {"--quiet"}, {"--json"}}) {
    MakeBoard(kBoard);
    std::vector<std::string> args = {"verify", "2", "3"};
    args.insert(args.end(), mode.begin(), mode.end());
    CliRun run = Cli(args);
    // Standard error is plain text under --json too.
    EXPECT_EQ(Lines(run.err), (std::vector<std::string>{
                                  "MISSING 2 GONE.TXT not found, kept in the listing",
                                  "AREA 2 \"Busy \xC3\xA9t\xC3\xA9\" verify: needs attention; 2 entries checked, 1 missing and kept",
                                  "ERROR 3 C:\\EMPTY\\ZUVEDEV.BBS cannot open the listing: file not found (DOS error 2)",
                                  "AREA 3 \"Empty\" verify: failed; the listing was not changed",
                              }))
        << (mode.empty() ? "" : mode[0]);
    EXPECT_EQ(run.code, 1);
    if (mode == std::vector<std::string>{"--quiet"}) {
      // Standard output has the problem lines, no summaries.
      EXPECT_EQ(Lines(run.out), (std::vector<std::string>{Lines(run.err)[0], Lines(run.err)[2]}));
    }
  }
}

TEST_F(CliOutputTest, VerbosePrintsEveryFileLookedAt) {
  MakeBoard(kBoard);
  CliRun run = Cli({"verify", "1-2", "--verbose", "--sizes"});
  EXPECT_EQ(Lines(run.out), (std::vector<std::string>{
                                "CHECKED 1 A.TXT",
                                "AREA 1 \"Tidy\" verify: ok; 1 entry checked",
                                "CHECKED 2 GONE.TXT",
                                "MISSING 2 GONE.TXT not found, kept in the listing",
                                "CHECKED 2 GROWN.ZIP",
                                "SIZE 2 GROWN.ZIP 0,100 -> 2,000",
                                "AREA 2 \"Busy \xC3\xA9t\xC3\xA9\" verify: needs attention; 2 entries checked, "
                                "1 missing and kept, 1 size changed",
                            }));
}

TEST_F(CliOutputTest, JsonGivesOneObjectALineWithTheDocumentedFields) {
  MakeBoard(kBoard);
  CliRun run = Cli({"verify", "all", "--sizes", "--purge-missing", "--json"});
  const std::vector<json> objects = JsonLines(run.out);
  ASSERT_EQ(objects.size(), 6u) << run.out;
  EXPECT_EQ(objects[0], json::parse(R"j({"event":"area","command":"verify",
      "area":{"number":1,"name":"Tidy","kind":"disk"},"outcome":"ok","listing":"C:\\TIDY\\ZUVEDEV.BBS",
      "dry_run":false,"checked":1,"purged":0,"missing":0,"sizes":0,"dates":0,"excluded":0,"unreadable":0})j"));
  EXPECT_EQ(objects[1], json::parse(R"j({"event":"purged","command":"verify",
      "area":{"number":2,"name":"Busy \u00e9t\u00e9","kind":"disk"},"file":"GONE.TXT"})j"));
  EXPECT_EQ(objects[2]["event"], "size");
  EXPECT_EQ(objects[2]["file"], "GROWN.ZIP");
  EXPECT_EQ(objects[2]["before"], "0,100");
  EXPECT_EQ(objects[2]["after"], "2,000");
  EXPECT_EQ(objects[3]["outcome"], "ok");
  EXPECT_EQ(objects[3]["purged"], 1);
  EXPECT_EQ(objects[3]["sizes"], 1);
  EXPECT_EQ(objects[4], json::parse(R"j({"event":"area","command":"verify",
      "area":{"number":3,"name":"Empty","kind":"disk"},"outcome":"no_listing_yet","listing":"C:\\EMPTY\\ZUVEDEV.BBS",
      "dry_run":false,"checked":0,"purged":0,"missing":0,"sizes":0,"dates":0,"excluded":0,"unreadable":0})j"));
  EXPECT_EQ(objects[5]["area"], json::parse(R"j({"number":4,"name":"Disc","kind":"cd-rom"})j"));
  EXPECT_EQ(objects[5]["listing"], "C:\\BBS\\CDLIST\\ZUVEDEV.4");
  EXPECT_EQ(run.err, "");

  // An error names its file and reason; sort has its own summary fields.
  run = Cli({"sort", "3", "1", "--by=date", "--descending", "--json", "--dry-run"});
  const std::vector<json> sorted = JsonLines(run.out);
  ASSERT_EQ(sorted.size(), 3u) << run.out;
  EXPECT_EQ(sorted[0]["outcome"], "ok");
  EXPECT_EQ(sorted[0]["entries"], 1);
  EXPECT_EQ(sorted[0]["by"], "date");
  EXPECT_EQ(sorted[0]["order"], "descending");
  EXPECT_EQ(sorted[0]["changed"], false);
  EXPECT_EQ(sorted[0]["dry_run"], true);
  EXPECT_EQ(sorted[1], json::parse(R"j({"event":"error","command":"sort",
      "area":{"number":3,"name":"Empty","kind":"disk"},"file":"C:\\EMPTY\\ZUVEDEV.BBS",
      "reason":"cannot open the listing: file not found (DOS error 2)"})j"));
  EXPECT_EQ(sorted[2]["outcome"], "failed");

  // The areas as records of their own.
  run = Cli({"areas", "--json"});
  const std::vector<json> areas = JsonLines(run.out);
  ASSERT_EQ(areas.size(), 4u);
  EXPECT_EQ(areas[1], json::parse(R"j({"number":2,"name":"Busy \u00e9t\u00e9","kind":"disk",
      "listing":"C:\\BUSY\\ZUVEDEV.BBS"})j"));
}

TEST_F(CliOutputTest, TheLogHasEveryLineOfStandardOutputWithItsTimeAndCommand) {
  MakeBoard(kBoard);
  const std::string log = board_->root() + "/nightly.log";
  CliRun run = Cli({"verify", "2", "--sizes", "--log", log});
  const std::vector<std::string> printed = Lines(run.out);
  ASSERT_EQ(printed.size(), 3u);
  run = Cli({"verify", "2", "--sizes", "--json", "--log", log});
  const std::vector<std::string> printed_json = Lines(run.out);

  const std::vector<std::string> logged = Lines(ReadHost(log));
  ASSERT_EQ(logged.size(), printed.size() + printed_json.size());
  const std::regex stamp(R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d[+-]\d\d:\d\d)");
  for (size_t i = 0; i < printed.size(); ++i) {
    std::smatch found;
    ASSERT_TRUE(std::regex_search(logged[i], found, stamp)) << logged[i];
    EXPECT_EQ(logged[i].substr(found.length()), " verify " + printed[i]);
  }
  for (size_t i = 0; i < printed_json.size(); ++i) {
    const std::string& line = logged[printed.size() + i];
    EXPECT_EQ(line.rfind("{\"time\":\"", 0), 0u) << line;
    json object = json::parse(line);
    ASSERT_TRUE(std::regex_search(object["time"].get<std::string>(), stamp)) << line;
    object.erase("time");
    EXPECT_EQ(object, json::parse(printed_json[i]));
  }
}

TEST_F(CliOutputTest, QuietAndTheLogTakeTheSameLines) {
  MakeBoard(kBoard);
  const std::string log = board_->root() + "/quiet.log";
  CliRun run = Cli({"verify", "all", "--quiet", "--purge-missing", "--log", log});
  EXPECT_EQ(Lines(run.out), (std::vector<std::string>{"PURGED 2 GONE.TXT"}));
  const std::vector<std::string> logged = Lines(ReadHost(log));
  ASSERT_EQ(logged.size(), 1u);
  EXPECT_NE(logged[0].find(" verify PURGED 2 GONE.TXT"), std::string::npos);
  // Nothing to do: the log file is there and stays empty.
  run = Cli({"verify", "all", "--quiet", "--purge-missing", "--log", log});
  EXPECT_EQ(Lines(ReadHost(log)).size(), 1u);
  EXPECT_EQ(run.code, 0);
}

}  // namespace
}  // namespace shell_tests
