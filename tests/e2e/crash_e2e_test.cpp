// The real program killed (SIGKILL) at random instants of its verify, sort
// and append passes over large listings, then the same pass run again to
// its end: every entry must be there once and whole after the kill and
// after the rerun. Generations are on, as on a board: every kept
// generation must be whole, and a listing that changed must have its old
// bytes kept. A Create over a big listing is killed while it keeps the
// listing's generation. ROZODEDU_CRASH_KILLS sets the kills per pass kind
// (10 by default), ROZODEDU_CRASH_SEED the random seed; each test prints
// one "crash-figures" line that tests/e2e/crash-soak adds up.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <thread>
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
using testing_support::SizeColumn;

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

const std::string kProgram = ROZODEDU_PROGRAM;

// ---------------------------------------------------------------------
// The census itself: it must see the damage a crash could do.

TEST(ListingCensus, TellsEntriesLostDuplicatedCutShortAndAltered) {
  const std::vector<std::string> header = {"Our files", ""};
  const CensusEntry a = MakeEntry({EntryLine("A.ZIP", "1", "01-01-99", "first"), "\x02" "a two"});
  const CensusEntry b = MakeEntry({EntryLine("B.ZIP", "2", "01-01-99", "second")});
  const CensusEntry c = MakeEntry({EntryLine("C.ZIP", "3", "01-01-99", "third"), "\x02" "c two"});
  struct Case {
    const char* what;
    std::string bytes;
    size_t lost, duplicated, cut_short, altered, unknown;
    bool header_intact;
  };
  const std::string whole = Crlf(header) + Crlf(a.lines) + Crlf(b.lines) + Crlf(c.lines);
  const Case cases[] = {
      {"whole", whole, 0, 0, 0, 0, 0, true},
      {"another order, LF-less CR ends and an end mark", 
       "Our files\r\r" + Crlf(c.lines) + Crlf(a.lines) + Crlf(b.lines) + "\x1A" "junk", 0, 0, 0, 0, 0, true},
      {"last entry gone", Crlf(header) + Crlf(a.lines) + Crlf(b.lines), 1, 0, 0, 0, 0, true},
      {"an entry twice", whole + Crlf(b.lines), 0, 1, 0, 0, 0, true},
      {"continuation line missing", Crlf(header) + Crlf(a.lines) + Crlf(b.lines) + Crlf({c.lines[0]}),
       0, 0, 1, 0, 0, true},
      {"ends inside the continuation line",
       Crlf(header) + Crlf(a.lines) + Crlf(b.lines) + c.lines[0] + "\r\n\x02" "c t", 0, 0, 1, 0, 0, true},
      // Cut inside its entry line, C's first line is no entry line any
      // more: it is a stray line under B.
      {"ends inside the entry line", Crlf(header) + Crlf(a.lines) + Crlf(b.lines) + c.lines[0].substr(0, 20),
       1, 0, 0, 1, 0, true},
      {"a byte changed", Crlf(header) + Crlf(a.lines) + Crlf(b.lines) + Crlf({c.lines[0], "\x02" "c twX"}),
       0, 0, 0, 1, 0, true},
      {"an entry of no expected name",
       whole + Crlf({EntryLine("D.ZIP", "4", "01-01-99", "who?")}), 0, 0, 0, 0, 1, true},
      {"header line lost", Crlf({"Our files"}) + Crlf(a.lines) + Crlf(b.lines) + Crlf(c.lines), 0, 0, 0,
       0, 0, false},
  };
  for (const Case& t : cases) {
    SCOPED_TRACE(t.what);
    const CensusCount n = CountEntries(TakeCensus(t.bytes), header, {a, b, c});
    EXPECT_EQ(n.lost, t.lost);
    EXPECT_EQ(n.duplicated, t.duplicated);
    EXPECT_EQ(n.cut_short, t.cut_short);
    EXPECT_EQ(n.altered, t.altered);
    EXPECT_EQ(n.unknown, t.unknown);
    EXPECT_EQ(n.header_intact, t.header_intact);
    EXPECT_EQ(n.Clean(), t.lost + t.duplicated + t.cut_short + t.altered + t.unknown == 0 &&
                             t.header_intact);
  }
  // Optional entries may be missing, but not doubled or damaged.
  const std::string without_c = Crlf(header) + Crlf(a.lines) + Crlf(b.lines);
  EXPECT_TRUE(CountEntries(TakeCensus(without_c), header, {a, b}, {c}).Clean());
  EXPECT_EQ(CountEntries(TakeCensus(without_c + c.lines[0] + "\r\n"), header, {a, b}, {c}).cut_short, 1u);
  EXPECT_EQ(CountEntries(TakeCensus(whole + Crlf(c.lines)), header, {a, b}, {c}).duplicated, 1u);
  EXPECT_TRUE(TakeCensus(without_c + "tail").ends_inside_a_line);
}

