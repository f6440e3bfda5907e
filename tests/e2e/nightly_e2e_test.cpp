// The README's nightly event run by /bin/sh against build/rozodedu, night
// after night, on a board holding every kind of upload: quiet when all is
// well, only the changes when there are some, the problems on standard
// error when something is wrong. And one log written by two runs at once.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <regex>
#include <sstream>
#include <string>

#include "e2e/e2e_board.h"
#include "e2e/tmux_session.h"

namespace e2e {
namespace {

const std::string kProgram = ROZODEDU_PROGRAM;

// Area 1 has uploads of every kind and no listing yet; area 2 a listing
// out of order with a deleted file; area 3 a CD-ROM that is mounted, area
// 4 one that is not (its listing must survive the purge); area 5 an empty
// directory; area 6's directory is gone.
constexpr const char* kBoard = R"(
board C:\BBS\
system C:\BBS\ desc_lines=4 conversion=off
node system_path=C:\BBS\ cdlist=C:\BBS\CDLIST\
area "New uploads" path=C:\FILES\NEW\
area "Utilities" path=C:\FILES\UTIL\
area "Shareware CD" path=D:\SHARE\ cdrom
area "Unmounted CD" path=E:\CD2\ cdrom
area "Games" path=C:\FILES\GAMES\
area "Retired" path=C:\FILES\RETIRED\

zip C:\FILES\NEW\WITHDIZ.ZIP date=2000-02-11
  member W.EXE size=1000
  diz "An archive that describes itself" "on two lines."
end
zip C:\FILES\NEW\INFOLDER.ZIP method=store date=2000-02-12
  member INFO\FILE_ID.DIZ content="Its description sits in a folder.\n"
  member I.DAT size=300
end
zip C:\FILES\NEW\NODIZ.ZIP date=2000-02-13
  member README.1ST content="No description here."
end
zip C:\FILES\NEW\EMPTYDIZ.ZIP date=2000-02-14
  member FILE_ID.DIZ content="   \r\n\r\n"
end
zip C:\FILES\NEW\qmodem.zip date=1995-05-05
  member QMODEM.EXE size=5000
end
file C:\FILES\NEW\LOGO.GIF size=5533 date=2000-01-30
file C:\FILES\NEW\PLAYER.EXE size=30000 date=2000-01-31
file C:\FILES\NEW\NOTES.TXT content="Notes of the month.\r\n" date=2000-02-01
file C:\FILES\NEW\FROZEN.LST size=64 date=2000-02-02 readonly
file 'C:\FILES\NEW\Long name.txt' content="Not a DOS name: never listed."
file C:\FILES\NEW\descript.ion <<TEXT
logo.gif The board's logo in 256 colours
TEXT

listing C:\FILES\UTIL\ZUVEDEV.BBS
  header
  entry ZED.COM 5 01-02-99 "Last by name."
  entry GONE.EXE 10 01-02-99 "Deleted by the sysop."
  entry ABC.ZIP 5 01-02-99 "First by name."
end
file C:\FILES\UTIL\ZED.COM content="12345" date=1999-01-02
file C:\FILES\UTIL\ABC.ZIP content="12345" date=1999-01-02

listing C:\BBS\CDLIST\ZUVEDEV.3
  entry CHESS.ZIP 7 04-01-96 "Chess."
end
file D:\SHARE\CHESS.ZIP size=7 date=1996-04-01 readonly
listing C:\BBS\CDLIST\ZUVEDEV.4
  entry DOOM.ZIP 100 01-01-95 "On the disc that is not in the drive."
end

dir C:\FILES\GAMES\
)";

class NightlyE2E : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::filesystem::exists(kProgram)) GTEST_SKIP() << kProgram << " is not built";
    board_ = MakeBoard(kBoard, true);
    // Descriptions brought over from the sysop's old board: FILES.BBS
    // with LF ends and lower-case names.
    files_bbs_ = board_.root + "/FILES.BBS";
    std::ofstream(files_bbs_) << "qmodem.zip    QModem 4.5 terminal program\n"
                                 "              | with ZModem transfers.\n";
    // The README's nightly.sh, with this board's places.
    script_ = board_.root + "/nightly.sh";
    std::ofstream(script_) << "#!/bin/sh\n"
                           << "cd '" << board_.board_dir << "' || exit 1\n"
                           << "export '" << board_.environment[0] << "'\n"
                           << "exec </dev/null\n"
                           << "status=0\n"
                           << "'" << kProgram << "' add all --descriptions '" << files_bbs_ << "' \\\n"
                           << "    --default-description 'Uploaded to the board' \"$@\" || status=1\n"
                           << "'" << kProgram << "' verify all --sizes --purge-missing \"$@\" || status=1\n"
                           << "'" << kProgram << "' sort all --by=name \"$@\" || status=1\n"
                           << "exit $status\n";
  }
  void TearDown() override { RemoveBoard(board_); }

  struct Night {
    int code = -1;
    std::string out;
    std::string err;
  };

  // One night: the script with these options, standard output and error
  // kept apart as cron keeps them (the log and the mail).
  Night Run(const std::string& options) {
    const std::string out = board_.root + "/night.out";
    const std::string err = board_.root + "/night.err";
    Night night;
    RunCapture({"/bin/sh", "-c", "/bin/sh '" + script_ + "' " + options + " >'" + out + "' 2>'" + err + "'"},
               &night.code);
    night.out = ReadHostFile(out);
    night.err = ReadHostFile(err);
    return night;
  }

  std::string Host(const std::string& relative) const { return board_.root + "/drives/" + relative; }

  Board board_;
  std::string files_bbs_;
  std::string script_;
};

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

