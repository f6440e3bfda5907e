// A description from a list or the command line is stored as typing the
// same text would store it: the layout is checked against real typing on
// the headless console.
#include "builder/description_layout.h"

#include <gtest/gtest.h>

#include "description_fixture.h"
#include "platform/halt.h"

namespace builder_tests {
namespace {

class DescriptionLayoutTest : public DescriptionTest {
 protected:
  // Types `text` in one go, as an operator would, and ends the description.
  builder::DescriptionLines Typed(const std::string& text, uint8_t allowed, bool conversion) {
    for (const std::string& end : {std::string("\r"), std::string("\r\r")}) {
      MakeBoard();
      Prepare({.lines_allowed = allowed, .conversion = conversion});
      screen_.Keys(text + end);
      try {
        EXPECT_TRUE(builder::EnterDescription(lines_)) << text;
        if (screen_.KeysLeft() == 0) return lines_;
      } catch (const platform::KeysExhausted&) {
        // Another line was asked for: end it with an empty one.
      }
    }
    ADD_FAILURE() << "typing did not end: " << text << "\n" << screen_.Dump() << screen_.KeysLeft();
    return {};
  }
};

TEST_F(DescriptionLayoutTest, TextIsWrappedAndConvertedExactlyAsTypingStoresIt) {
  const std::string fill42 = "Forty-two characters of words fill a line.";
  ASSERT_EQ(fill42.size(), 42u);
  const std::string word43(43, 'W');
  struct Case {
    std::string text;
    uint8_t allowed;
    bool conversion;
  };
  const std::vector<Case> cases = {
      {"Short one-line description of the file", 5, false},
      {"ArcView 3.1 - views and extracts ZIP, ARJ and LZH archives from a menu, with a built-in "
       "text viewer and printing. Shareware, registration $15.",
       5, false},
      // A line of words never reaches 43: a word ending at column 43 moves on.
      {fill42 + " next", 3, false},
      {"Exactly forty-three characters end in words more text here", 3, false},
      // A word of 43 stands alone; a longer one is cut every 43 characters.
      {"Long words: " + word43 + " after", 4, false},
      {"Long words: " + std::string(100, 'L') + " end of it", 5, false},
      // What the allowed lines do not hold is dropped, the cut word too.
      {"One two three four five six seven eight nine ten eleven twelve thirteen fourteen fifteen", 1, false},
      {"One two three four five six seven eight nine ten eleven twelve thirteen fourteen fifteen", 2, false},
      {"the conversion capitalises;every word of every line after the wrap, like typing does", 3, true},
  };
  for (const Case& c : cases) {
    const builder::DescriptionLines typed = Typed(c.text, c.allowed, c.conversion);
    const builder::DescriptionLines laid_out = builder::LayOutDescription(c.text, c.allowed, c.conversion);
    for (size_t n = 1; n <= builder::kDescriptionLines; ++n) {
      EXPECT_EQ(laid_out[n], typed[n]) << c.text << " line " << n;
    }
    EXPECT_FALSE(laid_out[1].empty()) << c.text;
  }
}

TEST_F(DescriptionLayoutTest, TheLinesAllowedAreThoseTypingUses) {
  const std::string text =
      "a b c d e f g h i j k l m n o p q r s t u v w x y z a b c d e f g h i j k l m n o p q r s t u v w x y z "
      "a b c d e f g h i j k l m n o p q r s t u v w x y z a b c d e f g h i j k l m n o p q r s t u v w x y z "
      "a b c d e f g h i j k l m n o p q r s t u v w x y z a b c d e f g h i j k l m n o p q r s t u v w x y z "
      "a b c d e f g h i j k l m n o p q r s t u v w x y z a b c d e f g h i j k l m n o p q r s t u v w x y z "
      "a b c d e f g h i j k l m n o p q r s t u v w x y z a b c d e f g h i j k l m n o p q r s t u v w x y z "
      "a b c d e f g h i j k l m n o p q r s t u v w x y z";
  auto count = [](const builder::DescriptionLines& lines) {
    size_t n = 0;
    for (size_t i = 1; i <= builder::kDescriptionLines; ++i) n += lines[i].empty() ? 0 : 1;
    return n;
  };
  EXPECT_EQ(count(builder::LayOutDescription(text, 0, false)), 1u);  // none allowed: one, as typing asks
  EXPECT_EQ(count(builder::LayOutDescription(text, 3, false)), 3u);
  EXPECT_EQ(count(builder::LayOutDescription(text, 15, false)), 10u);  // at most ten
  for (size_t n = 1; n <= builder::kDescriptionLines; ++n) {
    EXPECT_LE(builder::LayOutDescription(text, 10, false)[n].size(), builder::kTypedWordsWidth);
  }
}

}  // namespace
}  // namespace builder_tests