// ---------------------------------------------------------------------
// Driving the program.

int KillsPerPass() {
  const char* text = std::getenv("ROZODEDU_CRASH_KILLS");
  const int kills = text ? std::atoi(text) : 10;
  return kills > 0 ? kills : 10;
}

uint32_t Seed() {
  const char* text = std::getenv("ROZODEDU_CRASH_SEED");
  if (text) return static_cast<uint32_t>(std::strtoul(text, nullptr, 10));
  return static_cast<uint32_t>(std::random_device{}());
}

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

void MakeFileOfSize(const std::string& path, uintmax_t size) {
  std::ofstream{path, std::ios::binary};
  std::filesystem::resize_file(path, size);
}

// Polls often: the passes take a second or less, and the kill instant is
// drawn from the measured duration.
bool Await(const TmuxSession& term, std::string_view text, milliseconds timeout = milliseconds(15000)) {
  const auto deadline = Clock::now() + timeout;
  while (Clock::now() < deadline) {
    if (term.Screen().find(text) != std::string::npos) return true;
    std::this_thread::sleep_for(milliseconds(4));
  }
  return false;
}

#define EXPECT_SCREEN(term, text) \
  ASSERT_TRUE(Await(term, text)) << "waiting for " << (text) << "\n" << (term).Screen()

// One kind of pass as the operator runs it from the main menu.
struct Pass {
  const char* kind;
  // From the main menu up to the question whose answer starts the pass.
  std::function<void(TmuxSession&)> lead_in;
  std::function<void(TmuxSession&)> go;  // the key that starts it
  const char* done;                      // shown once the pass is over
  // From there back to the main menu.
  std::function<void(TmuxSession&)> back;
};

struct Figures {
  int kills = 0;
  int before_change = 0;  // the listing as it was before the pass
  int partly = 0;         // some of the pass's work there (append)
  int after_change = 0;   // the pass's whole result there
  int scratch_left = 0;   // a scratch file of the dead pass lay beside it
  size_t lost = 0, duplicated = 0, cut_short = 0, altered = 0, unknown = 0;
  size_t generations_damaged = 0;  // kept generations not whole
  size_t generations_missing = 0;  // a changed listing whose old bytes none holds

  void Add(const CensusCount& n) {
    lost += n.lost;
    duplicated += n.duplicated;
    cut_short += n.cut_short;
    altered += n.altered;
    unknown += n.unknown;
  }
  void Print(const char* kind, uint32_t seed) const {
    std::printf(
        "crash-figures kind=%s kills=%d before=%d partly=%d after=%d scratch_left=%d lost=%zu "
        "duplicated=%zu cut_short=%zu altered=%zu unknown=%zu generations_damaged=%zu "
        "generations_missing=%zu seed=%u\n",
        kind, kills, before_change, partly, after_change, scratch_left, lost, duplicated, cut_short,
        altered, unknown, generations_damaged, generations_missing, seed);
    std::fflush(stdout);
  }
};

