// Choosing areas: words, numbers and ranges, names and name patterns, on a
// board of disk and CD-ROM areas; and the same through the command line,
// where the names come in the locale's character set.
#include "shell/cli/area_selection.h"

#include <gtest/gtest.h>

#include "cli_fixture.h"

namespace shell_tests {
namespace {

using shell::cli::AreaFacts;
using shell::cli::ChosenArea;

// Area 6 is named like a word, area 7 like a number; 5 has a CP437 letter.
const std::vector<AreaFacts> kBoard = {
    {"New uploads", false},       // 1
    {"Games for DOS", false},     // 2
    {"Shareware CD-ROM", true},   // 3
    {"Games CD", true},           // 4
    {"Spiele f\x81r Kinder", false},  // 5 (u umlaut)
    {"disk", true},               // 6
    {"2000", false},              // 7
    {"  Padded name  ", false},   // 8
};

std::vector<ChosenArea> N(std::initializer_list<uint16_t> numbers) {
  std::vector<ChosenArea> out;
  for (uint16_t n : numbers) out.push_back({n, true});
  return out;
}
std::vector<ChosenArea> W(std::initializer_list<uint16_t> numbers) {
  std::vector<ChosenArea> out;
  for (uint16_t n : numbers) out.push_back({n, false});
  return out;
}

TEST(AreaSelection, WordsNumbersNamesAndPatternsOnABoardOfDiskAndCdRomAreas) {
  struct Case {
    std::vector<std::string> arguments;
    std::vector<ChosenArea> chosen;
  };
  const std::vector<Case> cases = {
      {{"all"}, W({1, 2, 3, 4, 5, 6, 7, 8})},
      {{"ALL"}, W({1, 2, 3, 4, 5, 6, 7, 8})},
      {{"disk"}, W({1, 2, 5, 7, 8})},  // the word, not area 6 named "disk"
      {{"cd-rom"}, W({3, 4, 6})},
      {{"CD-Rom", "disk"}, W({1, 2, 3, 4, 5, 6, 7, 8})},
      {{"1-3,8"}, N({1, 2, 3, 8})},
      {{"8", "1-2", "2"}, N({1, 2, 8})},  // ascending, each once
      {{" 2 , 4 "}, N({2, 4})},
      {{"6"}, N({6})},                    // the area named "disk", by its number
      {{"2000"}, std::vector<ChosenArea>{}},  // a number, not area 7's name: see below
      {{"games*"}, W({2, 4})},
      {{"*CD*"}, W({3, 4})},
      {{"Games ??"}, W({4})},
      {{"new uploads"}, W({1})},          // a whole name, without regard to case
      {{"New"}, std::vector<ChosenArea>{}},  // not a prefix: see below
      {{"padded name"}, W({8})},          // blanks around a stored name do not count
      {{"SPIELE F\x9AR*"}, W({5})},       // CP437 letters fold too
      {{"*", "3"}, {{1, false}, {2, false}, {3, true}, {4, false}, {5, false}, {6, false}, {7, false}, {8, false}}},
      {{"games*", "2"}, {{2, true}, {4, false}}},  // named by its number too: strict
  };
  for (const Case& c : cases) {
    std::string problem;
    const auto chosen = shell::cli::ResolveAreaArguments(c.arguments, c.arguments, kBoard, problem);
    if (c.chosen.empty()) {
      EXPECT_FALSE(chosen.has_value()) << c.arguments[0];
      EXPECT_FALSE(problem.empty());
      continue;
    }
    ASSERT_TRUE(chosen.has_value()) << c.arguments[0] << ": " << problem;
    EXPECT_EQ(*chosen, c.chosen) << c.arguments[0];
  }
}

TEST(AreaSelection, AnArgumentThatNamesNoAreaSaysWhy) {
  struct Case {
    std::vector<std::string> arguments;
    std::string problem;
  };
  const std::vector<Case> cases = {
      {{"2000"}, "there is no area 2000: the board has 8 areas"},
      {{"9"}, "there is no area 9: the board has 8 areas"},
      {{"1", "nothing*"}, "no area name matches 'nothing*'; 'rozodedu areas' lists them"},
      {{"New"}, "no area is named 'New'"},
      {{"1,,2"}, "an empty item in '1,,2'"},
      {{"0"}, "there is no area 0"},
      {{"3-1"}, "the range 3-1 ends before it begins"},
      {{"  "}, "an empty area argument"},
      {{}, "no area given"},
  };
  for (const Case& c : cases) {
    std::string problem;
    EXPECT_FALSE(shell::cli::ResolveAreaArguments(c.arguments, c.arguments, kBoard, problem).has_value());
    EXPECT_NE(problem.find(c.problem), std::string::npos) << problem;
  }
  std::string problem;
  EXPECT_FALSE(shell::cli::ResolveAreaArguments({"cd-rom"}, {"cd-rom"}, {{"Only disk", false}}, problem));
  EXPECT_EQ(problem, "the board has no cd-rom area");
  EXPECT_FALSE(shell::cli::ResolveAreaArguments({"1-2"}, {"1-2"}, {{"One", false}}, problem));
  EXPECT_EQ(problem, "there is no area 2: the board has 1 area");
}

class CliAreaSelectionTest : public CliTest {};

TEST_F(CliAreaSelectionTest, NamesOnTheCommandLineAreTakenFromTheLocaleIntoCodePage437) {
  MakeBoard(R"(
board C:\BBS\
system C:\BBS\
node system_path=C:\BBS\ cdlist=C:\BBS\CDLIST\
area "Spiele f\x81r Kinder" path=C:\FILES\SPIELE\
area "Caf\x82 corner" path=C:\FILES\CAFE\
area "Disc one" path=D:\DISC\ cdrom
dir C:\FILES\SPIELE\
dir C:\FILES\CAFE\
dir C:\BBS\CDLIST\
dir D:\DISC\
)");
  // A sort of listings that are not there yet passes them over: only the
  // summaries show which areas were chosen.
  CliRun run = Cli({"sort", "spiele f\xC3\xBCr*", "CAF\xC3\x89 CORNER", "--by=name"});
  EXPECT_EQ(run.out,
            "AREA 1 \"Spiele f\xC3\xBCr Kinder\" sort: no listing yet\n"
            "AREA 2 \"Caf\xC3\xA9 corner\" sort: no listing yet\n");
  EXPECT_EQ(run.code, 0);

  run = Cli({"sort", "*kinder*", "--by=name"});
  EXPECT_EQ(Lines(run.out).size(), 1u);
  run = Cli({"sort", "Stra\xC3\x9F" "e*", "--by=name"});
  EXPECT_EQ(run.err, "rozodedu: no area name matches 'Stra\xC3\x9F" "e*'; 'rozodedu areas' lists them\n");
  EXPECT_EQ(run.code, 2);
}

}  // namespace
}  // namespace shell_tests
