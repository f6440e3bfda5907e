// Typed descriptions: the screen under the ruler, word wrap, the two
// passes, Esc, the number of lines asked for and capitalising.
#include <gtest/gtest.h>

#include "description_fixture.h"

namespace builder_tests {
namespace {

constexpr const char* kRuler = "1---|---10----|---20----|---30----|---40----|";

// 43 characters that end inside a word: the field ends by itself there.
const std::string kCutLine = "Handy tools for the sysop who keeps listing";
const std::string kCutLineKept = "Handy tools for the sysop who keeps";
const std::string kCutWord = "listing";

class DescriptionEntryTest : public DescriptionTest {
 protected:
  void SetUp() override {
    DescriptionTest::SetUp();
    ASSERT_EQ(kCutLine.size(), 43u);
    MakeBoard("file C:\\FILES\\NEW\\A.TXT content=\"12345\"\n");
  }
};

TEST_F(DescriptionEntryTest, PromptRulerAndFirstLineStandWhereTheDescriptionGoes) {
  EnterUntilWaiting({}, "");
  EXPECT_EQ(screen_.Row(10), RowWith(34, "Please enter a description for A.TXT.")) << screen_.Dump();
  // The add prompt behind the entry head is gone; the head stays.
  EXPECT_EQ(screen_.Row(11), ui::PadRight(Head("A.TXT").substr(0, 31) + "  " + kRuler, 80));
  EXPECT_EQ(screen_.Row(12), RowWith(21, "Line No. 1 = "));
  EXPECT_EQ(screen_.CursorX(), 34);
  EXPECT_EQ(screen_.CursorY(), 12);
  EXPECT_EQ(screen_.Attr(34, 10), 0x07);
  EXPECT_EQ(screen_.Attr(34, 11), 0x07);
}

TEST_F(DescriptionEntryTest, LinesAreStoredTrimmedAndAnEmptyLineEndsTheDescription) {
  EXPECT_TRUE(Enter({}, "  first line of text  \rsecond\r\r"));
  ExpectLines({"first line of text", "second"});
  // The step clears the work area when it is done.
  for (int row = 9; row <= 24; ++row) EXPECT_EQ(screen_.Row(row), std::string(80, ' ')) << row;
  // The caller writes what was typed; nothing has gone to the listing yet.
  EXPECT_EQ(Listing(), listing_before_);
}

TEST_F(DescriptionEntryTest, WrapOnAMiddleLineCarriesTheCutWordToTheNextLine) {
  EnterUntilWaiting({}, kCutLine);
  // The cut word is rubbed out of line 1 and starts line 2, the cursor
  // behind it.
  EXPECT_EQ(screen_.Row(12), RowWith(21, "Line No. 1 = " + kCutLineKept)) << screen_.Dump();
  EXPECT_EQ(screen_.Row(13), RowWith(21, "Line No. 2 = " + kCutWord));
  EXPECT_EQ(screen_.CursorX(), 34 + static_cast<int>(kCutWord.size()));
  EXPECT_EQ(screen_.CursorY(), 13);

  MakeBoard();
  EXPECT_TRUE(Enter({}, kCutLine + "s up to date\r\r"));
  ExpectLines({kCutLineKept, "listings up to date"});
}

TEST_F(DescriptionEntryTest, WrapOnTheLastLineErasesTheCutWordAndDropsIt) {
  // A first line too short for the minimum brings a second pass, which
  // leaves the first pass's rows on the screen to look at.
  EnterUntilWaiting({.lines_allowed = 2}, "short\r" + kCutLine + "\r");
  EXPECT_EQ(screen_.Row(13), RowWith(21, "Line No. 2 = " + kCutLineKept)) << screen_.Dump();
  EXPECT_EQ(screen_.Row(14), std::string(80, ' '));

  MakeBoard();
  EXPECT_TRUE(Enter({.lines_allowed = 2}, "first line here\r" + kCutLine + "\r"));
  ExpectLines({"first line here", kCutLineKept});
}

struct LastLineCase {
  const char* what;
  std::string keys;
  std::string stored;
};
void PrintTo(const LastLineCase& c, std::ostream* os) { *os << c.what; }

class LastLineTest : public DescriptionEntryTest, public ::testing::WithParamInterface<LastLineCase> {};

// One line allowed: it is the last, so nothing ends it but Enter.
TEST_P(LastLineTest, StoresWhatTheFieldHeld) {
  EXPECT_TRUE(Enter({.lines_allowed = 1}, GetParam().keys));
  ExpectLines({GetParam().stored});
}

INSTANTIATE_TEST_SUITE_P(
    LastLine, LastLineTest,
    ::testing::Values(
        // Typing at the end stops at 43; the cut word is still dropped.
        LastLineCase{"typing past 43", kCutLine + "gs\r", kCutLineKept},
        // Inserting inside the text reaches 44: not cut inside a word.
        LastLineCase{"insert to 44", kCutLine + Home() + Ins() + ">" + "\r", ">" + kCutLine},
        // 43 characters ending in a blank: nothing is cut.
        LastLineCase{"ends in a blank", "Handy tools for the sysop who keeps lists  \r",
                     "Handy tools for the sysop who keeps lists"}),
    CaseName<LastLineCase>);

TEST_F(DescriptionEntryTest, ASingleWordOf43CharactersIsStoredWholeAndNothingIsCarried) {
  const std::string word = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopq";
  ASSERT_EQ(word.size(), 43u);
  EnterUntilWaiting({}, word);
  EXPECT_EQ(screen_.Row(12), RowWith(21, "Line No. 1 = " + word)) << screen_.Dump();
  EXPECT_EQ(screen_.Row(13), RowWith(21, "Line No. 2 = "));
  EXPECT_EQ(screen_.CursorX(), 34);

  MakeBoard();
  EXPECT_TRUE(Enter({}, word + "\r"));
  ExpectLines({word});
}

TEST_F(DescriptionEntryTest, AShortFirstLineGetsASecondPassWithoutAMessage) {
  EnterUntilWaiting({}, "abc\rtwo\r\r");
  // Rows 10 and 11 are written again; the rows below are typed over, not
  // cleared, and no message stands between the passes.
  EXPECT_EQ(screen_.Row(10), RowWith(34, "Please enter a description for A.TXT.")) << screen_.Dump();
  EXPECT_EQ(screen_.Text(34, 11, 45), kRuler);
  EXPECT_EQ(screen_.Row(12), RowWith(21, "Line No. 1 = abc"));
  EXPECT_EQ(screen_.Row(13), RowWith(21, "Line No. 2 = two"));
  EXPECT_EQ(screen_.Row(14), RowWith(21, "Line No. 3 = "));
  EXPECT_EQ(screen_.Row(15), std::string(80, ' '));
  EXPECT_EQ(screen_.CursorX(), 34);
  EXPECT_EQ(screen_.CursorY(), 12);

  // The second pass starts from empty lines: the first pass's line 2 is gone.
  MakeBoard();
  EXPECT_TRUE(Enter({}, "abc\rtwo\r\r" "a proper description\r\r"));
  ExpectLines({"a proper description"});
}

TEST_F(DescriptionEntryTest, TwoShortFirstLinesAreRefusedWithTheMessageAndAKey) {
  EnterUntilWaiting({}, "abc\r\rabc\r\r");
  EXPECT_EQ(screen_.Row(14), RowWith(1, "The description must be at least 10 characters.")) << screen_.Dump();
  EXPECT_EQ(screen_.Row(15), RowWith(1, "Press your favorite key to continue... "));
  EXPECT_EQ(screen_.CursorX(), 40);
  EXPECT_EQ(screen_.CursorY(), 15);

  MakeBoard();
  EXPECT_FALSE(Enter({}, "abc\r\rabc\r\r" "k"));
  EXPECT_EQ(ui::State().LastKey, 'k');
  for (int row = 9; row <= 24; ++row) EXPECT_EQ(screen_.Row(row), std::string(80, ' ')) << row;
  EXPECT_EQ(Listing(), listing_before_);
}

struct EscCase {
  const char* what;
  uint8_t lines_allowed;
  std::string keys;
  std::vector<std::string> stored;
};
void PrintTo(const EscCase& c, std::ostream* os) { *os << c.what; }

class EscTest : public DescriptionEntryTest, public ::testing::WithParamInterface<EscCase> {};

TEST_P(EscTest, EscKeepsTheFieldsInitialTextAndSetsTheAbortFlag) {
  ui::State().AbortFlag = false;
  EXPECT_TRUE(Enter({.lines_allowed = GetParam().lines_allowed}, GetParam().keys));
  ExpectLines(GetParam().stored);
  EXPECT_TRUE(ui::State().AbortFlag);
}

INSTANTIATE_TEST_SUITE_P(
    EscOnLine2, EscTest,
    ::testing::Values(
        // Nothing carried: what was typed on line 2 is dropped, and the
        // description ends with line 1.
        EscCase{"nothing carried", 5, "line one text\rpartial" + Esc(), {"line one text"}},
        // The carried word stays as line 2, and line 3 is still asked for.
        EscCase{"carried word", 5, kCutLine + "s" + Esc() + "third\r\r", {kCutLineKept, kCutWord, "third"}},
        // The same when line 2 is the last one: nothing more is asked.
        EscCase{"carried word on the last line", 2, kCutLine + Esc(), {kCutLineKept, kCutWord}}),
    CaseName<EscCase>);

TEST_F(DescriptionEntryTest, NoLinesAllowedStillAsksForOne) {
  // The one line is the last: no auto-finish, so the keys after 43 are
  // refused instead of starting a line 2.
  EXPECT_TRUE(Enter({.lines_allowed = 0}, "a line of text that runs on past the field end\r"));
  ExpectLines({"a line of text that runs on past the field"});
}

TEST_F(DescriptionEntryTest, FifteenLinesAllowedAsksForTen) {
  std::string keys;
  std::vector<std::string> expected;
  for (int n = 1; n <= 10; ++n) {
    expected.push_back("description line number " + std::to_string(n));
    keys += expected.back() + "\r";
  }
  EnterUntilWaiting({.lines_allowed = 15}, keys.substr(0, keys.rfind("description")));
  EXPECT_EQ(screen_.Row(21), RowWith(21, "Line No. 10 = ")) << screen_.Dump();
  EXPECT_EQ(screen_.CursorX(), 35);

  MakeBoard();
  EXPECT_TRUE(Enter({.lines_allowed = 15}, keys));
  ExpectLines(expected);
}

TEST_F(DescriptionEntryTest, ConversionCapitalisesEveryTypedLine) {
  EXPECT_TRUE(Enter({.conversion = true}, "a FILE-LIST.TXT for dos\rSECOND line\r\r"));
  ExpectLines({"A File-List.Txt For Dos", "Second Line"});
}

TEST_F(DescriptionEntryTest, ConversionIsAppliedAfterTheWrap) {
  EXPECT_TRUE(Enter({.conversion = true}, kCutLine + "s\r\r"));
  ExpectLines({"Handy Tools For The Sysop Who Keeps", "Listings"});
}

}  // namespace
}  // namespace builder_tests