class CrashE2E : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::filesystem::exists(kProgram)) GTEST_SKIP() << kProgram << " is not built";
    seed_ = Seed();
    rng_.seed(seed_);
  }
  void TearDown() override {
    term_.reset();
    finishing_.clear();
    if (!board_.root.empty()) RemoveBoard(board_);
  }

  // A board with one disk area in C:\FILES\AREA\ plus `more` statements.
  void MakeAreaBoard(const std::string& more) {
    board_ = MakeBoard(std::string(R"(
board C:\BBS\
system C:\BBS\ desc_lines=5
node system_path=C:\BBS\
area "Crash" path=C:\FILES\AREA\
dir C:\FILES\AREA\
)") + more, true);
  }
  std::string Area(const std::string& name = "") const { return board_.root + "/drives/c/FILES/AREA/" + name; }

  // Every kept generation whole; when the listing changed from `before`,
  // one of them holds `before`.
  void JudgeGenerations(const std::string& before, bool changed) {
    const GenerationCensus census = TakeGenerationCensus(board_.board_dir);
    figures_.generations_damaged += census.damaged.size();
    for (const std::string& file : census.damaged) ADD_FAILURE() << "a kept generation is not whole: " << file;
    if (changed && std::find(census.whole.begin(), census.whole.end(), before) == census.whole.end()) {
      ++figures_.generations_missing;
      ADD_FAILURE() << "the listing changed but no generation holds what it was";
    }
  }
  std::string Listing() const { return Area("ZUVEDEV.BBS"); }

  void StartProgram() {
    term_.reset();
    term_ = std::make_unique<TmuxSession>(kProgram, board_.board_dir, board_.environment);
    ASSERT_TRUE(Await(*term_, "Main Menu")) << term_->Screen();
  }

  // Runs the pass to its end and judges the listing; gives the pass's
  // duration from the starting key to the screen saying it is over.
  double RunPass(const Pass& pass, const std::function<void()>& judge) {
    pass.lead_in(*term_);
    const auto start = Clock::now();
    pass.go(*term_);
    EXPECT_TRUE(Await(*term_, pass.done, milliseconds(60000))) << term_->Screen();
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    judge();
    return seconds;
  }

  // The copy that ran a pass to its end goes back to the main menu and
  // quits a little later: the sort pauses on its success line, and
  // meanwhile the next copies can be started and killed. A copy between
  // passes holds no file open.
  void LetFinish(const Pass& pass) {
    finishing_.push_back({std::move(term_), pass.back});
    if (finishing_.size() > 4) QuitOldest();
  }

  void QuitOldest() {
    auto& [term, back] = finishing_.front();
    back(*term);
    term->Type("Q");
    EXPECT_EQ(term->WaitForExit(), 0) << term->Screen();
    finishing_.erase(finishing_.begin());
  }

  void QuitAll() {
    while (!finishing_.empty()) QuitOldest();
  }

  // Starts the pass in a fresh copy and kills it `delay` seconds after
  // the key.
  void KillDuring(const Pass& pass, double delay) {
    ASSERT_NO_FATAL_FAILURE(StartProgram());
    pass.lead_in(*term_);
    const int pid = term_->ProgramPid();
    ASSERT_GT(pid, 0);
    pass.go(*term_);
    std::this_thread::sleep_for(std::chrono::duration<double>(delay));
    ASSERT_EQ(kill(pid, SIGKILL), 0);
    EXPECT_EQ(term_->WaitForExit(), 128 + SIGKILL) << term_->Screen();
    term_.reset();
  }

  // The kill cycles: `before` sets up the listing for a cycle, `after_kill`
  // and `after_rerun` judge it. A first full run measures the pass; each
  // kill comes at a random instant within the last measured duration.
  void Cycles(const std::function<Pass(int)>& pass_of, const std::function<void(int)>& before,
              const std::function<void(int)>& after_kill, const std::function<void(int)>& after_rerun) {
    ASSERT_NO_FATAL_FAILURE(StartProgram());
    before(-1);
    double duration = RunPass(pass_of(-1), [&] { after_rerun(-1); });
    LetFinish(pass_of(-1));
    const int kills = KillsPerPass();
    for (int k = 0; k < kills && !HasFatalFailure(); ++k) {
      SCOPED_TRACE(std::string(pass_of(k).kind) + " kill " + std::to_string(k) + ", seed " +
                   std::to_string(seed_));
      before(k);
      const double delay = std::uniform_real_distribution<double>(0.0, duration)(rng_);
      ASSERT_NO_FATAL_FAILURE(KillDuring(pass_of(k), delay));
      ++figures_.kills;
      after_kill(k);
      ASSERT_NO_FATAL_FAILURE(StartProgram());
      duration = RunPass(pass_of(k), [&] { after_rerun(k); });
      LetFinish(pass_of(k));
    }
    QuitAll();
    figures_.Print(pass_of(0).kind, seed_);
  }

  Board board_;
  std::unique_ptr<TmuxSession> term_;
  std::vector<std::pair<std::unique_ptr<TmuxSession>, std::function<void(TmuxSession&)>>> finishing_;
  uint32_t seed_ = 0;
  std::mt19937 rng_;
  Figures figures_;
};

