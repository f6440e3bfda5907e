// Two copies of the real program on one board at once, from the command
// line as nightly events and operators start them: for each pair of passes
// the second copy starts at a random instant of the first one's run. After
// every round a census of the listing: every old entry there once and
// whole; a copy that said ok has its whole effect in the final listing (a
// verify's sizes, a sort's order, every file an add found); a copy that
// did not say ok printed an ERROR line and changed nothing of what it
// would have; no entry carries another archive's description.
//
// ROZODEDU_MATRIX_ROUNDS sets the rounds per pair (3 by default),
// ROZODEDU_MATRIX_ENTRIES the old entries of area 1's listing (2000; the
// sort takes at most 2800), ROZODEDU_MATRIX_ARCHIVES the new uploads of
// each area (40), ROZODEDU_MATRIX_SEED the random seed; each pair prints
// one "concurrency-figures" line that tests/e2e/concurrency-soak adds up.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "e2e/e2e_board.h"
#include "e2e/listing_census.h"
#include "e2e/program_run.h"
#include "listing/listing_format.h"
#include "support/listing_text.h"

namespace e2e {
namespace {

using testing_support::Crlf;
using testing_support::EntryLine;
using testing_support::SizeColumn;

const std::string kProgram = ROZODEDU_PROGRAM;

int Setting(const char* name, int fallback, int most) {
  const char* text = std::getenv(name);
  const int value = text ? std::atoi(text) : fallback;
  return value > 0 ? std::min(value, most) : fallback;
}

int Rounds() { return Setting("ROZODEDU_MATRIX_ROUNDS", 3, 1000000); }

const int kOldEntries = Setting("ROZODEDU_MATRIX_ENTRIES", 2000, 2800);  // area 1's listing
const int kNewArchives = Setting("ROZODEDU_MATRIX_ARCHIVES", 40, 999);   // uploads in each area
const int kOtherArchives = kNewArchives;
constexpr int kOtherEntries = 20;  // area 2's listing

uint32_t Seed() {
  const char* text = std::getenv("ROZODEDU_MATRIX_SEED");
  if (text) return static_cast<uint32_t>(std::strtoul(text, nullptr, 10));
  return static_cast<uint32_t>(std::random_device{}());
}

void MakeFileOfSize(const std::string& path, uintmax_t size) {
  std::ofstream{path, std::ios::binary};
  std::filesystem::resize_file(path, size);
}

// The lines of an archive's FILE_ID.DIZ: its own name in each, so that an
// entry described from another archive cannot pass the census.
std::vector<std::string> DizOf(const std::string& name, int lines) {
  std::vector<std::string> diz = {"first line of " + name};
  if (lines > 1) diz.push_back("second line of " + name);
  return diz;
}

enum class Pass { Verify, Sort, Add, AddOther };

struct Copy {
  Pass pass;
  std::vector<std::string> args;
};

const Copy kVerify{Pass::Verify, {"verify", "1", "--sizes"}};
const Copy kSort{Pass::Sort, {"sort", "1", "--by=name"}};
const Copy kAdd{Pass::Add, {"add", "1"}};
const Copy kAddOther{Pass::AddOther, {"add", "2"}};

const char* PassName(Pass pass) {
  switch (pass) {
    case Pass::Verify: return "verify";
    case Pass::Sort: return "sort";
    case Pass::Add: return "add";
    case Pass::AddOther: return "add-other-area";
  }
  return "?";
}

// What a copy said: ok (exit 0, its area ok), refused (exit 1 with an
// ERROR line), or anything else, which no round may show.
enum class Said { Ok, Refused, Other };

Said Judge(const ProgramResult& result) {
  if (result.exit_code == 0 && result.output.find(": ok;") != std::string::npos) return Said::Ok;
  if (result.exit_code == 1 && result.output.find("\nERROR ") != std::string::npos) return Said::Refused;
  if (result.exit_code == 1 && result.output.rfind("ERROR ", 0) == 0) return Said::Refused;
  return Said::Other;
}

struct Figures {
  int rounds = 0;
  int first_ok = 0, second_ok = 0, first_refused = 0, second_refused = 0;
  int other_outcome = 0;  // neither ok nor refused with an ERROR line
  size_t lost = 0, duplicated = 0, cut_short = 0, altered = 0, unknown = 0;
  int header = 0, order = 0, left_behind = 0;

