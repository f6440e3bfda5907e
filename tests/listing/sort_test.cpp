// The Shell sort of the slot table, the sort pass on the headless console
// against a temporary board, and the pass compared byte for byte with the
// literal procedure on generated listings.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "listing/listing_format.h"
#include "listing/pass_events.h"
#include "listing/sort_pass.h"
#include "listing/sort_reference.h"
#include "listing/text_file/text_file.h"
#include "platform/console/console.h"
#include "platform/dos/dos.h"
#include "platform/halt.h"
#include "platform/console/headless_console.h"
#include "support/change_under_hold.h"
#include "support/temp_board.h"
#include "ui/popup.h"
#include "ui/program_state.h"
#include "ui/text_helpers.h"
#include "support/listing_text.h"

namespace {

using testing_support::Crlf;

using listing::SortSlot;
using platform::dos::FaultOp;

// ---------------------------------------------------------------------
// Building listings.

std::string SizeField(std::string_view text) {
  std::string field(text);
  // Right-aligns the size in nine columns, so \"0,100\" gets four blanks in front. A longer text
  // is left whole and would push the date column to the right.
  if (field.size() < 9) field.insert(0, 9 - field.size(), ' ');
  return field;
}

// With a name of up to 12 and a size of up to 9 characters, the date starts at offset 12 + 9 + 2 =
// 23, where the sort key is taken, and the description at offset 33. Tests that cut or compare
// columns rely on these offsets.
std::string EntryLine(std::string_view name, std::string_view size, std::string_view date,
                      std::string_view desc) {
  return ui::PadRight(name, 12) + SizeField(size) + "  " + std::string(date) + "  " +
         std::string(desc);
}

SortSlot Slot(std::string name, int32_t key, uint32_t line) {
  SortSlot s;
  s.name = std::move(name);
  s.date_key = key;
  s.line_number = line;
  return s;
}

// The line number is the one field that tells entries with equal keys apart, so the sequence of
// line numbers shows exactly which exchanges the sort made.
std::vector<uint32_t> LineNumbers(const std::vector<SortSlot>& slots) {
  std::vector<uint32_t> out;
  for (const auto& s : slots) out.push_back(s.line_number);
  return out;
}

// ---------------------------------------------------------------------
// ShellSortSlots.

TEST(ShellSortSlots, GapOfTwoPutsEqualKeysOutOfTheirListingOrder) {
  // Keys 1 1 0 2: the gap-2 round swaps slots 1 and 3, carrying the first
  // key-1 entry behind the second; the gap-1 round never swaps equal keys
  // back. A stable sort would give lines 3 1 2 4.
  std::vector<SortSlot> slots = {Slot("A", 1, 1), Slot("B", 1, 2), Slot("C", 0, 3),
                                 Slot("D", 2, 4)};
  listing::ShellSortSlots(slots, false, true, true);
  EXPECT_EQ(LineNumbers(slots), (std::vector<uint32_t>{3, 2, 1, 4}));
}

TEST(ShellSortSlots, EqualKeysAreNeverExchanged) {
  for (bool ascending : {true, false}) {
    for (bool by_name : {true, false}) {
      std::vector<SortSlot> slots;
      // With 37 slots the gaps are 18, 9, 4, 2 and 1, and each comparison is a tie. A sort that
      // exchanged on \"greater or equal\" would disturb the order in at least one of the rounds.
      for (uint32_t i = 1; i <= 37; ++i) slots.push_back(Slot("SAME.ZIP", 500, i));
      listing::ShellSortSlots(slots, by_name, !by_name, ascending);
      std::vector<uint32_t> expected(37);
      for (uint32_t i = 0; i < 37; ++i) expected[i] = i + 1;
      EXPECT_EQ(LineNumbers(slots), expected) << "ascending=" << ascending << " by_name=" << by_name;
    }
  }
}

struct NameOrderCase {
  std::string smaller;
  std::string larger;
  const char* why;
};

TEST(ShellSortSlots, NamesCompareByteWiseWithoutCaseFolding) {
  using namespace std::string_literals;
  // The s suffix keeps the zero byte as part of the name. A plain literal would end at it, and
  // \"AB\" would be compared with itself.
  const NameOrderCase cases[] = {
      {"ZOO.TXT", "zip.txt", "lower case sorts after upper case"},
      {"AB", "ABC", "a prefix is the smaller"},
      {"AB", "AB\0"s, "a prefix is the smaller, also before a zero byte"},
      {"AB\0"s, "AB\x01", "a zero byte is the smallest"},
      {"ZZZZZZZZ.ZZZ", "\x80XE.ZIP", "bytes of 80h and above are unsigned"},
      {"A-B.ZIP", "A.ZIP", "'-' (2Dh) before '.' (2Eh)"},
      {"ABCDEFGH.IJK", "ABCDEFGH.IJL", "the twelfth character counts"},
      {"", "A", "an empty name first"},
  };
  for (const auto& c : cases) {
    for (bool ascending : {true, false}) {
      std::vector<SortSlot> slots = {Slot(c.larger, 0, 1), Slot(c.smaller, 0, 2)};
      // The pair goes in the wrong way round for either direction, larger first when ascending and
      // smaller first when descending. A sort that did nothing would therefore fail each case.
      if (!ascending) std::swap(slots[0], slots[1]);
      listing::ShellSortSlots(slots, true, false, ascending);
      const std::string& first = ascending ? c.smaller : c.larger;
      EXPECT_EQ(slots[0].name, first) << c.why << (ascending ? " (ascending)" : " (descending)");
    }
  }
}

TEST(ShellSortSlots, DatesSortByTheDayCountOfTheDateColumn) {
  // Two-digit years 80-99 are 1980-1999, lower ones this century.
  const char* in_calendar_order[] = {"01-01-80", "02-29-80", "03-01-80", "12-31-99",
                                     "01-05-00", "01-01-21", "12-31-79"};
  std::vector<SortSlot> slots;
  uint32_t line = 1;
  for (int i = 6; i >= 0; --i) slots.push_back(Slot("X", listing::DateKey(in_calendar_order[i]), line++));
  listing::ShellSortSlots(slots, false, true, true);
  EXPECT_EQ(LineNumbers(slots), (std::vector<uint32_t>{7, 6, 5, 4, 3, 2, 1}));
  // Starts from the ascending result, so this round has to reverse the whole table.
  listing::ShellSortSlots(slots, false, true, false);
  EXPECT_EQ(LineNumbers(slots), (std::vector<uint32_t>{1, 2, 3, 4, 5, 6, 7}));
}

TEST(ShellSortSlots, MatchesTheProcedureAsWrittenOnRandomTables) {
  // The seed is fixed, so each run draws the same tables and a failing round can be repeated.
  std::mt19937 rng(20261222);
  using namespace std::string_literals;
  const std::string names[] = {"A.ZIP", "a.zip", "B.ZIP", "AB", "ABC", "\xE1.ARC", "Z", "AB\0"s,
                               "ABCDEFGH.IJK"};
  for (int round = 0; round < 300; ++round) {
    // The size runs from 0 to 119, so empty and one-slot tables come up too. With nine names and
    // nine date keys, a table of more than nine slots must repeat a key, and the order among
    // equals is put to the test.
    const uint32_t n = static_cast<uint32_t>(rng() % 120);
    const bool by_name = rng() % 2 == 0;
    const bool ascending = rng() % 2 == 0;
    std::vector<SortSlot> slots;
    // The reference counts its slots from 1 and leaves index 0 unused, hence the extra element and
    // the i - 1 in the comparison below.
    std::vector<sort_reference::Slot> table(n + 1);
    for (uint32_t i = 1; i <= n; ++i) {
      SortSlot s = Slot(names[rng() % 9], static_cast<int32_t>(rng() % 9) - 4, i);
      // Both tables are filled from the same slot, so they start out equal whatever the draws
      // gave.
      table[i] = {s.name, s.date_key, s.line_number};
      slots.push_back(s);
    }
    listing::ShellSortSlots(slots, by_name, !by_name, ascending);
    sort_reference::ShellSort(table, n, by_name, !by_name, ascending);
    for (uint32_t i = 1; i <= n; ++i) {
      ASSERT_EQ(slots[i - 1].line_number, table[i].line_number) << "round " << round << " slot " << i;
    }
  }
}

// ---------------------------------------------------------------------
// The pass on the headless console.

// The headless console, keeping a copy of the screen whenever the program
// pauses or waits for a key: the box is gone once the pass returns.
// Scripted keys come only when the program waits for one; keys put in
// `waiting` are there before it asks.
class RecordingConsole : public platform::HeadlessConsole {
 public:
  void Sleep(unsigned milliseconds) override {
    // The snapshot comes before the pause is handed on, while the box is still on the screen.
    Snap();
    HeadlessConsole::Sleep(milliseconds);
  }
  std::optional<platform::KeyEvent> NextKey(bool wait) override {
    // Waiting keys are handed out to a mere poll as well, without a snapshot. That lets a test see
    // whether the program empties them before it asks.
    if (!waiting.empty()) {
      platform::KeyEvent key{waiting.front(), 0};
      waiting.erase(waiting.begin());
      return key;
    }
    // A poll never reaches the script. A program that throws away waiting keys before its prompt
    // thus leaves the scripted answer for the prompt itself.
    if (!wait) return std::nullopt;
    Snap();
    return HeadlessConsole::NextKey(true);
  }
  std::vector<std::vector<uint8_t>> screens;
  std::string waiting;