TEST_F(NightlyE2E, QuietWhenAllIsWellTheChangesWhenThereAreSomeTheProblemsOnStandardError) {
  // The first night: every upload gets a description from somewhere, the
  // deleted file's entry goes, the out-of-order listing is sorted.
  Night night = Run("--quiet");
  EXPECT_EQ(Lines(night.out), (std::vector<std::string>{
                                  "ADDED 1 EMPTYDIZ.ZIP with the default description",
                                  "ADDED 1 FROZEN.LST with the default description",
                                  "ADDED 1 INFOLDER.ZIP",
                                  "ADDED 1 LOGO.GIF described by DESCRIPT.ION",
                                  "ADDED 1 NODIZ.ZIP with the default description",
                                  "ADDED 1 NOTES.TXT with the default description",
                                  "ADDED 1 PLAYER.EXE with the default description",
                                  "ADDED 1 QMODEM.ZIP described by the descriptions file",
                                  "ADDED 1 WITHDIZ.ZIP",
                                  "PURGED 2 GONE.EXE",
                                  "SORTED 2 2 entries by name, ascending, order changed",
                              }))
      << night.out;
  EXPECT_EQ(night.err, "");
  EXPECT_EQ(night.code, 0);

  // Nothing new the next night: not a word, exit code 0.
  night = Run("--quiet");
  EXPECT_EQ(night.out, "");
  EXPECT_EQ(night.err, "");
  EXPECT_EQ(night.code, 0);
  // Without --quiet the full report goes to the log, and still nothing to
  // standard error: a healthy board mails nothing.
  night = Run("");
  EXPECT_NE(night.out.find("AREA 4 \"Unmounted CD\" verify: directory missing\n"), std::string::npos) << night.out;
  EXPECT_NE(night.out.find("AREA 5 \"Games\" sort: ok; 0 entries by name, ascending, already in order\n"),
            std::string::npos);
  EXPECT_NE(night.out.find("AREA 6 \"Retired\" add: directory missing\n"), std::string::npos);
  EXPECT_EQ(night.err, "");
  EXPECT_EQ(night.code, 0);

  // The unmounted CD's listing was never purged.
  EXPECT_NE(ReadHostFile(Host("c/BBS/CDLIST/ZUVEDEV.4")).find("DOOM.ZIP"), std::string::npos);
  const std::string listing = ReadHostFile(Host("c/FILES/NEW/ZUVEDEV.BBS"));
  EXPECT_NE(listing.find("LOGO.GIF        5,533  01-30-00  The board's logo in 256 colours\r\n"), std::string::npos)
      << listing;
  EXPECT_NE(listing.find("WITHDIZ.ZIP"), std::string::npos);
  EXPECT_EQ(listing.find("DESCRIPT"), std::string::npos);
  EXPECT_EQ(listing.find("Long name"), std::string::npos);

  // Something goes wrong: a new upload arrives, a file is deleted from
  // area 2 and its listing cannot be rewritten.
  std::ofstream(Host("c/FILES/NEW/ZNEW.TXT")) << "A new upload.\r\n";
  std::filesystem::remove(Host("c/FILES/UTIL/ZED.COM"));
  chmod(Host("c/FILES/UTIL/ZUVEDEV.BBS").c_str(), 0444);
  night = Run("--quiet");
  const std::string refused =
      "ERROR 2 C:\\FILES\\UTIL\\ZUVEDEV.BBS cannot replace the listing with its new copy: access denied (DOS error 5)";
  EXPECT_EQ(Lines(night.out), (std::vector<std::string>{
                                  "ADDED 1 ZNEW.TXT with the default description",
                                  refused,  // verify
                                  refused,  // sort
                              }))
      << night.out;
  EXPECT_EQ(Lines(night.err), (std::vector<std::string>{
                                  refused,
                                  "AREA 2 \"Utilities\" verify: failed; the listing was not changed",
                                  refused,
                                  "AREA 2 \"Utilities\" sort: failed; the listing was not changed",
                              }))
      << night.err;
  EXPECT_EQ(night.code, 1);
}