void PickArea(TmuxSession& term) {
  EXPECT_SCREEN(term, "Enter File Area Number");
  term.Type("1");
  term.Press("Enter");
}

// ---------------------------------------------------------------------
// Verify File Size over 10,000 entries whose sizes are all wrong.

constexpr int kVerifyEntries = 10000;

TEST_F(CrashE2E, VerifyKilledAtRandomLosesNothing) {
  MakeAreaBoard("");
  const std::vector<std::string> header = {"Crash test listing", "=================="};
  std::vector<CensusEntry> old_entries, new_entries;
  for (int i = 0; i < kVerifyEntries; ++i) {
    char name[13];
    std::snprintf(name, sizeof name, "V%05d.ZIP", i);
    const int32_t size = 1 + (i * 7919) % 250000;
    MakeFileOfSize(Area(name), size);
    const std::string description = "verify entry " + std::to_string(i);
    const std::vector<std::string> more = {"\x02" "continued " + std::to_string(i), "\x02" "and on"};
    std::vector<std::string> before = {EntryLine(name, "0,001", "05-06-98", description)};
    std::vector<std::string> after = {EntryLine(name, SizeColumn(size), "05-06-98", description)};
    before.insert(before.end(), more.begin(), more.end());
    after.insert(after.end(), more.begin(), more.end());
    old_entries.push_back(MakeEntry(before));
    new_entries.push_back(MakeEntry(after));
  }
  std::string old_bytes = Crlf(header);
  for (const CensusEntry& e : old_entries) old_bytes += Crlf(e.lines);
  const std::string scratch = Area("ZUVEDEV.$$$");

  // The area's number goes with Enter: that key starts the pass.
  const Pass pass{"verify",
                  [](TmuxSession& term) {
                    term.Type("V");
                    EXPECT_SCREEN(term, "Enter File Area Number");
                    term.Type("1");
                  },
                  [](TmuxSession& term) { term.Press("Enter"); }, "Main Menu", [](TmuxSession&) {}};
  Cycles([&](int) { return pass; }, [&](int) { WriteFile(Listing(), old_bytes); },
         [&](int) {
           const ListingCensus census = TakeCensus(ReadHostFile(Listing()));
           const CensusCount as_old = CountEntries(census, header, old_entries);
           const CensusCount as_new = CountEntries(census, header, new_entries);
           if (std::filesystem::exists(scratch)) ++figures_.scratch_left;
           if (as_old.Clean()) {
             ++figures_.before_change;
           } else if (as_new.Clean()) {
             ++figures_.after_change;
           } else {
             figures_.Add(as_new);
             ADD_FAILURE() << "after the kill the listing is neither the old nor the new one: as old "
                           << Describe(as_old) << "; as new " << Describe(as_new);
           }
           JudgeGenerations(old_bytes, !as_old.Clean());
         },
         [&](int) {
           const CensusCount n = CountEntries(TakeCensus(ReadHostFile(Listing())), header, new_entries);
           figures_.Add(n);
           EXPECT_TRUE(n.Clean()) << Describe(n);
           EXPECT_FALSE(std::filesystem::exists(scratch));
           JudgeGenerations(old_bytes, true);
         });
}