 private:
  void Snap() {
    const uint8_t* cells = platform::VideoMemory();
    screens.emplace_back(cells, cells + platform::kScreenBytes);
  }
};

// Text and attribute of a snapshot at a position inside the sort box's
// text window, whose (1, 1) is screen column 21, row 11.
std::string BoxText(const std::vector<uint8_t>& screen, int x, int y, size_t len) {
  std::string out;
  for (size_t i = 0; i < len; ++i) {
    // A row is 160 bytes, 80 cells of a character and its attribute. Position (1, 1) gives row 10
    // and column 20 counted from zero, so byte 10 * 160 + 20 * 2 = 1640, and the attribute follows
    // at 1641.
    out += static_cast<char>(screen[static_cast<size_t>((y + 9) * 160 + (x + 19 + static_cast<int>(i)) * 2)]);
  }
  return out;
}
uint8_t BoxAttr(const std::vector<uint8_t>& screen, int x, int y) {
  return screen[static_cast<size_t>((y + 9) * 160 + (x + 19) * 2 + 1)];
}
std::string ScreenText(const std::vector<uint8_t>& screen, int x, int y, size_t len) {
  // Turns screen positions counted from 1 into box positions. Screen (20, 10) becomes (0, 0), one
  // cell outside the text window, which is where the frame's corner is drawn.
  return BoxText(screen, x - 20, y - 10, len);
}

constexpr const char* kListing = "C:\\FILES\\ZUVEDEV.BBS";
constexpr const char* kScratch = "C:\\FILES\\!@#$%^&.#@!";

class SortPass : public ::testing::Test {
 protected:
  SortPass() : board_("dir C:\\FILES\n") {
    platform::SetConsoleBackend(&console_);
    platform::ResetConsole();
    ui::ResetState();
    // The pass puts the directory into its normal form itself.
    ui::State().CurrentAreaPath = "c:\\files ";
    ui::State().ListingName = "ZUVEDEV.BBS";
  }
  ~SortPass() override {
    // Faults go first, so that one left armed by a test that stopped early cannot strike while the
    // files are closed.
    platform::dos::ClearFaults();
    listing::CloseListingIn();
    listing::CloseListingOut();
    // The console is a member and is destroyed after this body, so the platform must let go of its
    // address here.
    platform::SetConsoleBackend(nullptr);
  }

