#include "listing/verify_pass.h"

#include <gtest/gtest.h>

#include <cctype>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "listing/text_file/text_file.h"
#include "platform/clock.h"
#include "platform/console/console.h"
#include "platform/dos/dos.h"
#include "support/change_under_hold.h"
#include "support/headless_screen.h"
#include "support/temp_board.h"
#include "ui/program_state.h"
#include "ui/questions.h"

namespace {

namespace dos = platform::dos;
using testing_support::HeadlessScreen;
using testing_support::TempBoard;

constexpr std::string_view kListing = "C:\\FILES\\ZUVEDEV.BBS";
constexpr std::string_view kScratch = "C:\\FILES\\ZUVEDEV.$$$";

constexpr std::string_view kCannotOpen = "Unable to perform file check! - Press any key to continue - ";
constexpr std::string_view kCannotCreate = "Unable to create new listing! - Press any key to continue - ";
constexpr std::string_view kCannotRead = "Unable to read listing! - Press any key to continue - ";
constexpr std::string_view kCannotWrite = "Unable to write new listing! - Press any key to continue - ";
constexpr std::string_view kCannotReplace = "Unable to replace listing! - Press any key to continue - ";
constexpr std::string_view kChangedMeanwhile =
    "Listing changed meanwhile, left as is! - Press any key to continue - ";

// One disk area in C:\FILES\ whose listing is C:\FILES\ZUVEDEV.BBS; the
// test adds the area's files and the listing.
std::string Board(std::string_view files_and_listing) {
  return "board C:\\BBS\\\n"
         "system C:\\BBS\\\n"
         "node\n"
         "area Uploads path=C:\\FILES\\\n"
         "dir C:\\FILES\\\n" +
         std::string(files_and_listing);
}

// 33-character entry head: name to 12, size field of 11, date and blanks.
std::string Head(std::string_view name, std::string_view size_field, std::string_view date) {
  std::string head(name);
  head.resize(12, ' ');
  return head + std::string(size_field) + std::string(date) + "  ";
}

std::string Lines(const std::vector<std::string>& lines) {
  std::string bytes;
  for (const auto& line : lines) bytes += line + "\r\n";
  return bytes;
}

class VerifyPass : public ::testing::Test {
 protected:
  void SetUp() override {
    ui::ResetState();
    ui::SetAnswerer({});
    platform::SetTodayForTests(platform::CalendarDate{2024, 5, 17});
  }
  void TearDown() override {
    listing::CloseListingIn();
    listing::CloseListingOut();
    dos::ClearFaults();
    ui::SetAnswerer({});
    platform::SetTodayForTests(std::nullopt);
    screen_.reset();
    board_.reset();
    ui::ResetState();
  }

  // A fresh board and screen; the area chosen as the picker leaves it.
  void Make(std::string_view files_and_listing) {
    screen_.reset();
    board_.reset();  // the old board puts the working directory back first
    board_ = std::make_unique<TempBoard>(Board(files_and_listing));
    FreshScreen();
    auto& state = ui::State();
    state.CurrentAreaPath = "C:\\FILES\\";
    state.ListingName = "ZUVEDEV.BBS";
    state.Area.AreaPath = "C:\\FILES\\";
  }
  void FreshScreen() {
    screen_.reset();
    screen_ = std::make_unique<HeadlessScreen>();
  }

  std::string Listing() const { return board_->Read(kListing); }
  std::string Row11() const { return screen_->Row(11); }
  static std::string Padded(std::string_view text) {
    std::string row(text);
    row.resize(80, ' ');
    return row;
  }