// ---------------------------------------------------------------------
// Sort by file name, ascending and descending in turn, over a listing of
// 2800 entries (the table's limit) of 1 to 40 lines each under a long
// header: about 60,000 lines.

constexpr int kSortEntries = 2800;
constexpr int kSortHeaderLines = 2000;
constexpr int kSortMostLinesUnder = 40;

TEST_F(CrashE2E, SortKilledAtRandomLosesNothing) {
  MakeAreaBoard("");
  std::vector<std::string> header;
  for (int i = 0; i < kSortHeaderLines; ++i) {
    header.push_back("header line " + std::to_string(i) + " " + std::string(60, '-'));
  }
  std::vector<CensusEntry> entries;
  for (int i = 0; i < kSortEntries; ++i) {
    char name[13];
    std::snprintf(name, sizeof name, "S%05d.ZIP", (i * 1013) % kSortEntries);
    std::vector<std::string> lines = {EntryLine(name, "12,345", "11-30-97", "sorted entry " + std::string(name))};
    for (int c = 0; c < 1 + i % kSortMostLinesUnder; ++c) lines.push_back("\x02" "line " + std::to_string(c) + " of " + name);
    entries.push_back(MakeEntry(lines));
  }
  auto bytes_of = [&](std::vector<CensusEntry> order, int direction) {
    if (direction != 0) {
      std::sort(order.begin(), order.end(), [&](const CensusEntry& a, const CensusEntry& b) {
        return direction > 0 ? a.name < b.name : b.name < a.name;
      });
    }
    std::string bytes = Crlf(header);
    for (const CensusEntry& e : order) bytes += Crlf(e.lines);
    return bytes;
  };
  const std::string shuffled = bytes_of(entries, 0);
  const std::string ascending = bytes_of(entries, 1);
  const std::string descending = bytes_of(entries, -1);
  const std::string scratch = Area("!@#$%^&.#@!");
  WriteFile(Listing(), shuffled);

  // Cycle -1 sorts the shuffled listing ascending; then the order turns
  // every cycle, so each pass moves every entry.
  auto ascending_in = [](int k) { return k % 2 != 0; };
  auto pass_of = [&](int k) {
    const char* order = ascending_in(k) ? "A" : "D";
    return Pass{"sort",
                [](TmuxSession& term) {
                  term.Type("S");
                  PickArea(term);
                  EXPECT_SCREEN(term, "Sort Criteria Menu");
                  term.Type("F");
                  EXPECT_SCREEN(term, "Sort Order Menu");
                },
                [order](TmuxSession& term) { term.Type(order); }, "Success ...",
                [](TmuxSession& term) { EXPECT_SCREEN(term, "Main Menu"); }};
  };
  std::string before;
  Cycles(pass_of, [&](int) { before = ReadHostFile(Listing()); },
         [&](int k) {
           const std::string now = ReadHostFile(Listing());
           const std::string& sorted = ascending_in(k) ? ascending : descending;
           if (std::filesystem::exists(scratch)) ++figures_.scratch_left;
           if (now == before) {
             ++figures_.before_change;
           } else if (now == sorted) {
             ++figures_.after_change;
           } else {
             const CensusCount n = CountEntries(TakeCensus(now), header, entries);
             figures_.Add(n);
             ADD_FAILURE() << "after the kill the listing is neither the old nor the sorted one: "
                           << Describe(n);
           }
           JudgeGenerations(before, now != before);
           // The rerun starts from what the kill left.
           before = now;
         },
         [&](int k) {
           const std::string now = ReadHostFile(Listing());
           const CensusCount n = CountEntries(TakeCensus(now), header, entries);
           figures_.Add(n);
           EXPECT_TRUE(n.Clean()) << Describe(n);
           EXPECT_TRUE(now == (ascending_in(k) ? ascending : descending)) << "not in order";
           EXPECT_FALSE(std::filesystem::exists(scratch));
           JudgeGenerations(before, now != before);
         });
}