  // What the literal procedure makes of these bytes.
  std::string Reference(const std::string& bytes, bool by_name, bool ascending) {
    // The reference works on its own two files in the same directory, so neither the listing nor
    // the scratch file of the pass is touched. Calling it before or after the listing is written
    // makes no difference.
    board_.Write("C:\\FILES\\REF.BBS", bytes);
    EXPECT_EQ(sort_reference::SortLiterally("C:\\FILES\\REF.BBS", "C:\\FILES\\REF.OUT", by_name,
                                            !by_name, ascending),
              sort_reference::Outcome::Sorted);
    return board_.Read("C:\\FILES\\REF.OUT");
  }

  const std::vector<uint8_t>& LastScreen() {
    EXPECT_FALSE(console_.screens.empty());
    // When no snapshot was taken the test has already failed. The blank screen only keeps the
    // caller from reading past an empty vector, and it is static because a reference to it is
    // returned.
    static const std::vector<uint8_t> blank(platform::kScreenBytes, 0);
    return console_.screens.empty() ? blank : console_.screens.back();
  }

  testing_support::TempBoard board_;
  RecordingConsole console_;
};

const std::vector<std::string> kSmallListing = {
    "HEADER ONE",
    "",
    EntryLine("ZOO.TXT", "0,100", "03-07-99", "zoo desc"),
    "\x02zoo more",
    "",
    EntryLine("A.ZIP", "1,000", "01-05-00", "a desc"),
    "   ",
    "-----",
};

TEST_F(SortPass, SortsByNameShowingEveryProgressLineThenSuccess) {
  board_.Write(kListing, Crlf(kSmallListing));
  listing::SortListing(true, false, true);

  // Each entry moves together with the lines under it. The empty line under ZOO.TXT is dropped,
  // while the empty header line and the line of three blanks are kept.
  EXPECT_EQ(board_.Read(kListing),
            Crlf({"HEADER ONE", "", kSmallListing[5], "   ", "-----", kSmallListing[2], "\x02zoo more"}));
  EXPECT_FALSE(board_.Exists(kScratch));

  ASSERT_EQ(console_.screens.size(), 1u);  // the pause, no key wait
  const auto& s = console_.screens[0];
  EXPECT_EQ(ScreenText(s, 20, 10, 18), "\xD5\xCD[ ZUVEDEV Sort ]");
  EXPECT_EQ(ScreenText(s, 63, 10, 1), "\xB8");
  EXPECT_EQ(ScreenText(s, 20, 18, 1), "\xD4");
  EXPECT_EQ(BoxText(s, 6, 2, 20), "Reading ZUVEDEV ... ");
  EXPECT_EQ(BoxText(s, 6, 3, 17), "Sorting data ... ");
  EXPECT_EQ(BoxText(s, 6, 4, 25), "Writing header lines ... ");
  EXPECT_EQ(BoxText(s, 6, 5, 24), "Writing new ZUVEDEV ... ");
  EXPECT_EQ(BoxText(s, 6, 6, 12), "Success ... ");
  EXPECT_EQ(BoxAttr(s, 6, 6), 0x1F);
  // The row where a late failure would put its key prompt is still blank.
  EXPECT_EQ(BoxText(s, 1, 7, 41), std::string(41, ' '));
  EXPECT_EQ(console_.SleptMilliseconds(), 3000u);
  EXPECT_EQ(console_.Bells(), 0u);

  // The box is gone and the screen under it back.
  EXPECT_FALSE(ui::PopupOpen());
  // This is the cell of box position (6, 2), where the R of \"Reading\" stood: row 11 and column
  // 25 counted from zero.
  EXPECT_EQ(platform::VideoMemory()[(11 * 160) + 25 * 2], ' ');
  EXPECT_EQ(platform::WindowLeft(), 1);
  EXPECT_EQ(platform::WhereX(), 1);
  EXPECT_EQ(platform::WhereY(), 1);
}

TEST_F(SortPass, SortsByDateWithEntriesAndTheirLinesWhole) {
  board_.Write(kListing, Crlf(kSmallListing));
  // The year 00 counts as 2000, so A.ZIP of 01-05-00 is newer than ZOO.TXT of 03-07-99 and comes
  // first in descending order.
  listing::SortListing(false, true, false);
  EXPECT_EQ(board_.Read(kListing),
            Crlf({"HEADER ONE", "", kSmallListing[5], "   ", "-----", kSmallListing[2], "\x02zoo more"}));
  board_.Write(kListing, Crlf(kSmallListing));
  listing::SortListing(false, true, true);
  // The entries were in this order already, yet the listing still changes: it is written anew
  // without the empty line under ZOO.TXT.
  EXPECT_EQ(board_.Read(kListing),
            Crlf({"HEADER ONE", "", kSmallListing[2], "\x02zoo more", kSmallListing[5], "   ", "-----"}));
}

// The endings that leave the listing as it was, each with its box texts.
struct Ending {
  const char* what;
  FaultOp op;
  // Counted from 1: the nth call of this kind fails and the ones before it go through.
  int nth;
  // Text position and prompt row are box positions as BoxText takes them. The message stands on
  // the row of the step that failed, so it moves down as the pass gets further.
  int text_x, text_y;
  const char* text;
  int prompt_y;
  bool long_listing = false;  // longer than one transfer buffer
};

TEST_F(SortPass, FailuresKeepTheListingAndSaySoInTheBox) {
  const Ending endings[] = {
      {"listing cannot be opened", FaultOp::Open, 1, 6, 2, "ERROR: Unable to open ZUVEDEV!", 4},
      {"scratch file cannot be created", FaultOp::Create, 1, 3, 4,
       "ERROR: Unable to create new ZUVEDEV!", 5},
      {"new listing cannot be written", FaultOp::Write, 1, 6, 6,
       "ERROR: Unable to write new ZUVEDEV!", 7},
      {"new listing cannot be committed", FaultOp::Commit, 1, 6, 6,
       "ERROR: Unable to write new ZUVEDEV!", 7},
      {"listing cannot be replaced", FaultOp::Replace, 1, 6, 6, "ERROR: Unable to replace ZUVEDEV!",
       7},
      // The first read fills the buffer; the second comes inside the line
      // that crosses its end; the third finds the end of the file.
      {"listing cannot be read", FaultOp::Read, 2, 6, 3, "ERROR: Unable to read ZUVEDEV!", 4, true},
      {"listing cannot be read again", FaultOp::Read, 4, 6, 6, "ERROR: Unable to read ZUVEDEV!", 7,
       true},
  };
  std::vector<std::string> long_lines = {"Header"};
  for (size_t i = 0; long_lines.size() * 102 < listing::kTransferBufferSize + 5000; ++i) {
    long_lines.push_back(EntryLine("L" + std::to_string(i % 97) + ".ZIP", "1", "01-01-99", std::string(67, 'x')));
  }
  // A long line must be 12 + 9 + 2 + 8 + 2 + 67 = 100 characters, 102 bytes with its line end. The
  // loop above counts on that to get past the buffer size, and the read faults above need a
  // listing of more than one buffer.
  ASSERT_EQ(long_lines[1].size(), 100u);
  ASSERT_NE(listing::kTransferBufferSize % 102, 0u);
  for (const Ending& e : endings) {
    SCOPED_TRACE(e.what);
    const std::string original = Crlf(e.long_listing ? long_lines : kSmallListing);
    board_.Write(kListing, original);
    console_.screens.clear();
    // The console counts its bells over all cases, so only the difference belongs to this one.
    const unsigned bells = console_.Bells();
    // Armed only after the listing is in place and disarmed right after the sort, so that the
    // fault falls on the pass and not on the test's own file work.
    platform::dos::InjectFault(e.op, e.nth, platform::dos::kAccessDenied);
    console_.AddKeys("x");
    listing::SortListing(true, false, true);
    platform::dos::ClearFaults();

    // This must hold also for the late faults, which strike when the new listing is partly or
    // wholly written: until the replace succeeds, the old listing is the only one that counts.
    EXPECT_EQ(board_.Read(kListing), original);
    EXPECT_FALSE(board_.Exists(kScratch));
    EXPECT_EQ(console_.Bells(), bells + 1);
    EXPECT_EQ(ui::State().LastKey, 'x');
    // The one scripted key was taken, so the prompt waited exactly once.
    EXPECT_EQ(console_.KeysLeft(), 0u);
    EXPECT_FALSE(ui::PopupOpen());
    const auto& s = LastScreen();
    EXPECT_EQ(BoxText(s, e.text_x, e.text_y, std::strlen(e.text)), e.text);
    EXPECT_EQ(BoxText(s, 2, e.prompt_y, ui::kPressAnyKey.size()), ui::kPressAnyKey);
    EXPECT_EQ(BoxAttr(s, e.text_x, e.text_y), 0x1F);
    EXPECT_EQ(ScreenText(s, 22, 10, 16), "[ ZUVEDEV Sort ]");
  }
}

// Another copy appends an entry while the sort runs (it holds the listing
// until it has, so the sort's replace comes after): the sorted copy lacks
// that entry and must not take the listing's place.
TEST_F(SortPass, AListingChangedWhileTheSortRanIsLeftAsTheOtherLeftIt) {
  const std::string original = Crlf(kSmallListing);
  const std::string appended = Crlf({EntryLine("NEW.ZIP", "9", "01-01-99", "appended meanwhile")});
  board_.Write(kListing, original);
  // The scratch file of the sort serves as the trigger. It appears only once the pass has read the
  // listing, so the appended entry is sure to be missing from the sorted copy.
  testing_support::ChangeUnderHold other(kListing, board_.Host(kListing), board_.Host(kScratch), appended);
  ASSERT_TRUE(other.Ready());
  console_.AddKeys("x");
  listing::SortListing(true, false, true);
  EXPECT_TRUE(other.Finished());
  // The old bytes with the new entry behind them: neither the sort nor the refused replace may
  // cost the other copy its entry.
  EXPECT_EQ(board_.Read(kListing), original + appended);
  EXPECT_FALSE(board_.Exists(kScratch));
  EXPECT_EQ(console_.Bells(), 1u);
  EXPECT_EQ(console_.KeysLeft(), 0u);
  const std::string text = "ERROR: ZUVEDEV changed meanwhile!";
  EXPECT_EQ(BoxText(LastScreen(), 6, 6, text.size()), text);
  EXPECT_EQ(BoxText(LastScreen(), 2, 7, ui::kPressAnyKey.size()), ui::kPressAnyKey);
}

TEST_F(SortPass, MissingListingCannotBeOpened) {
  // The length is given because the key begins with a zero byte, which would end a plain string.
  // The prompt has to take both bytes, or KeysLeft below would not be 0.
  console_.AddKeys(std::string_view("\0;", 2));  // F1: its scan code goes with it
  listing::SortListing(true, false, true);
  EXPECT_EQ(BoxText(LastScreen(), 6, 2, 30), "ERROR: Unable to open ZUVEDEV!");
  EXPECT_EQ(console_.Bells(), 1u);
  EXPECT_EQ(console_.KeysLeft(), 0u);
  // A failed open must not leave an empty listing behind.
  EXPECT_FALSE(board_.Exists(kListing));
  EXPECT_FALSE(board_.Exists(kScratch));
}

TEST_F(SortPass, KeysAlreadyWaitingDoNotAnswerThePrompt) {
  // Both keys are there before the prompt appears. The pass has to throw them away, or \"a\" would
  // answer an error message that nobody had seen. Only the scripted \"c\" may count.
  console_.waiting = "ab";
  console_.AddKeys("c");
  listing::SortListing(true, false, true);  // no listing
  EXPECT_EQ(ui::State().LastKey, 'c');
  EXPECT_TRUE(console_.waiting.empty());
  EXPECT_EQ(console_.KeysLeft(), 0u);
}

std::vector<std::string> ManyEntries(size_t n) {
  std::vector<std::string> lines = {"Header"};
  for (size_t i = 0; i < n; ++i) {
    // 7919 has no factor in common with 100000, so the names are all different and jump about: F0,
    // F7919, F15838 and, for i = 13, F2947. Without equal names there is just one sorted order.
    lines.push_back(EntryLine("F" + std::to_string((i * 7919) % 100000) + ".ZIP", "1,234", "05-06-98", "d"));
  }
  return lines;
}

TEST_F(SortPass, TheTableHolds2800EntriesAndNoMore) {
  const std::string full = Crlf(ManyEntries(2800));
  board_.Write(kListing, full);
  const std::string expected = Reference(full, true, true);
  listing::SortListing(true, false, true);
  EXPECT_EQ(board_.Read(kListing), expected);
  // Makes sure the full table was really sorted. If sorting changed nothing, the check before this
  // would pass even for a pass that gave up.
  EXPECT_NE(expected, full);

  // One entry more than the table holds. The header line does not count towards the limit.
  const std::string over = Crlf(ManyEntries(2801));
  board_.Write(kListing, over);
  console_.screens.clear();
  const unsigned bells = console_.Bells();
  console_.AddKeys("q");
  listing::SortListing(true, false, true);
  EXPECT_EQ(board_.Read(kListing), over);
  EXPECT_FALSE(board_.Exists(kScratch));
  EXPECT_EQ(console_.Bells(), bells);  // this ending rings no bell
  EXPECT_EQ(ui::State().LastKey, 'q');
  EXPECT_FALSE(ui::PopupOpen());

  const auto& s = LastScreen();
  EXPECT_EQ(ScreenText(s, 20, 10, 16), "\xD5\xCD[ Sort Error ]");
  EXPECT_EQ(ScreenText(s, 20, 16, 1), "\xD4");
  EXPECT_EQ(BoxText(s, 6, 2, 27), "ZUVEDEV exceeds 2800 files!");
  EXPECT_EQ(BoxText(s, 10, 3, 18), "Operation aborted!");
  EXPECT_EQ(BoxText(s, 2, 4, ui::kPressAnyKey.size()), ui::kPressAnyKey);
  EXPECT_EQ(BoxAttr(s, 6, 2), 0x4F);
  // The progress box was closed first: its lower rows show what was there.
  EXPECT_EQ(ScreenText(s, 20, 18, 45), std::string(45, ' '));
  EXPECT_EQ(BoxAttr(s, 1, 8), 0x07);
}

// Every fault of every kind, at each of its first occurrences: the
// listing ends either sorted or as it was, and the scratch file never
// stays behind.
TEST_F(SortPass, NoFaultLosesListingContent) {
  std::vector<std::string> lines = {"Header line", ""};
  for (int i = 0; i < 900; ++i) {
    lines.push_back(EntryLine("N" + std::to_string((i * 37) % 900) + ".ZIP", "9,999", "12-24-97",
                              std::string(40, 'd')));
    lines.push_back("\x02" + std::string(60, 'c'));
  }
  const std::string original = Crlf(lines);  // several transfer buffers long
  const std::string sorted = Reference(original, true, true);
  const FaultOp ops[] = {FaultOp::Open,  FaultOp::Read,   FaultOp::Create, FaultOp::Write,
                         FaultOp::Commit, FaultOp::Close, FaultOp::Replace};
  for (FaultOp op : ops) {
    // Counts the occurrences of this kind that kept the old listing. A later occurrence may lie
    // beyond what the pass performs, and the sort then succeeds, so not every round has to fail,
    // but at least one must.
    int failures = 0;
    for (int nth = 1; nth <= 6; ++nth) {
      SCOPED_TRACE("fault kind " + std::to_string(static_cast<int>(op)) + ", occurrence " +
                   std::to_string(nth));
      board_.Write(kListing, original);
      console_.screens.clear();
      const unsigned bells = console_.Bells();
      const unsigned slept = console_.SleptMilliseconds();
      // Answers the prompt if the fault leads to one. After a successful sort the key is left over
      // and is drained below, so that it cannot answer a prompt of the next round.
      console_.AddKeys(" ");
      platform::dos::InjectFault(op, nth, platform::dos::kAccessDenied);
      bool halted = false;
      try {
        listing::SortListing(true, false, true);
      } catch (const platform::HaltRequest&) {
        // A strict end-of-file test in the first pass ends the run.
        halted = true;
        // The exception left the pass midway, so its box and its files may still be open. They are
        // closed here, or the next round would start with them.
        if (ui::PopupOpen()) ui::ClosePopup(1, 1);
        listing::CloseListingIn();
        listing::CloseListingOut();
      }
      platform::dos::ClearFaults();
      while (console_.KeysLeft() > 0) platform::ReadKey();

      const std::string now = board_.Read(kListing);
      EXPECT_TRUE(now == original || now == sorted);
      EXPECT_FALSE(board_.Exists(kScratch));
      // The screen and the sound must agree with the file: a sorted listing goes with the
      // three-second pause and no bell, an untouched one with a single bell or a halt.
      if (now == sorted) {
        EXPECT_EQ(console_.SleptMilliseconds(), slept + 3000);
        EXPECT_EQ(console_.Bells(), bells);
      } else {
        ++failures;
        EXPECT_TRUE(halted || console_.Bells() == bells + 1);
      }
    }
    EXPECT_GT(failures, 0) << "fault kind " << static_cast<int>(op) << " never hit the pass";
  }
}

// ---------------------------------------------------------------------
// The pass against the literal procedure.

// Listings with the oddities real ones have: free header lines, blank and
// blank-only lines, remarks, cut and overlong lines, names and dates
// repeated, CR-only and LF-only line ends, an end-of-file mark in the
// middle, no final line end.
struct ListingMaker {
  std::mt19937 rng;
  explicit ListingMaker(uint32_t seed) : rng(seed) {}

