// Two copies of the real program on one listing, each in its own terminal:
// two verify passes, a sort during a verify, two appends, two creates. A
// verify pass waits at its purge question for an entry whose file is gone,
// and an append at its add question, so the other copy's pass runs right
// inside theirs. Nothing may be lost and the listing never mixed from both: it is
// one copy's whole result, and the other copy was refused and told.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "e2e/e2e_board.h"
#include "e2e/listing_census.h"
#include "e2e/tmux_session.h"
#include "listing/listing_format.h"
#include "support/listing_text.h"

namespace e2e {
namespace {

using testing_support::Crlf;
using testing_support::EntryLine;
using testing_support::SizeColumn;

const std::string kProgram = ROZODEDU_PROGRAM;

#define EXPECT_SCREEN(term, text) \
  ASSERT_TRUE((term).WaitFor(text)) << "waiting for " << (text) << "\n" << (term).Screen()

// Area 1: 300 entries with wrong sizes and, in the middle, GONE.ZIP whose
// file is not there. Area 2: a short listing and four new archives.
constexpr int kEntries = 300;
constexpr int kGoneAt = 150;
constexpr int kArchives = 4;

class TwoCopiesE2E : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::filesystem::exists(kProgram)) GTEST_SKIP() << kProgram << " is not built";
    std::string description = R"(
board C:\BBS\
system C:\BBS\ desc_lines=5
node system_path=C:\BBS\
area "Checked" path=C:\FILES\AREA\
area "Uploads" path=C:\FILES\UP\
dir C:\FILES\AREA\
listing C:\FILES\UP\ZUVEDEV.BBS
  header
  entry OLD.ZIP 100 01-02-99 "listed before"
end
file C:\FILES\UP\OLD.ZIP size=100
)";
    for (int i = 1; i <= kArchives; ++i) {
      const std::string n = std::to_string(i);
      description += "zip C:\\FILES\\UP\\NEW" + n + ".ZIP\n  member NEW" + n + ".EXE size=" +
                     std::to_string(100 * i) + "\n  diz \"New archive " + n + "\" \"line two of " + n +
                     "\"\nend\n";
    }
    board_ = MakeBoard(description, true);

    header_ = {"Two copies at once", "=================="};
    for (int i = 0; i < kEntries; ++i) {
      const std::string name = i == kGoneAt ? std::string("GONE.ZIP") : "E" + std::to_string(i) + ".ZIP";
      const int32_t size = 10 + i * 13;
      if (i != kGoneAt) {
        std::ofstream{Area(name), std::ios::binary};
        std::filesystem::resize_file(Area(name), static_cast<uintmax_t>(size));
      }
      const std::vector<std::string> more = {"\x02" "entry " + std::to_string(i) + " goes on", "\x02" "and ends"};
      std::vector<std::string> before = {EntryLine(name, "0,001", "03-03-98", "entry " + std::to_string(i))};
      std::vector<std::string> after = {EntryLine(name, i == kGoneAt ? "0,001" : SizeColumn(size), "03-03-98",
                                                  "entry " + std::to_string(i))};
      before.insert(before.end(), more.begin(), more.end());
      after.insert(after.end(), more.begin(), more.end());
      old_.push_back(MakeEntry(before));
      kept_.push_back(MakeEntry(after));
      if (i != kGoneAt) purged_.push_back(MakeEntry(after));
    }
    std::string bytes = Crlf(header_);
    for (const CensusEntry& e : old_) bytes += Crlf(e.lines);
    std::ofstream(Listing(), std::ios::binary) << bytes;
  }
  void TearDown() override {
    a_.reset();
    b_.reset();
    RemoveBoard(board_);
  }

  std::string Area(const std::string& name) const { return board_.root + "/drives/c/FILES/AREA/" + name; }
  std::string Listing() const { return Area("ZUVEDEV.BBS"); }
  std::string Uploads(const std::string& name) const { return board_.root + "/drives/c/FILES/UP/" + name; }

  std::unique_ptr<TmuxSession> Start() {
    auto term = std::make_unique<TmuxSession>(kProgram, board_.board_dir, board_.environment);
    EXPECT_TRUE(term->WaitFor("Main Menu")) << term->Screen();
    return term;
  }

  // Verify File Size on area 1 up to its purge question.
  static void VerifyUpToThePurgeQuestion(TmuxSession& term) {
    term.Type("V");
    EXPECT_SCREEN(term, "Enter File Area Number");
    term.Type("1");
    term.Press("Enter");
    EXPECT_SCREEN(term, "GONE.ZIP not found! Purge from list? [y/n]");
  }

  // Answers the purge question; then either the pass ends (back at the
  // main menu) or it says why it could not, and a key goes back.
  static std::string AnswerAndFinish(TmuxSession& term, const std::string& answer) {
    term.Type(answer);
    for (int i = 0; i < 200; ++i) {
      const std::string screen = term.Screen();
      const size_t at = screen.find("Unable to");
      if (at != std::string::npos) {
        term.Type("x");
        EXPECT_TRUE(term.WaitFor("Main Menu")) << term.Screen();
        return screen.substr(at, screen.find(" - ", at) - at);
      }
      if (screen.find("Main Menu") != std::string::npos) return "";
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ADD_FAILURE() << "the pass did not end\n" << term.Screen();
    return "?";
  }

  void Quit(std::unique_ptr<TmuxSession>& term) {
    term->Type("Q");
    EXPECT_EQ(term->WaitForExit(), 0) << term->Screen();
  }

  // The listing is exactly one of the results it may have.
  std::string Judge() {
    const ListingCensus census = TakeCensus(ReadHostFile(Listing()));
    struct Result {
      const char* what;
      const std::vector<CensusEntry>* entries;
    };
    for (const Result& r : {Result{"old", &old_}, Result{"purged", &purged_}, Result{"kept", &kept_}}) {
      const CensusCount n = CountEntries(census, header_, *r.entries);
      if (n.Clean() && census.entries.size() == r.entries->size()) return r.what;
    }
    ADD_FAILURE() << "a mixed listing: against the purged result " << Describe(CountEntries(census, header_, purged_))
                  << "; against the kept one " << Describe(CountEntries(census, header_, kept_));
    return "mixed";
  }

  Board board_;
  std::unique_ptr<TmuxSession> a_, b_;
  std::vector<std::string> header_;
  std::vector<CensusEntry> old_, kept_, purged_;
};