TEST_F(NightlyE2E, TheJsonOfANightParsesWithTheRightValues) {
  ASSERT_EQ(Run("--quiet").code, 0);  // the first night, as above
  RunCapture({"/bin/sh", "-c",
              "cd '" + board_.board_dir + "' && export '" + board_.environment[0] + "' && rm '" +
                  Host("c/FILES/NEW/NOTES.TXT") + "' && '" + kProgram +
                  "' verify all --sizes --json </dev/null >'" + board_.root + "/verify.json' 2>'" + board_.root +
                  "/verify.err'"});
  // Standard error stays plain text for the mail.
  EXPECT_EQ(Lines(ReadHostFile(board_.root + "/verify.err")),
            (std::vector<std::string>{"MISSING 1 NOTES.TXT not found, kept in the listing",
                                      "AREA 1 \"New uploads\" verify: needs attention; 9 entries checked, 1 missing and kept"}));
  std::vector<nlohmann::json> objects;
  for (const std::string& line : Lines(ReadHostFile(board_.root + "/verify.json"))) {
    objects.push_back(nlohmann::json::parse(line));
  }
  std::vector<nlohmann::json> summaries;
  std::copy_if(objects.begin(), objects.end(), std::back_inserter(summaries),
               [](const nlohmann::json& object) { return object["event"] == "area"; });
  ASSERT_EQ(summaries.size(), 6u) << ReadHostFile(board_.root + "/verify.json");
  const std::vector<std::string> kinds = {"disk", "disk", "cd-rom", "cd-rom", "disk", "disk"};
  const std::vector<std::string> outcomes = {"needs_attention", "ok", "ok", "directory_missing", "ok",
                                             "directory_missing"};
  for (size_t i = 0; i < summaries.size(); ++i) {
    EXPECT_EQ(summaries[i]["command"], "verify");
    EXPECT_EQ(summaries[i]["area"]["number"], i + 1);
    EXPECT_EQ(summaries[i]["area"]["kind"], kinds[i]);
    EXPECT_EQ(summaries[i]["outcome"], outcomes[i]) << i + 1;
  }
  EXPECT_EQ(summaries[0]["area"]["name"], "New uploads");
  EXPECT_EQ(summaries[0]["checked"], 9);
  EXPECT_EQ(summaries[0]["missing"], 1);
  EXPECT_EQ(summaries[1]["checked"], 2);
  EXPECT_EQ(summaries[4]["listing"], "C:\\FILES\\GAMES\\ZUVEDEV.BBS");
  EXPECT_EQ(objects[0], nlohmann::json::parse(R"j({"event":"missing","command":"verify",
      "area":{"number":1,"name":"New uploads","kind":"disk"},"file":"NOTES.TXT"})j"));
}