  // Gives 0 to n - 1. n must not be zero, as it is the divisor.
  size_t Pick(size_t n) { return rng() % n; }
  bool Chance(int percent) { return static_cast<int>(rng() % 100) < percent; }

  std::string Text(size_t max) {
    std::string t;
    const size_t n = Pick(max + 1);
    // Gives the characters 20h to 7Eh, so no line end and no end-of-file mark gets in by chance.
    // Those are put in on purpose elsewhere.
    for (size_t i = 0; i < n; ++i) t += static_cast<char>(0x20 + Pick(0x5F));
    return t;
  }

  std::string Name() {
    static const char* pool[] = {"A.ZIP",  "a.zip",    "ZOO.TXT", "zip.txt",      "AB",
                                 "ABC",    "\x80X.ARC", "DUP.ZIP", "FILE_ID.DIZ", "12345678.123"};
    std::string name = Chance(70) ? pool[Pick(10)] : "R" + std::to_string(Pick(5000)) + ".ZIP";
    // The leading blank and at most 11 characters keep the name within its 12 columns, so the date
    // stays in place. The sort has to trim the blank before it compares.
    if (Chance(10)) name = " " + name.substr(0, 11);
    return name;
  }

  std::string Date() {
    static const char* pool[] = {"01-01-80", "12-31-99", "01-05-00", "01-01-21",
                                 "06-15-05", "02-29-96", "xx-01-99", "03-07-99"};
    if (Chance(60)) return pool[Pick(8)];
    char d[9];
    // Days up to 31 are drawn for any month, so dates such as 02-31 occur and both sides must give
    // them the same key.
    std::snprintf(d, sizeof d, "%02d-%02d-%02d", static_cast<int>(1 + Pick(12)),
                  static_cast<int>(1 + Pick(31)), static_cast<int>(Pick(100)));
    return d;
  }