// ---------------------------------------------------------------------
// Append with FILE_ID.DIZ taken automatically: 2000 new archives added to a
// listing of 50 entries.

constexpr int kAppendArchives = 2000;
constexpr int kListedEntries = 50;

TEST_F(CrashE2E, AppendKilledAtRandomLosesNothing) {
  std::string description;
  std::vector<std::vector<std::string>> diz(kAppendArchives);
  std::vector<std::string> names;
  for (int i = 0; i < kAppendArchives; ++i) {
    char name[13];
    std::snprintf(name, sizeof name, "A%05d.ZIP", i);
    names.push_back(name);
    for (int l = 0; l <= i % 3; ++l) {
      diz[static_cast<size_t>(i)].push_back("archive " + std::to_string(i) + " line " + std::to_string(l));
    }
    description += std::string("zip C:\\FILES\\AREA\\") + name + "\n  member A" + std::to_string(i) +
                   ".EXE size=" + std::to_string(10 + i % 500) + "\n  diz";
    for (const std::string& line : diz[static_cast<size_t>(i)]) description += " \"" + line + "\"";
    description += "\nend\n";
  }
  MakeAreaBoard(description);

  const std::vector<std::string> header(listing::NewListingHeader().begin(), listing::NewListingHeader().end());
  std::vector<CensusEntry> listed, added;
  std::string original = Crlf(header);
  for (int i = 0; i < kListedEntries; ++i) {
    const std::string name = "OLD" + std::to_string(i) + ".TXT";
    listed.push_back(MakeEntry({EntryLine(name, "0,100", "01-01-99", "listed before"), "\x02" "old"}));
    original += Crlf(listed.back().lines);
  }
  for (int i = 0; i < kAppendArchives; ++i) {
    struct stat info{};
    ASSERT_EQ(stat(Area(names[static_cast<size_t>(i)]).c_str(), &info), 0);
    // The board writer dates every file 2000-01-01; "F" takes file dates.
    std::string field = listing::SizeText(static_cast<int32_t>(info.st_size)) + "01-01-00  ";
    if (field.size() < 21) field.insert(0, 21 - field.size(), ' ');
    std::string head = names[static_cast<size_t>(i)];
    head += std::string(12 - head.size(), ' ') + field;
    std::vector<std::string> lines;
    for (const std::string& line : diz[static_cast<size_t>(i)]) {
      lines.push_back(lines.empty() ? head + line : "\x02" + line);
    }
    added.push_back(MakeEntry(lines));
  }
  const std::string stale_file_id = board_.board_dir + "/FILE_ID.DIZ";

  const Pass append{"append",
                    [](TmuxSession& term) {
                      term.Type("C");
                      PickArea(term);
                      EXPECT_SCREEN(term, "Date Choice Menu");
                      term.Type("F");
                      EXPECT_SCREEN(term, "Append Existing ZUVEDEV");
                      term.Type("A");
                      EXPECT_SCREEN(term, "Utilize FILE_ID.DIZ");
                      term.Type("y");
                      EXPECT_SCREEN(term, "Automatically add each file found?");
                    },
                    [](TmuxSession& term) { term.Type("y"); },
                    "Would you like to check files against listing?",
                    [](TmuxSession& term) {
                      term.Type("n");
                      EXPECT_SCREEN(term, "Do another?");
                      term.Type("n");
                      EXPECT_SCREEN(term, "Main Menu");
                    }};
  std::vector<CensusEntry> required = listed;
  required.insert(required.end(), added.begin(), added.end());
  Cycles([&](int) { return append; }, [&](int) { WriteFile(Listing(), original); },
         [&](int) {
           const ListingCensus census = TakeCensus(ReadHostFile(Listing()));
           const CensusCount n = CountEntries(census, header, listed, added);
           figures_.Add(n);
           EXPECT_TRUE(n.Clean()) << "after the kill: " << Describe(n);
           EXPECT_FALSE(census.ends_inside_a_line);
           const size_t new_ones = census.entries.size() - std::min(census.entries.size(), listed.size());
           if (new_ones == 0) {
             ++figures_.before_change;
           } else if (new_ones < added.size()) {
             ++figures_.partly;
           } else {
             ++figures_.after_change;
           }
           if (std::filesystem::exists(stale_file_id)) ++figures_.scratch_left;
           JudgeGenerations(original, new_ones > 0);
         },
         [&](int) {
           const CensusCount n = CountEntries(TakeCensus(ReadHostFile(Listing())), header, required);
           figures_.Add(n);
           EXPECT_TRUE(n.Clean()) << "after the rerun: " << Describe(n);
           EXPECT_FALSE(std::filesystem::exists(stale_file_id));
           JudgeGenerations(original, true);
         });
}