// Two runs write one log at once: every line stays whole and each run's
// lines stay in their order.
TEST(LogE2E, TwoRunsAtOnceNeverInterleaveInsideALine) {
  if (!std::filesystem::exists(kProgram)) GTEST_SKIP() << kProgram << " is not built";
  constexpr int kEntries = 3000;
  // Each board's entries have names of their own, so a line tells its run.
  auto description = [](char letter) {
    std::string text = "board C:\\BBS\\\nsystem C:\\BBS\\\nnode system_path=C:\\BBS\\\n"
                       "area \"Many\" path=C:\\FILES\\\nlisting C:\\FILES\\ZUVEDEV.BBS\n";
    for (int i = 0; i < kEntries; ++i) {
      text += std::string("  entry ") + letter + std::to_string(i) + ".ZIP 1 01-01-99 \"One of many.\"\n";
    }
    return text + "end\n";
  };
  Board first = MakeBoard(description('A'), true);
  Board second = MakeBoard(description('B'), true);
  const std::string log = first.root + "/shared.log";
  const std::string errors = first.root + "/shared.err";  // one mail for both
  auto command = [&](const Board& board, const std::string& name) {
    return "(cd '" + board.board_dir + "' && export '" + board.environment[0] + "' && '" + kProgram +
           "' verify all --verbose --log '" + log + "' </dev/null >'" + first.root + "/" + name + ".out' 2>>'" +
           errors + "')";
  };
  bool overlapped = false;
  for (int attempt = 0; attempt < 3 && !overlapped; ++attempt) {
    std::filesystem::remove(log);
    std::filesystem::remove(errors);
    int code = -1;
    RunCapture({"/bin/sh", "-c", command(first, "a") + " & " + command(second, "b") + " & wait"}, &code);
    const std::vector<std::string> printed_a = Lines(ReadHostFile(first.root + "/a.out"));
    const std::vector<std::string> printed_b = Lines(ReadHostFile(first.root + "/b.out"));
    ASSERT_EQ(printed_a.size(), 2u * kEntries + 1);
    ASSERT_EQ(printed_b.size(), printed_a.size());

    // Census: every line a whole stamped line of one run; each run's lines
    // complete and in their order.
    const std::regex form(R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d[+-]\d\d:\d\d verify (.*)$)");
    size_t next_a = 0, next_b = 0, switches = 0;
    char last = 0;
    for (const std::string& line : Lines(ReadHostFile(log))) {
      std::smatch found;
      ASSERT_TRUE(std::regex_match(line, found, form)) << "a broken line: " << line;
      const std::string text = found.str(1);
      char who = 0;
      if (next_a < printed_a.size() && text == printed_a[next_a]) {
        who = 'a';
        ++next_a;
      } else if (next_b < printed_b.size() && text == printed_b[next_b]) {
        who = 'b';
        ++next_b;
      }
      ASSERT_NE(who, 0) << "a line out of its run's order: " << line;
      if (last != 0 && who != last) ++switches;
      last = who;
    }
    EXPECT_EQ(next_a, printed_a.size());
    EXPECT_EQ(next_b, printed_b.size());
    overlapped = switches > 1;

    // Standard error, shared the same way, has each run's problems whole.
    auto problems_of = [](const std::vector<std::string>& lines) {
      std::vector<std::string> problems;
      std::copy_if(lines.begin(), lines.end(), std::back_inserter(problems),
                   [](const std::string& line) { return line.rfind("MISSING ", 0) == 0; });
      return problems;
    };
    std::vector<std::string> mailed_a, mailed_b, summaries;
    for (const std::string& line : Lines(ReadHostFile(errors))) {
      if (line.rfind("MISSING 1 A", 0) == 0) {
        mailed_a.push_back(line);
      } else if (line.rfind("MISSING 1 B", 0) == 0) {
        mailed_b.push_back(line);
      } else {
        summaries.push_back(line);
      }
    }
    EXPECT_EQ(mailed_a, problems_of(printed_a));
    EXPECT_EQ(mailed_b, problems_of(printed_b));
    EXPECT_EQ(summaries, (std::vector<std::string>(2, printed_a.back())));
  }
  EXPECT_TRUE(overlapped) << "the two runs never wrote at the same time";
  RemoveBoard(first);
  RemoveBoard(second);
}

}  // namespace
}  // namespace e2e