  std::string Size() {
    static const char* odd[] = {"1,2,3", "+5", "$1F", "-7", "0"};
    if (Chance(10)) return odd[Pick(5)];
    return ui::TrimBlanks(listing::SizeText(static_cast<int32_t>(Pick(50000000))));
  }

  std::string Entry() {
    std::string desc = Chance(10) ? std::string(240 + Pick(60), 'L') : Text(44);
    std::string line = EntryLine(Name(), Size(), Date(), desc);
    // What is left has no description but keeps the name, size and date columns, so the substr
    // calls on the date at offset 23 stay in range.
    if (Chance(5)) line = line.substr(0, 32);
    return line;
  }

  std::string Other() {
    // The two values without a case of their own fall to the default, so lines that begin with
    // byte 02h come twice as often as each other kind.
    switch (Pick(9)) {
      case 0: return "";
      case 1: return std::string(1 + Pick(5), ' ');
      case 2: return "-----------------------------";
      case 3: return std::string(256 + Pick(100), 'X');
      case 4: return EntryLine("NOTANUM", "abc", "01-01-99", "looks like an entry");
      case 5: return std::string(31, '-');
      case 6: return "remark" + std::string(1, '\n') + "after a lone LF";
      // The LF inside makes this one item two lines when it is read back.
      default: return "\x02" + Text(50);
    }
  }