// ---------------------------------------------------------------------
// Create over a listing of 20 MB: most of the pass is keeping the old
// listing's generation, so most kills come while it is written. Each
// cycle's listing differs, so each is kept anew.

constexpr int kBigListingLines = 300000;

TEST_F(CrashE2E, CreateKilledWhileKeepingTheGenerationLosesNothing) {
  MakeAreaBoard("");
  std::filesystem::create_directories(board_.board_dir + "/.rozodedu");
  WriteFile(board_.board_dir + "/.rozodedu/settings", "generations = 3\n");
  std::string big;
  for (int i = 0; i < kBigListingLines; ++i) {
    big += "header line " + std::to_string(i) + " " + std::string(50, '-') + "\r\n";
  }
  const std::vector<std::string> header(listing::NewListingHeader().begin(), listing::NewListingHeader().end());
  const std::string created = Crlf(header);
  const Pass create{"create",
                    [](TmuxSession& term) {
                      term.Type("C");
                      PickArea(term);
                      EXPECT_SCREEN(term, "Date Choice Menu");
                      term.Type("F");
                      EXPECT_SCREEN(term, "Append Existing ZUVEDEV");
                      term.Type("C");
                      EXPECT_SCREEN(term, "Utilize FILE_ID.DIZ");
                    },
                    [](TmuxSession& term) { term.Type("n"); }, "Do another? [y/n]?",
                    [](TmuxSession& term) {
                      term.Type("n");
                      EXPECT_SCREEN(term, "Main Menu");
                    }};
  std::string before;
  int temporaries = 0;  // left by the kills so far
  Cycles([&](int) { return create; },
         [&](int k) {
           before = "cycle " + std::to_string(k) + "\r\n" + big;
           WriteFile(Listing(), before);
         },
         [&](int) {
           const std::string now = ReadHostFile(Listing());
           if (now == before) {
             ++figures_.before_change;
           } else if (created.rfind(now, 0) == 0) {
             // Emptied, or with the new header: the old bytes are kept.
             ++figures_.after_change;
           } else {
             ++figures_.altered;
             ADD_FAILURE() << "after the kill the listing is neither the old one nor a new one ("
                           << now.size() << " bytes)";
           }
           const GenerationCensus census = TakeGenerationCensus(board_.board_dir);
           if (census.temporary > temporaries) ++figures_.scratch_left;  // killed while writing it
           temporaries = census.temporary;
           JudgeGenerations(before, now != before);
           before = now;
         },
         [&](int) {
           EXPECT_EQ(ReadHostFile(Listing()), created);
           JudgeGenerations(before, true);
         });
}

}  // namespace
}  // namespace e2e