  std::unique_ptr<TempBoard> board_;
  std::unique_ptr<HeadlessScreen> screen_;
};

TEST_F(VerifyPass, HeaderOnlyListingIsCopiedUnchangedWithoutAQuestion) {
  Make(R"(listing C:\FILES\ZUVEDEV.BBS
  header
  line
  line "Uploads of the week"
end
)");
  const std::string before = Listing();
  listing::CheckListing(true, true);  // no keys scripted: a question would fail
  EXPECT_EQ(Listing(), before);
  EXPECT_FALSE(board_->Exists(kScratch));
  EXPECT_EQ(screen_->Bells(), 0u);
}

TEST_F(VerifyPass, PurgeDropsTheEntryWithEveryLineUpToTheNextEntry) {
  Make(R"(file C:\FILES\A.ZIP size=5
file C:\FILES\B.ZIP size=7
listing C:\FILES\ZUVEDEV.BBS
  header
  entry A.ZIP 5 01-01-99 "First file"
  cont "its second line"
  entry GONE.ZIP 100 02-02-99 "A file that went"
  cont "its second line"
  line
  line "a line without the marker"
  entry B.ZIP 7 03-03-99 "Last file"
end
)");
  const std::string before = Listing();
  // Keys other than Y and N are ignored, Esc and an extended key included.
  screen_->Keys("x\x1b");
  screen_->Extended(platform::scan::Up);
  screen_->Keys("y");
  listing::CheckListing(false, false);

  std::string expected = before;
  const size_t from = expected.find("GONE.ZIP");
  const size_t to = expected.find("B.ZIP ");
  ASSERT_NE(from, std::string::npos);
  expected.erase(from, to - from);
  EXPECT_EQ(Listing(), expected);
  EXPECT_EQ(screen_->KeysLeft(), 0u);
  // The last entry's line, its end cleared of the longer question.
  EXPECT_EQ(Row11(), Padded("Checking B.ZIP ..."));
  EXPECT_FALSE(board_->Exists(kScratch));
}

TEST_F(VerifyPass, AnswerNKeepsTheEntryUnchangedEvenWithBothFixesOn) {
  Make(R"(file C:\FILES\A.ZIP size=5
listing C:\FILES\ZUVEDEV.BBS
  header
  entry A.ZIP 5 05-17-24 "Present"
  entry GONE.ZIP 100 02-02-99 "A file that went"
  cont "its second line"
end
)");
  const std::string before = Listing();
  screen_->Keys("n");
  listing::CheckListing(true, true);
  EXPECT_EQ(Listing(), before);
  EXPECT_EQ(Row11(), Padded("GONE.ZIP not found! Purge from list? [y/n] "));
  EXPECT_EQ(screen_->CursorX(), 1 + static_cast<int>(std::string_view("GONE.ZIP not found! Purge from list? [y/n] ").size()));
  EXPECT_EQ(screen_->CursorY(), 11);
}

TEST_F(VerifyPass, TheQuestionGoesThroughTheQuestionsSeam) {
  Make(R"(listing C:\FILES\ZUVEDEV.BBS
  entry KEEP.ZIP 1 01-01-99 "kept"
  cont "kept too"
  entry DROP.ZIP 1 01-01-99 "dropped"
  cont "dropped too"
end
)");
  std::vector<std::pair<ui::Question, std::string>> asked;
  ui::SetAnswerer([&](ui::Question question, std::string_view name) {
    asked.emplace_back(question, std::string(name));
    return name == "DROP.ZIP" ? 'Y' : 'N';
  });
  listing::CheckListing(false, false);
  const std::vector<std::pair<ui::Question, std::string>> expected = {
      {ui::Question::PurgeMissing, "KEEP.ZIP"}, {ui::Question::PurgeMissing, "DROP.ZIP"}};
  EXPECT_EQ(asked, expected);
  EXPECT_EQ(Listing(), Lines({Head("KEEP.ZIP", "    0,001  ", "01-01-99") + "kept", "\x02kept too"}));
}

TEST_F(VerifyPass, SizeColumnsAreRewrittenRightAligned) {
  Make(R"(file C:\FILES\FIVE.ZIP size=5
file C:\FILES\NONE.ZIP
file C:\FILES\BIG.ZIP size=1234567
file C:\FILES\MID.ZIP size=65535
listing C:\FILES\ZUVEDEV.BBS
  header
  entry FIVE.ZIP 99 01-01-99 "five bytes"
  entry NONE.ZIP 99 01-01-99 "empty"
  entry BIG.ZIP 99 01-01-99 "a million and more"
  cont "continuation stays"
  entry MID.ZIP 99 01-01-99 "a full word"
end
)");
  const std::string before = Listing();
  listing::CheckListing(true, false);
  const std::string header = before.substr(0, before.find("FIVE.ZIP"));
  EXPECT_EQ(Listing(), header + Lines({
                                    Head("FIVE.ZIP", "    0,005  ", "01-01-99") + "five bytes",
                                    Head("NONE.ZIP", "    0,000  ", "01-01-99") + "empty",
                                    Head("BIG.ZIP", "1,234,567  ", "01-01-99") + "a million and more",
                                    "\x02" "continuation stays",
                                    Head("MID.ZIP", "   65,535  ", "01-01-99") + "a full word",
                                }));
}

TEST_F(VerifyPass, DatesComeFromTodayOrFromTheFile) {
  struct Case {
    bool use_file_date;
    std::string_view date;
  };
  for (const Case& c : {Case{false, "05-17-24"}, Case{true, "03-07-99"}}) {
    SCOPED_TRACE(c.use_file_date ? "file date" : "today");
    Make(R"(file C:\FILES\A.ZIP size=5 date=1999-03-07 time=10:00
file C:\FILES\B.ZIP size=5 date=1999-03-07 time=10:00
listing C:\FILES\ZUVEDEV.BBS
  entry A.ZIP 12 12-31-89 "old date"
  entry B.ZIP 12 12-31-89 "with both fixes"
end
)");
    ui::State().UseFileDate = c.use_file_date;
    listing::CheckListing(false, true);
    // Sizes stay as they stood: only the date was asked for.
    EXPECT_EQ(Listing(), Lines({Head("A.ZIP", "    0,012  ", c.date) + "old date",
                                Head("B.ZIP", "    0,012  ", c.date) + "with both fixes"}));
    // The file-date form reads the found file's record.
    EXPECT_EQ(ui::State().FoundFile.name, "B.ZIP");
    EXPECT_EQ(ui::State().FoundFile.size, 5);
  }
}

TEST_F(VerifyPass, BothFixesRewriteSizeThenDate) {
  Make(R"(file C:\FILES\A.ZIP size=1000 date=2001-11-30
listing C:\FILES\ZUVEDEV.BBS
  entry A.ZIP 12 12-31-89 "both"
end
)");
  ui::State().UseFileDate = true;
  listing::CheckListing(true, true);
  EXPECT_EQ(Listing(), Lines({Head("A.ZIP", "    1,000  ", "11-30-01") + "both"}));
}

TEST_F(VerifyPass, AnEntryLineOfThirtyTwoCharactersGrowsToThirtyThree) {
  const std::string line32 = "A.ZIP           0,005  01-01-99 ";
  ASSERT_EQ(line32.size(), 32u);
  Make("file C:\\FILES\\A.ZIP size=5\nlisting C:\\FILES\\ZUVEDEV.BBS\n  line '" + line32 + "'\nend\n");
  listing::CheckListing(false, true);
  EXPECT_EQ(Listing(), Lines({"A.ZIP           0,005  05-17-24  "}));
}

TEST_F(VerifyPass, NamesMatchWithoutRegardToCaseAndStayAsWritten) {
  Make(R"(file C:\FILES\LOWER.ZIP size=5
file C:\FILES\upper.zip size=7
listing C:\FILES\ZUVEDEV.BBS
  entry lower.zip 1 01-01-99 "lower case in the listing"
  entry UPPER.ZIP 1 01-01-99 "lower case on the host"
end
)");
  listing::CheckListing(true, false);  // a question would run out of keys
  EXPECT_EQ(Listing(), Lines({Head("lower.zip", "    0,005  ", "01-01-99") + "lower case in the listing",
                              Head("UPPER.ZIP", "    0,007  ", "01-01-99") + "lower case on the host"}));
}

// Names that are no plain file of the area are missing, even where a host
// file or a wildcard match exists: the search must not be led elsewhere.
TEST_F(VerifyPass, NamesThatAreNoPlainFileOfTheAreaAreOfferedForPurging) {
  for (std::string_view name : {".hidden", "*.ZIP", "..\\X.ZIP", "A.ZIP/"}) {
    SCOPED_TRACE(name);
    Make("file C:\\FILES\\.hidden size=5\n"
         "file C:\\FILES\\A.ZIP size=5\n"
         "file C:\\X.ZIP size=5\n"
         "listing C:\\FILES\\ZUVEDEV.BBS\n"
         "  entry '" + std::string(name) + "' 99 01-01-99 \"desc\"\n"
         "end\n");
    const std::string before = Listing();
    screen_->Keys("n");
    listing::CheckListing(true, true);
    EXPECT_EQ(Listing(), before);
    EXPECT_EQ(Row11(), Padded(std::string(name) + " not found! Purge from list? [y/n] "));
    EXPECT_EQ(screen_->KeysLeft(), 0u);
  }
}

TEST_F(VerifyPass, WithNothingToChangeTheListingKeepsEveryByte) {
  Make(R"(file C:\FILES\A.ZIP size=5
file C:\FILES\B.ZIP size=1234567
listing C:\FILES\ZUVEDEV.BBS
  header
  line
  entry A.ZIP 5 01-01-99 "first"
  cont "more"
  line "   "
  entry B.ZIP 1234567 12-31-99 "second"
end
file C:\FILES\ZUVEDEV.$$$ content="left over by a pass that died\r\n"
)");
  const std::string before = Listing();
  listing::CheckListing(false, false);
  EXPECT_EQ(Listing(), before);
  EXPECT_FALSE(board_->Exists(kScratch));
  listing::CheckListing(true, false);
  EXPECT_EQ(Listing(), before);
  EXPECT_FALSE(board_->Exists(kScratch));
}

TEST_F(VerifyPass, CopiedLinesAreCutEndInCrLfAndStopAtTheEndMark) {
  const std::string entry = Head("A.ZIP", "    0,005  ", "01-01-99") + "desc";
  const std::string long_line(300, 'L');
  Make("file C:\\FILES\\A.ZIP size=5\n");
  board_->Write(kListing, "header\r\n" + long_line + "\r\n" + entry + "\r" + "lf\nonly\r\n" + entry +
                              "\r\nno end at all\x1A" "after the mark\r\n");
  listing::CheckListing(false, false);
  EXPECT_EQ(Listing(), Lines({"header", long_line.substr(0, 255), entry, "lf\nonly", entry, "no end at all"}));
}

TEST_F(VerifyPass, AListingThatCannotBeOpenedIsReportedAndLeftAlone) {
  struct Case {
    std::string_view what;
    std::string_view area_path;
  };
  for (const Case& c : {Case{"missing listing", "C:\\EMPTY\\"}, Case{"no trailing backslash", "C:\\FILES"}}) {
    SCOPED_TRACE(c.what);
    Make(R"(dir C:\EMPTY\
listing C:\FILES\ZUVEDEV.BBS
  entry GONE.ZIP 1 01-01-99 "would be asked"
end
)");
    const std::string before = Listing();
    ui::State().CurrentAreaPath = std::string(c.area_path);
    screen_->Extended(platform::scan::F1);  // read as its 0, then its scan code
    listing::CheckListing(true, true);
    EXPECT_EQ(Row11(), Padded(kCannotOpen));
    EXPECT_EQ(screen_->CursorX(), 1 + static_cast<int>(kCannotOpen.size()));
    EXPECT_EQ(screen_->Bells(), 1u);
    EXPECT_EQ(screen_->KeysLeft(), 0u);
    EXPECT_EQ(Listing(), before);
    EXPECT_FALSE(board_->Exists("C:\\EMPTY\\ZUVEDEV.$$$"));
    EXPECT_FALSE(board_->Exists(kScratch));
  }
}

// Another copy appends an entry while the pass runs (it holds the listing
// until it has, so the pass's replace comes after): the pass's copy lacks
// that entry and must not take the listing's place.
TEST_F(VerifyPass, AListingChangedWhileThePassRanIsLeftAsTheOtherLeftIt) {
  Make(R"(file C:\FILES\A.ZIP size=5
file C:\FILES\NEW.ZIP size=9
listing C:\FILES\ZUVEDEV.BBS
  header
  entry A.ZIP 99 01-01-99 "wrong size"
end
)");
  const std::string appended = Lines({Head("NEW.ZIP", "    0,009  ", "01-01-99") + "appended meanwhile"});
  const std::string before = Listing();
  testing_support::ChangeUnderHold other(std::string(kListing), board_->Host(kListing), board_->Host(kScratch),
                                         appended);
  ASSERT_TRUE(other.Ready());
  screen_->Key(' ');
  listing::CheckListing(true, false);
  EXPECT_TRUE(other.Finished());
  EXPECT_EQ(Listing(), before + appended);
  EXPECT_FALSE(board_->Exists(kScratch));
  EXPECT_EQ(Row11(), Padded(kChangedMeanwhile));
  EXPECT_EQ(screen_->Bells(), 1u);
  EXPECT_EQ(screen_->KeysLeft(), 0u);
  // Run again, it goes through.
  FreshScreen();
  listing::CheckListing(true, false);
  std::string fixed = before;
  const size_t size_at = fixed.find("0,099");
  ASSERT_NE(size_at, std::string::npos);
  fixed.replace(size_at, 5, "0,005");
  EXPECT_EQ(Listing(), fixed + appended);
}

TEST_F(VerifyPass, EachEntryCostsADirectLookupNotADirectoryScan) {
  for (bool lower_case_hosts : {false, true}) {
    SCOPED_TRACE(lower_case_hosts ? "lower-case host names" : "upper-case host names");
    std::string files;
    std::string listing = "listing C:\\FILES\\ZUVEDEV.BBS\n";
    constexpr int kEntries = 300;
    for (int i = 0; i < kEntries; ++i) {
      const std::string name = "F" + std::to_string(1000 + i) + ".ZIP";
      std::string host = name;
      if (lower_case_hosts) {
        for (char& ch : host) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
      }
      files += "file C:\\FILES\\" + host + " size=3\n";
      listing += "  entry " + name + " 3 01-01-99 \"file\"\n";
    }
    Make(files + listing + "end\n");
    const uint64_t scans_before = dos::DirectoryScanCount();
    listing::CheckListing(true, false);
    EXPECT_LT(dos::DirectoryScanCount() - scans_before, 10u);
    EXPECT_EQ(Listing().size(), static_cast<size_t>(kEntries) * (33 + 4 + 2));
  }
}

// Fault injection: whatever single operation fails, the listing holds its
// whole old content (and the operator is told) or, when the fault came too
// late to matter, its whole new content; no scratch file is left.
class VerifyFaults : public VerifyPass {
 protected:
  // Twenty files whose sizes the listing has wrong, under a header big
  // enough that the new listing takes several writes.
  void MakeBigListing() {
    std::string description;
    for (int i = 0; i < 20; ++i) {
      description += "file C:\\FILES\\F" + std::to_string(100 + i) + ".ZIP size=" + std::to_string(i + 1) + "\n";
    }
    Make(description);
    std::vector<std::string> lines;
    for (int i = 0; i < 2500; ++i) lines.push_back("header line " + std::to_string(i) + std::string(90, '='));
    for (int i = 0; i < 20; ++i) {
      lines.push_back(Head("F" + std::to_string(100 + i) + ".ZIP", "    9,999  ", "01-01-99") + "file");
      lines.push_back("\x02" "continuation " + std::to_string(i));
    }
    old_ = Lines(lines);
    board_->Write(kListing, old_);
  }