  std::string Make() {
    std::vector<std::string> lines;
    // Mostly 0 to 7 header lines, now and then 255 to 274, more than a byte can count.
    const size_t headers = Chance(5) ? 255 + Pick(20) : Pick(8);
    for (size_t i = 0; i < headers; ++i) lines.push_back(Chance(30) ? Other() : Text(70));
    const size_t entries = Chance(8) ? 0 : Pick(60);
    std::vector<std::vector<std::string>> groups;
    for (size_t e = 0; e < entries; ++e) {
      // An entry and the lines under it form one group, so that the ordering below moves them
      // together, as the sort does.
      std::vector<std::string> group = {Entry()};
      const size_t under = Chance(40) ? 0 : Pick(5);
      for (size_t i = 0; i < under; ++i) group.push_back(Other());
      groups.push_back(group);
    }
    // Some listings come already in order, or in reverse.
    if (Chance(25)) {
      const bool by_name = Chance(50);
      auto key_less = [&](const auto& a, const auto& b) {
        // The same columns the sort takes its keys from. std::string compares its bytes as
        // unsigned, so the name with 80h comes last here too.
        if (by_name) return ui::TrimBlanks(a[0].substr(0, 12)) < ui::TrimBlanks(b[0].substr(0, 12));
        return listing::DateKey(a[0].substr(23, 8)) < listing::DateKey(b[0].substr(23, 8));
      };
      // Equal keys keep the order they were drawn in, and the reversal below turns them round as
      // well. Both give the Shell sort ties to deal with in tables that need few or many
      // exchanges.
      std::stable_sort(groups.begin(), groups.end(), key_less);
      if (Chance(50)) std::reverse(groups.begin(), groups.end());
    }
    for (const auto& g : groups) lines.insert(lines.end(), g.begin(), g.end());

    std::string bytes;
    for (size_t i = 0; i < lines.size(); ++i) {
      bytes += lines[i];
      const bool last = i + 1 == lines.size();
      if (last && Chance(20)) break;  // no final line end
      // About 5 percent end in CR, nearly as many in LF and the rest in CR LF. A CR before an
      // empty line that ends in LF reads as a single CR LF, so the number of lines read can differ
      // from the number made.
      bytes += Chance(5) ? "\r" : Chance(5) ? "\n" : "\r\n";
    }
    if (Chance(10) && !bytes.empty()) {
      // The mark may fall anywhere, even inside a line or between CR and LF. The bytes behind it
      // stay in the file.
      const size_t at = Pick(bytes.size());
      bytes.insert(at, "\x1A" + Text(30) + "\r\n");
    }
    return bytes;
  }
};

TEST_F(SortPass, WritesWhatTheLiteralProcedureWritesOnGeneratedListings) {
  for (uint32_t seed = 1; seed <= 150; ++seed) {
    ListingMaker maker(seed);
    const std::string bytes = maker.Make();
    for (int choice = 0; choice < 4; ++choice) {
      // Choices 0 to 3 give name ascending, name descending, date ascending and date descending.
      const bool by_name = choice < 2;
      const bool ascending = choice % 2 == 0;
      SCOPED_TRACE("seed " + std::to_string(seed) + (by_name ? " by name" : " by date") +
                   (ascending ? " ascending" : " descending"));
      const std::string expected = Reference(bytes, by_name, ascending);
      // Written again for each choice, because the sort before it has replaced the listing.
      board_.Write(kListing, bytes);
      listing::SortListing(by_name, !by_name, ascending);
      ASSERT_EQ(board_.Read(kListing), expected);
    }
  }
}

// A listing too big to hold its early entries in memory has each entry
// read again from its offset: the same bytes as the literal procedure,
// long lines and every kind of line end included.
TEST_F(SortPass, ABigListingReadBackByOffsetWritesWhatTheLiteralProcedureWrites) {
  std::mt19937 rng(14);
  std::vector<std::string> entries;
  for (int i = 0; i < 60; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "E%05u.ZIP", static_cast<unsigned>(rng() % 100000));
    char date[9];
    std::snprintf(date, sizeof date, "%02u-%02u-%02u", static_cast<unsigned>(1 + rng() % 12),
                  static_cast<unsigned>(1 + rng() % 28), static_cast<unsigned>(rng() % 3));
    // LF, CR and CR LF take turns, so each kind ends 20 of the 60 entries. The count of rewritten
    // line ends below depends on this turn.
    const char* end = i % 3 == 0 ? "\n" : i % 3 == 1 ? "\r" : "\r\n";
    std::string entry = EntryLine(name, "1,000", date, std::string(rng() % 400, 'd')) + end;
    entry += "\x02" + std::string(40000 + rng() % 80000, static_cast<char>('a' + i % 26)) + end;
    if (i % 4 == 0) entry += std::string(end) + "\x02short" + end;  // a blank line, then one more
    entries.push_back(entry);
  }
  const std::string bytes = "header\n\r\n" + [&] {
    std::string all;
    for (const auto& e : entries) all += e;
    return all;
  }() + "\x1A" + "tail";
  // The lengths drawn guarantee only about 2.4 million bytes, so whether the listing is big enough
  // depends on the seed. A changed seed or length that falls short is caught here.
  ASSERT_GT(bytes.size(), 4u * 1024 * 1024);
  // Line ends written as CR LF that were not: the header's first line and
  // every line written of the entries ended by LF or CR.
  uint32_t mended = 1;
  // 40 entries end in LF or CR and have two lines each, 80 in all. Ten of them also have the short
  // third line, which with the header makes 91. Dropped blank lines are never written and so do
  // not count.
  for (int i = 0; i < 60; ++i) mended += i % 3 == 2 ? 0 : 2 + (i % 4 == 0 ? 1 : 0);
  for (const auto& [by_name, ascending] : {std::pair{true, true}, std::pair{false, false}}) {
    SCOPED_TRACE(by_name ? "by name ascending" : "by date descending");
    const std::string expected = Reference(bytes, by_name, ascending);
    board_.Write(kListing, bytes);
    uint32_t told = 0, blank = 0, after_mark = 0;
    listing::SetPassEventSink([&](const listing::PassEvent& event) {
      if (event.kind == listing::PassEventKind::LineEndsRewritten) told = event.count;
      if (event.kind == listing::PassEventKind::BlankLinesDropped) blank = event.count;
      if (event.kind == listing::PassEventKind::TailDropped) after_mark = event.count;
    });
    listing::SortListing(by_name, !by_name, ascending);
    // The sink writes to locals of this loop round, so it is taken out before the ASSERT below can
    // leave the test and end their lives.
    listing::SetPassEventSink({});
    // Compares to a bool, so that a mismatch does not print two listings of several megabytes.
    ASSERT_EQ(board_.Read(kListing) == expected, true);
    EXPECT_EQ(told, mended);
    // Every fourth of the 60 entries has a blank line under it, which makes 15. The blank header
    // line is kept and not counted.
    EXPECT_EQ(blank, 15u);
    // The four bytes of \"tail\", without the mark itself.
    EXPECT_EQ(after_mark, 4u);
  }
}

