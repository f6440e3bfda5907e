// Other programs holding the listing locked while the real program runs a
// verify, a sort and an add on it from the command line. Each holder is a
// process of its own (POSIX locks never conflict within one process): a
// POSIX or OFD write lock and an exclusive flock over the whole file (a
// program writing the listing), an OFD read lock over the whole file, and
// read locks on the program's own mode bytes (board nodes that opened it
// in those sharing modes). Every run either is refused, says so and leaves
// the listing as it was, or goes through with nothing lost.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "e2e/e2e_board.h"
#include "e2e/listing_census.h"
#include "e2e/program_run.h"
#include "listing/listing_format.h"
#include "support/listing_text.h"
#include "support/lock_holder.h"

namespace e2e {
namespace {

using testing_support::Crlf;
using testing_support::EntryLine;
using testing_support::ForeignLock;
using testing_support::ForeignLockName;
using testing_support::LockHolder;
using testing_support::SizeColumn;

const std::string kProgram = ROZODEDU_PROGRAM;

constexpr int kEntries = 300;
constexpr int kArchives = 5;

enum class Outcome { Refused, Done };

struct Holder {
  ForeignLock kind;
  int byte;
  Outcome verify, sort, add;
};

class LockHoldersE2E : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::filesystem::exists(kProgram)) GTEST_SKIP() << kProgram << " is not built";
    std::string description = R"(
board C:\BBS\
system C:\BBS\ desc_lines=5
node system_path=C:\BBS\
area "Locked" path=C:\FILES\AREA\
dir C:\FILES\AREA\
)";
    for (int j = 0; j < kArchives; ++j) {
      const std::string n = std::to_string(j);
      description += "zip C:\\FILES\\AREA\\NEW" + n + ".ZIP\n  member NEW" + n + ".EXE size=" +
                     std::to_string(200 + j) + "\n  diz \"new archive " + n + "\"\nend\n";
    }
    board_ = MakeBoard(description, true);
    header_ = {"Locked by others", "================"};
    for (int i = kEntries - 1; i >= 0; --i) {  // backwards: the sort has work
      char name[13];
      std::snprintf(name, sizeof name, "E%04d.ZIP", i);
      const int32_t size = 10 + i * 7;
      std::ofstream{Area(name), std::ios::binary};
      std::filesystem::resize_file(Area(name), static_cast<uintmax_t>(size));
      old_.push_back(MakeEntry({EntryLine(name, "0,001", "03-03-98", "entry " + std::to_string(i)), "\x02" "more"}));
      verified_.push_back(
          MakeEntry({EntryLine(name, SizeColumn(size), "03-03-98", "entry " + std::to_string(i)), "\x02" "more"}));
    }
    listing_ = Crlf(header_);
    for (const CensusEntry& e : old_) listing_ += Crlf(e.lines);
    for (int j = 0; j < kArchives; ++j) {
      const std::string name = "NEW" + std::to_string(j) + ".ZIP";
      struct stat info{};
      ASSERT_EQ(stat(Area(name).c_str(), &info), 0);
      std::string field = listing::SizeText(static_cast<int32_t>(info.st_size)) + "01-01-00  ";
      field.insert(0, 21 - field.size(), ' ');
      added_.push_back(MakeEntry({name + std::string(12 - name.size(), ' ') + field + "new archive " + std::to_string(j)}));
    }
  }
  void TearDown() override {
    if (!board_.root.empty()) RemoveBoard(board_);
  }

  std::string Area(const std::string& name) const { return board_.root + "/drives/c/FILES/AREA/" + name; }
  std::string Listing() const { return ReadHostFile(Area("ZUVEDEV.BBS")); }

  // Is the listing the whole result of the command?
  bool Done(const std::string& command) const {
    const ListingCensus census = TakeCensus(Listing());
    if (command == "verify") return census.entries.size() == old_.size() && CountEntries(census, header_, verified_).Clean();
    if (command == "add") {
      std::vector<CensusEntry> all = old_;
      all.insert(all.end(), added_.begin(), added_.end());
      return census.entries.size() == all.size() && CountEntries(census, header_, all).Clean();
    }
    std::vector<std::string> names = EntryNames(census);
    return CountEntries(census, header_, old_).Clean() && names.size() == old_.size() &&
           std::is_sorted(names.begin(), names.end());
  }

  void Against(const Holder& holder) {
    const struct {
      const char* command;
      std::vector<std::string> args;
      Outcome expected;
    } runs[] = {
        {"verify", {"verify", "1", "--sizes"}, holder.verify},
        {"sort", {"sort", "1", "--by=name"}, holder.sort},
        {"add", {"add", "1"}, holder.add},
    };
    for (const auto& run : runs) {
      SCOPED_TRACE(std::string(ForeignLockName(holder.kind, holder.byte)) + " against " + run.command);
      std::ofstream(Area("ZUVEDEV.BBS"), std::ios::binary | std::ios::trunc) << listing_;
      LockHolder other(Area("ZUVEDEV.BBS"), holder.kind, holder.byte);
      ASSERT_TRUE(other.Held()) << other.error();
      const ProgramResult result = RunProgram(board_, run.args, board_.root + "/run.out");
      const bool refused = result.exit_code == 1 && result.output.find("ERROR 1 ") != std::string::npos;
      if (refused) {
        EXPECT_EQ(Listing(), listing_) << "refused, yet the listing changed\n" << result.output;
      } else {
        EXPECT_EQ(result.exit_code, 0) << result.output;
        EXPECT_TRUE(Done(run.command)) << "said ok, yet its result is not there\n" << result.output;
      }
      EXPECT_EQ(refused ? Outcome::Refused : Outcome::Done, run.expected) << result.output;
      EXPECT_FALSE(std::filesystem::exists(Area("ZUVEDEV.$$$")));
      EXPECT_FALSE(std::filesystem::exists(Area("!@#$%^&.#@!")));
      std::printf("lock-holder %-36s %-6s %s\n", ForeignLockName(holder.kind, holder.byte), run.command,
                  refused ? "refused, listing whole" : "done, nothing lost");
    }
    // Let go, every command goes through.
    std::ofstream(Area("ZUVEDEV.BBS"), std::ios::binary | std::ios::trunc) << listing_;
    for (const auto& run : runs) {
      const ProgramResult result = RunProgram(board_, run.args, board_.root + "/run.out");
      EXPECT_EQ(result.exit_code, 0) << run.command << " once the holder let go\n" << result.output;
    }
  }

  Board board_;
  std::vector<std::string> header_;
  std::vector<CensusEntry> old_, verified_, added_;
  std::string listing_;
};