  // Runs the pass with the n-th operation of a kind failing; true when the
  // fault hit (the operator was told), false when the pass went through.
  bool RunWithFault(dos::FaultOp op, int nth, std::string_view message) {
    board_->Write(kListing, old_);
    FreshScreen();
    screen_->Key(' ');
    dos::ClearFaults();
    dos::InjectFault(op, nth, dos::kWriteFault);
    listing::CheckListing(true, false);
    dos::ClearFaults();
    EXPECT_FALSE(board_->Exists(kScratch));
    if (screen_->Bells() == 0) {
      EXPECT_NE(Listing(), old_);
      EXPECT_NE(Listing().find(Head("F119.ZIP", "    0,020  ", "01-01-99")), std::string::npos);
      return false;
    }
    EXPECT_EQ(Listing(), old_) << "old content lost";
    EXPECT_EQ(Row11(), Padded(message));
    EXPECT_EQ(screen_->Bells(), 1u);
    EXPECT_EQ(screen_->KeysLeft(), 0u);
    return true;
  }

  // Fails the 1st, 2nd, ... operation of the kind until the pass goes
  // through; gives how many of them were hit.
  int FailEachInTurn(dos::FaultOp op, std::string_view message) {
    int hits = 0;
    for (int nth = 1; nth <= 50; ++nth) {
      SCOPED_TRACE("operation " + std::to_string(nth));
      if (!RunWithFault(op, nth, message)) return hits;
      ++hits;
    }
    ADD_FAILURE() << "the pass never went through";
    return hits;
  }