  void Add(const CensusCount& n) {
    lost += n.lost;
    duplicated += n.duplicated;
    cut_short += n.cut_short;
    altered += n.altered;
    unknown += n.unknown;
    if (!n.header_intact) ++header;
  }
  void Print(const std::string& pair, uint32_t seed) const {
    std::printf(
        "concurrency-figures pair=%s rounds=%d first_ok=%d first_refused=%d second_ok=%d second_refused=%d "
        "other=%d lost=%zu duplicated=%zu cut_short=%zu altered=%zu unknown=%zu header=%d order=%d "
        "left_behind=%d seed=%u\n",
        pair.c_str(), rounds, first_ok, first_refused, second_ok, second_refused, other_outcome, lost, duplicated,
        cut_short, altered, unknown, header, order, left_behind, seed);
    std::fflush(stdout);
  }
};

class ConcurrencyE2E : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::filesystem::exists(kProgram)) GTEST_SKIP() << kProgram << " is not built";
    seed_ = Seed();
    rng_.seed(seed_);
    std::string description = R"(
board C:\BBS\
system C:\BBS\ desc_lines=5
node system_path=C:\BBS\
area "Checked" path=C:\FILES\AREA\
area "Other" path=C:\FILES\OTHER\
dir C:\FILES\AREA\
dir C:\FILES\OTHER\
)";
    for (int j = 0; j < kNewArchives; ++j) description += ZipStatement("AREA", NewName(j), 1 + j % 2);
    for (int j = 0; j < kOtherArchives; ++j) description += ZipStatement("OTHER", OtherArchive(j), 1 + j % 2);
    board_ = MakeBoard(description, true);

    header_ = {"Two copies at once", "=================="};
    std::vector<int> order(static_cast<size_t>(kOldEntries));
    for (int i = 0; i < kOldEntries; ++i) order[static_cast<size_t>(i)] = i;
    std::shuffle(order.begin(), order.end(), std::mt19937(7));  // the sort has work to do
    for (int i : order) {
      char name[13];
      std::snprintf(name, sizeof name, "E%05d.ZIP", i);
      const int32_t size = 10 + i * 13;
      MakeFileOfSize(Area(name), static_cast<uintmax_t>(size));
      const std::vector<std::string> more = {"\x02" "entry " + std::to_string(i) + " goes on", "\x02" "and ends"};
      std::vector<std::string> before = {EntryLine(name, "0,001", "03-03-98", "entry " + std::to_string(i))};
      std::vector<std::string> after = {EntryLine(name, SizeColumn(size), "03-03-98", "entry " + std::to_string(i))};
      before.insert(before.end(), more.begin(), more.end());
      after.insert(after.end(), more.begin(), more.end());
      old_.push_back(MakeEntry(before));
      verified_.push_back(MakeEntry(after));
    }
    listing_ = Crlf(header_);
    for (const CensusEntry& e : old_) listing_ += Crlf(e.lines);
    for (int j = 0; j < kNewArchives; ++j) added_.push_back(AddedEntry("AREA", NewName(j), 1 + j % 2));

    other_listing_ = Crlf(header_);
    for (int i = 0; i < kOtherEntries; ++i) {
      const std::string name = "O" + std::to_string(100 + i) + ".TXT";
      MakeFileOfSize(Other(name), 100);
      other_old_.push_back(MakeEntry({EntryLine(name, "0,100", "01-01-99", "other area's " + name)}));
      other_listing_ += Crlf(other_old_.back().lines);
    }
    for (int j = 0; j < kOtherArchives; ++j) other_added_.push_back(AddedEntry("OTHER", OtherArchive(j), 1 + j % 2));
  }
  void TearDown() override {
    if (!board_.root.empty()) RemoveBoard(board_);
  }

  static std::string NewName(int j) {
    char name[13];
    std::snprintf(name, sizeof name, "N%03d.ZIP", j);
    return name;
  }
  static std::string OtherArchive(int j) {
    char name[13];
    std::snprintf(name, sizeof name, "M%03d.ZIP", j);
    return name;
  }
  static std::string ZipStatement(const std::string& dir, const std::string& name, int lines) {
    std::string text = "zip C:\\FILES\\" + dir + "\\" + name + "\n  member " + name.substr(0, name.find('.')) +
                       ".EXE size=" + std::to_string(100 + name[3] * 7) + "\n  diz";
    for (const std::string& line : DizOf(name, lines)) text += " \"" + line + "\"";
    return text + "\nend\n";
  }
  // The entry an add writes for an archive: its size and the board
  // writer's file date, then its FILE_ID.DIZ.
  CensusEntry AddedEntry(const std::string& dir, const std::string& name, int lines) {
    struct stat info{};
    const std::string host = board_.root + "/drives/c/FILES/" + dir + "/" + name;
    EXPECT_EQ(stat(host.c_str(), &info), 0) << host;
    std::string field = listing::SizeText(static_cast<int32_t>(info.st_size)) + "01-01-00  ";
    if (field.size() < 21) field.insert(0, 21 - field.size(), ' ');
    const std::string head = name + std::string(12 - name.size(), ' ') + field;
    std::vector<std::string> entry;
    for (const std::string& line : DizOf(name, lines)) entry.push_back(entry.empty() ? head + line : "\x02" + line);
    return MakeEntry(entry);
  }

  std::string Area(const std::string& name) const { return board_.root + "/drives/c/FILES/AREA/" + name; }
  std::string Other(const std::string& name) const { return board_.root + "/drives/c/FILES/OTHER/" + name; }

  void Reset() {
    std::ofstream(Area("ZUVEDEV.BBS"), std::ios::binary | std::ios::trunc) << listing_;
    std::ofstream(Other("ZUVEDEV.BBS"), std::ios::binary | std::ios::trunc) << other_listing_;
  }
  bool ScratchLeft() const {
    for (const char* name : {"ZUVEDEV.$$$", "!@#$%^&.#@!"}) {
      if (std::filesystem::exists(Area(name)) || std::filesystem::exists(Other(name))) return true;
    }
    return false;
  }

  // The census of both listings after a round, given what each copy said.
  void Census(const Copy& first, Said first_said, const Copy& second, Said second_said, Figures& figures) {
    auto ok = [&](Pass pass) {
      return (first.pass == pass && first_said == Said::Ok) || (second.pass == pass && second_said == Said::Ok);
    };
    const ListingCensus census = TakeCensus(ReadHostFile(Area("ZUVEDEV.BBS")));
    std::vector<CensusEntry> required = ok(Pass::Verify) ? verified_ : old_;
    std::vector<CensusEntry> optional;
    (ok(Pass::Add) ? required : optional).insert((ok(Pass::Add) ? required : optional).end(), added_.begin(),
                                                 added_.end());
    const CensusCount n = CountEntries(census, header_, required, optional);
    figures.Add(n);
    EXPECT_TRUE(n.Clean()) << "area 1: " << Describe(n);

    // The old entries' order: a sort that said ok sorted them (and put any
    // new ones it found behind them); without one they stand as they were.
    std::vector<std::string> old_names;
    for (const CensusEntry& e : census.entries) {
      if (e.name.rfind("E", 0) == 0) old_names.push_back(e.name);
    }
    std::vector<std::string> expected_order;
    for (const CensusEntry& e : old_) expected_order.push_back(e.name);
    if (ok(Pass::Sort)) std::sort(expected_order.begin(), expected_order.end());
    bool in_order = old_names == expected_order;
    if (ok(Pass::Sort)) {
      for (size_t k = 0; k < census.entries.size() && k < old_names.size(); ++k) {
        if (census.entries[k].name != expected_order[k]) in_order = false;  // all old ones first
      }
    }
    if (!in_order) ++figures.order;
    EXPECT_TRUE(in_order) << (ok(Pass::Sort) ? "a sort said ok, its order is not there"
                                             : "no sort said ok, yet the order changed");

    if (first.pass == Pass::AddOther || second.pass == Pass::AddOther) {
      const ListingCensus other = TakeCensus(ReadHostFile(Other("ZUVEDEV.BBS")));
      std::vector<CensusEntry> other_required = other_old_;
      std::vector<CensusEntry> other_optional;
      (ok(Pass::AddOther) ? other_required : other_optional)
          .insert((ok(Pass::AddOther) ? other_required : other_optional).end(), other_added_.begin(),
                  other_added_.end());
      const CensusCount m = CountEntries(other, header_, other_required, other_optional);
      figures.Add(m);
      EXPECT_TRUE(m.Clean()) << "area 2: " << Describe(m);
    }
    if (ScratchLeft()) ++figures.left_behind;
    EXPECT_FALSE(ScratchLeft()) << "a pass left its new copy behind";
  }

  // Rounds of the pair. A first run of `first` alone measures it; each
  // round starts `second` at a random instant within that duration.
  void RunPair(const Copy& first, const Copy& second) {
    const std::string pair = std::string(PassName(first.pass)) + "+" + PassName(second.pass);
    Figures figures;
    Reset();
    const ProgramResult alone = RunProgram(board_, first.args, board_.root + "/alone.out");
    ASSERT_EQ(Judge(alone), Said::Ok) << alone.output;
    double duration = alone.seconds;
    for (int round = 0; round < Rounds() && !HasFatalFailure(); ++round) {
      SCOPED_TRACE(pair + " round " + std::to_string(round) + ", seed " + std::to_string(seed_));
      Reset();
      const double delay = std::uniform_real_distribution<double>(0.0, duration)(rng_);
      ProgramRun a = StartProgram(board_, first.args, board_.root + "/first.out");
      std::this_thread::sleep_for(std::chrono::duration<double>(delay));
      ProgramRun b = StartProgram(board_, second.args, board_.root + "/second.out");
      const ProgramResult a_result = WaitProgram(a);
      const ProgramResult b_result = WaitProgram(b);
      const Said a_said = Judge(a_result), b_said = Judge(b_result);
      ++figures.rounds;
      figures.first_ok += a_said == Said::Ok;
      figures.first_refused += a_said == Said::Refused;
      figures.second_ok += b_said == Said::Ok;
      figures.second_refused += b_said == Said::Refused;
      figures.other_outcome += (a_said == Said::Other) + (b_said == Said::Other);
      EXPECT_NE(a_said, Said::Other) << "first copy, exit " << a_result.exit_code << ":\n" << a_result.output;
      EXPECT_NE(b_said, Said::Other) << "second copy (after " << delay << " s), exit " << b_result.exit_code
                                     << ":\n" << b_result.output;
      Census(first, a_said, second, b_said, figures);
      if (a_said == Said::Ok) duration = a_result.seconds;
    }
    figures.Print(pair, seed_);
  }

  Board board_;
  uint32_t seed_ = 0;
  std::mt19937 rng_;
  std::vector<std::string> header_;
  std::vector<CensusEntry> old_, verified_, added_, other_old_, other_added_;
  std::string listing_, other_listing_;
};

TEST_F(ConcurrencyE2E, VerifyThenSort) { RunPair(kVerify, kSort); }
TEST_F(ConcurrencyE2E, SortThenVerify) { RunPair(kSort, kVerify); }
TEST_F(ConcurrencyE2E, AddThenSort) { RunPair(kAdd, kSort); }
TEST_F(ConcurrencyE2E, AddThenVerify) { RunPair(kAdd, kVerify); }
TEST_F(ConcurrencyE2E, VerifyThenAdd) { RunPair(kVerify, kAdd); }
TEST_F(ConcurrencyE2E, AddThenAdd) { RunPair(kAdd, kAdd); }
TEST_F(ConcurrencyE2E, AddOnTwoAreas) { RunPair(kAdd, kAddOther); }

}  // namespace
}  // namespace e2e