// A waits at its purge question, holding the listing and its half-written
// new copy; B runs a whole pass meanwhile and keeps GONE.ZIP; then A
// purges it.
TEST_F(TwoCopiesE2E, TwoVerifyPassesNeverMixTheirNewCopies) {
  a_ = Start();
  b_ = Start();
  ASSERT_NO_FATAL_FAILURE(VerifyUpToThePurgeQuestion(*a_));
  b_->Type("V");
  EXPECT_SCREEN(*b_, "Enter File Area Number");
  b_->Type("1");
  b_->Press("Enter");
  // B is refused its new copy, or gets as far as the question itself.
  std::string b_told;
  for (int i = 0; i < 200; ++i) {
    const std::string screen = b_->Screen();
    if (screen.find("Purge from list?") != std::string::npos) {
      b_told = AnswerAndFinish(*b_, "n");
      break;
    }
    if (const size_t at = screen.find("Unable to"); at != std::string::npos) {
      b_told = screen.substr(at, screen.find(" - ", at) - at);
      b_->Type("x");
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  EXPECT_TRUE(b_->WaitFor("Main Menu")) << b_->Screen();
  EXPECT_FALSE(b_told.empty()) << "B replaced the listing that A still reads";
  const std::string after_b = Judge();
  EXPECT_EQ(after_b, "old");

  const std::string a_told = AnswerAndFinish(*a_, "y");
  EXPECT_EQ(a_told, "");
  EXPECT_EQ(Judge(), "purged") << "B was told: " << b_told;
  EXPECT_FALSE(std::filesystem::exists(Area("ZUVEDEV.$$$")));
  Quit(a_);
  Quit(b_);
  std::printf("two-copies verify+verify: B told \"%s\"; A's result stands\n", b_told.c_str());
}

// A verify waits at its question; a sort in B cannot replace the listing A
// reads and says so; A's result then stands.
TEST_F(TwoCopiesE2E, ASortDuringAVerifyIsRefusedItsReplace) {
  a_ = Start();
  b_ = Start();
  ASSERT_NO_FATAL_FAILURE(VerifyUpToThePurgeQuestion(*a_));
  b_->Type("S");
  EXPECT_SCREEN(*b_, "Enter File Area Number");
  b_->Type("1");
  b_->Press("Enter");
  EXPECT_SCREEN(*b_, "Sort Criteria Menu");
  b_->Type("F");
  EXPECT_SCREEN(*b_, "Sort Order Menu");
  b_->Type("D");
  EXPECT_SCREEN(*b_, "ERROR: Unable to replace ZUVEDEV!");
  EXPECT_SCREEN(*b_, "Press your favorite key to continue...");
  b_->Type("x");
  EXPECT_SCREEN(*b_, "Main Menu");
  EXPECT_EQ(Judge(), "old");
  EXPECT_FALSE(std::filesystem::exists(Area("!@#$%^&.#@!")));

  EXPECT_EQ(AnswerAndFinish(*a_, "y"), "");
  EXPECT_EQ(Judge(), "purged");
  Quit(a_);
  Quit(b_);
}

// Two appends of one area, their questions answered in turn: A adds the
// odd archives and B the even ones, each declining (and keeping) the
// others. Every archive must be listed once and whole, OLD.ZIP kept.
TEST_F(TwoCopiesE2E, TwoAppendsLoseNothing) {
  auto up_to_the_first_question = [](TmuxSession& term) {
    term.Type("C");
    EXPECT_SCREEN(term, "Enter File Area Number");
    term.Type("2");
    term.Press("Enter");
    EXPECT_SCREEN(term, "Date Choice Menu");
    term.Type("F");
    EXPECT_SCREEN(term, "Append Existing ZUVEDEV");
    term.Type("A");
    EXPECT_SCREEN(term, "Utilize FILE_ID.DIZ");
    term.Type("y");
    EXPECT_SCREEN(term, "Automatically add each file found?");
    term.Type("n");
  };
  struct Copy {
    TmuxSession* term;
    int adds;                  // 1: the odd archives, 0: the even ones
    std::string answered;      // the last question answered
    bool done = false;
  };
  // Answers the question on the screen, if it is a new one; true once the
  // walk is over.
  auto step = [](Copy& copy) {
    const std::string screen = copy.term->Screen();
    if (screen.find("Would you like to check files against listing?") != std::string::npos) {
      copy.done = true;
      return;
    }
    for (int i = 1; i <= kArchives; ++i) {
      const std::string name = "NEW" + std::to_string(i) + ".ZIP";
      for (const char* question : {"Do you wish to add ", "Do you wish to erase "}) {
        const std::string asked = question + name + "? [y/n]";
        if (screen.find(asked) == std::string::npos || asked == copy.answered) continue;
        copy.answered = asked;
        const bool add = std::string(question) == "Do you wish to add " && i % 2 == copy.adds;
        copy.term->Type(add ? "y" : "n");
        return;
      }
    }
  };
  a_ = Start();
  b_ = Start();
  Copy a{a_.get(), 1, ""}, b{b_.get(), 0, ""};
  ASSERT_NO_FATAL_FAILURE(up_to_the_first_question(*a_));
  EXPECT_SCREEN(*a_, "Do you wish to add NEW1.ZIP? [y/n]");
  step(a);
  EXPECT_SCREEN(*a_, "Do you wish to add NEW2.ZIP? [y/n]");
  ASSERT_NO_FATAL_FAILURE(up_to_the_first_question(*b_));
  // NEW1.ZIP is in the listing by now: B begins with NEW2.ZIP.
  EXPECT_SCREEN(*b_, "Do you wish to add NEW2.ZIP? [y/n]");
  for (int round = 0; round < 100 && !(a.done && b.done); ++round) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    step(b);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    step(a);
  }
  ASSERT_TRUE(a.done && b.done) << a_->Screen() << b_->Screen();
  for (auto* term : {a_.get(), b_.get()}) {
    term->Type("n");
    EXPECT_SCREEN(*term, "Do another?");
    term->Type("n");
    EXPECT_SCREEN(*term, "Main Menu");
  }
  Quit(a_);
  Quit(b_);

  const std::vector<std::string> header(listing::NewListingHeader().begin(), listing::NewListingHeader().end());
  const std::string text = ReadHostFile(Uploads("ZUVEDEV.BBS"));
  const ListingCensus census = TakeCensus(text);
  std::vector<CensusEntry> expected = {
      MakeEntry({EntryLine("OLD.ZIP", "0,100", "01-02-99", "listed before")})};
  for (int i = 1; i <= kArchives; ++i) {
    const std::string name = "NEW" + std::to_string(i) + ".ZIP";
    struct stat info{};
    ASSERT_EQ(stat(Uploads(name).c_str(), &info), 0);
    std::string field = listing::SizeText(static_cast<int32_t>(info.st_size)) + "01-01-00  ";
    field.insert(0, 21 - field.size(), ' ');
    expected.push_back(MakeEntry({name + std::string(12 - name.size(), ' ') + field + "New archive " + std::to_string(i),
                                  "\x02" "line two of " + std::to_string(i)}));
  }
  const CensusCount n = CountEntries(census, header, expected);
  EXPECT_TRUE(n.Clean()) << Describe(n) << "\n" << text;
  EXPECT_FALSE(census.ends_inside_a_line);
  std::printf("two-copies append+append: %s\n", Describe(n).c_str());
}

// A creates the listing afresh and asks about the first archive; B opens
// the new listing and chooses Create too, but A adds an entry before B's
// create comes: B is refused instead of emptying A's listing, and says so.
TEST_F(TwoCopiesE2E, ACreateOverAListingThatChangedSinceIsRefused) {
  auto up_to_the_listing = [](TmuxSession& term) {
    term.Type("C");
    EXPECT_SCREEN(term, "Enter File Area Number");
    term.Type("2");
    term.Press("Enter");
    EXPECT_SCREEN(term, "Date Choice Menu");
    term.Type("F");
  };
  a_ = Start();
  b_ = Start();
  ASSERT_NO_FATAL_FAILURE(up_to_the_listing(*a_));
  EXPECT_SCREEN(*a_, "Append Existing ZUVEDEV");
  a_->Type("C");
  EXPECT_SCREEN(*a_, "Utilize FILE_ID.DIZ");
  a_->Type("y");
  EXPECT_SCREEN(*a_, "Automatically add each file found?");
  a_->Type("n");
  EXPECT_SCREEN(*a_, "Do you wish to add NEW1.ZIP? [y/n]");

  ASSERT_NO_FATAL_FAILURE(up_to_the_listing(*b_));
  EXPECT_SCREEN(*b_, "Append Existing ZUVEDEV");
  b_->Type("C");
  EXPECT_SCREEN(*b_, "Utilize FILE_ID.DIZ");
  a_->Type("y");
  EXPECT_SCREEN(*a_, "Do you wish to add NEW2.ZIP? [y/n]");
  b_->Type("y");
  EXPECT_SCREEN(*b_, "Automatically add each file found?");
  b_->Type("n");
  EXPECT_SCREEN(*b_, "Listing changed meanwhile, not created anew! - Press any key to continue -");
  b_->Type("x");
  EXPECT_SCREEN(*b_, "Do another?");
  b_->Type("n");
  EXPECT_SCREEN(*b_, "Main Menu");

  for (int i = 2; i <= kArchives; ++i) {
    EXPECT_SCREEN(*a_, "Do you wish to add NEW" + std::to_string(i) + ".ZIP? [y/n]");
    a_->Type("y");
  }
  // OLD.ZIP is offered in Create mode: declined and kept.
  EXPECT_SCREEN(*a_, "Do you wish to add OLD.ZIP? [y/n]");
  a_->Type("n");
  EXPECT_SCREEN(*a_, "Do you wish to erase OLD.ZIP? [y/n]");
  a_->Type("n");
  EXPECT_SCREEN(*a_, "Do another?");
  a_->Type("n");
  EXPECT_SCREEN(*a_, "Main Menu");
  Quit(a_);
  Quit(b_);

  const std::vector<std::string> header(listing::NewListingHeader().begin(), listing::NewListingHeader().end());
  const ListingCensus census = TakeCensus(ReadHostFile(Uploads("ZUVEDEV.BBS")));
  EXPECT_TRUE(census.header == header);
  EXPECT_EQ(EntryNames(census), (std::vector<std::string>{"NEW1.ZIP", "NEW2.ZIP", "NEW3.ZIP", "NEW4.ZIP"}));
  for (const CensusEntry& entry : census.entries) EXPECT_EQ(entry.lines.size(), 2u) << entry.name;
}

}  // namespace
}  // namespace e2e