TEST_F(SortPass, CountsPastTheOldHeaderAndLineLimits) {
  struct Shape {
    const char* what;
    size_t headers;
    size_t entries;
    size_t lines_under;
  };
  // The last shape has 10 + 6 + 6 * 12000 = 72,016 lines, more than 16 bits can count. The second
  // has no entries, so its loop never runs and the remainder by zero entries is never taken.
  const Shape shapes[] = {
      {"300 header lines", 300, 40, 1},
      {"only header lines, more than 255", 400, 0, 0},
      {"more than 65,535 lines", 10, 6, 12000},
  };
  for (const Shape& shape : shapes) {
    SCOPED_TRACE(shape.what);
    std::vector<std::string> lines;
    for (size_t i = 0; i < shape.headers; ++i) lines.push_back("header " + std::to_string(i));
    for (size_t e = 0; e < shape.entries; ++e) {
      lines.push_back(EntryLine("E" + std::to_string((e * 13) % shape.entries) + ".ZIP", "1", "01-01-99", ""));
      for (size_t i = 0; i < shape.lines_under; ++i) {
        lines.push_back("\x02" + std::to_string(e) + "/" + std::to_string(i));
      }
    }
    const std::string bytes = Crlf(lines);
    const std::string expected = Reference(bytes, true, false);
    board_.Write(kListing, bytes);
    listing::SortListing(true, false, false);
    const std::string sorted = board_.Read(kListing);
    EXPECT_EQ(sorted, expected);
    // There are no blank lines and each line ends in CR LF, so sorting may only move bytes. A
    // different size would mean that lines were lost or doubled.
    EXPECT_EQ(sorted.size(), bytes.size());
    const std::vector<std::string> head(lines.begin(), lines.begin() + static_cast<long>(shape.headers));
    // Checked apart from the reference: the header lines must come first, whole and in their old
    // order, however many there are.
    EXPECT_EQ(sorted.substr(0, Crlf(head).size()), Crlf(head));
  }
}

}  // namespace