constexpr Outcome kRefused = Outcome::Refused, kDone = Outcome::Done;

// A program writing the listing: nothing may write it meanwhile.
TEST_F(LockHoldersE2E, PosixWriteLock) { Against({ForeignLock::PosixWrite, 0, kRefused, kRefused, kRefused}); }
TEST_F(LockHoldersE2E, OfdWriteLock) { Against({ForeignLock::OfdWrite, 0, kRefused, kRefused, kRefused}); }
TEST_F(LockHoldersE2E, FlockExclusive) { Against({ForeignLock::FlockExclusive, 0, kRefused, kRefused, kRefused}); }
// A whole-file read lock refuses every open of the program.
TEST_F(LockHoldersE2E, OfdReadLock) { Against({ForeignLock::OfdRead, 0, kRefused, kRefused, kRefused}); }
// Board nodes: one reading in compatibility mode lets nobody append or
// replace; one appending (read/write, deny none) lets the add append but
// keeps the listing from being replaced; one reading with deny-write
// shuts out every writer.
TEST_F(LockHoldersE2E, NodeReadingInCompatibilityMode) {
  Against({ForeignLock::ModeByte, 12, kRefused, kRefused, kRefused});
}
TEST_F(LockHoldersE2E, NodeAppendingDenyNone) { Against({ForeignLock::ModeByte, 8, kRefused, kRefused, kDone}); }
TEST_F(LockHoldersE2E, NodeReadingDenyWrite) { Against({ForeignLock::ModeByte, 2, kRefused, kRefused, kRefused}); }

}  // namespace
}  // namespace e2e