  std::string old_;
};

TEST_F(VerifyFaults, AFailedCreateLeavesTheListing) {
  MakeBigListing();
  EXPECT_EQ(FailEachInTurn(dos::FaultOp::Create, kCannotCreate), 1);
}

TEST_F(VerifyFaults, EveryFailedWriteLeavesTheListing) {
  MakeBigListing();
  EXPECT_GE(FailEachInTurn(dos::FaultOp::Write, kCannotWrite), 4);
}

TEST_F(VerifyFaults, AFailedCommitLeavesTheListing) {
  MakeBigListing();
  EXPECT_EQ(FailEachInTurn(dos::FaultOp::Commit, kCannotWrite), 1);
}

TEST_F(VerifyFaults, AFailedReplaceLeavesTheListing) {
  MakeBigListing();
  EXPECT_EQ(FailEachInTurn(dos::FaultOp::Replace, kCannotReplace), 1);
}

TEST_F(VerifyFaults, EveryFailedReadLeavesTheListing) {
  MakeBigListing();
  EXPECT_GE(FailEachInTurn(dos::FaultOp::Read, kCannotRead), 4);
}

TEST_F(VerifyFaults, AFailedOpenIsTheUnableMessage) {
  MakeBigListing();
  EXPECT_EQ(FailEachInTurn(dos::FaultOp::Open, kCannotOpen), 1);
}

TEST_F(VerifyFaults, AFailedCloseOfTheNewListingLeavesTheListing) {
  MakeBigListing();
  // The new listing is closed before the one read, whose close never
  // matters: only the first close can hit.
  EXPECT_EQ(FailEachInTurn(dos::FaultOp::Close, kCannotWrite), 1);
}

}  // namespace
