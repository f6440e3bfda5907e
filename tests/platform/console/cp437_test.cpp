/*
 * Checks the conversions between code page 437 bytes, Unicode, UTF-8, line-drawing letters and
 * plain ASCII. The first tests take samples from the glyph table and then walk the byte values for
 * rules that must hold throughout, such as mapping back to the same byte. The later ones cover
 * encoding and decoding UTF-8, including input that is malformed or has no counterpart. The
 * functions are called with values alone, so the tests need no setup and no order.
 */
#include "platform/console/cp437.h"

#include <gtest/gtest.h>

namespace {

using platform::AppendUtf8;
using platform::Cp437ToUnicode;
using platform::Cp437ToUtf8;
using platform::LineDrawingLetter;
using platform::NearestAscii;
using platform::UnicodeToCp437;
using platform::Utf8ToCp437;

TEST(Cp437Table, GlyphsAcrossTheRanges) {
  struct Case {
    uint8_t byte;
    char32_t code_point;
  };
  const Case cases[] = {
      {0x00, U' '}, {0x01, U'☺'}, {0x07, U'•'}, {0x08, U'◘'}, {0x0A, U'◙'}, {0x0D, U'♪'},
      {0x1B, U'←'}, {0x1F, U'▼'}, {0x20, U' '}, {0x41, U'A'}, {0x7E, U'~'}, {0x7F, U'⌂'},
      {0x80, U'Ç'}, {0x9B, U'¢'}, {0x9E, U'₧'}, {0xB3, U'│'}, {0xC9, U'╔'}, {0xCD, U'═'},
      {0xD5, U'╒'}, {0xDB, U'█'}, {0xE1, U'ß'}, {0xE6, U'µ'}, {0xFE, U'■'}, {0xFF, 0x00A0},
  };
  for (const Case& c : cases) {
    // The cast makes the message show a number, since a uint8_t would print as a character.
    EXPECT_EQ(Cp437ToUnicode(c.byte), c.code_point) << "byte " << int(c.byte);
  }
}

TEST(Cp437Table, NoByteIsShownAsATerminalControl) {
  for (int b = 0; b < 256; ++b) {
    const char32_t cp = Cp437ToUnicode(static_cast<uint8_t>(b));
    EXPECT_GE(cp, 0x20u) << "byte " << b;
    // DEL and the range 80h to 9Fh are control characters in Unicode too, so the lower bound alone
    // is not enough.
    EXPECT_FALSE(cp >= 0x7F && cp <= 0x9F) << "byte " << b;
  }
}

TEST(Cp437Table, EveryGlyphMapsBackToItsByte) {
  // Byte 0 is left out because it is shown as a space, and a space maps back to 20h.
  for (int b = 1; b < 256; ++b) {
    const auto back = UnicodeToCp437(Cp437ToUnicode(static_cast<uint8_t>(b)));
    ASSERT_TRUE(back.has_value()) << "byte " << b;
    EXPECT_EQ(*back, b);
  }
  EXPECT_EQ(UnicodeToCp437(0x1B), 0x1B);  // ASCII, controls included, is itself
  EXPECT_FALSE(UnicodeToCp437(U'€').has_value());
  // Code points past ASCII are looked up by glyph and not passed through: byte 80h is Ç, which is
  // U+00C7.
  EXPECT_FALSE(UnicodeToCp437(0x0080).has_value());
}

TEST(Cp437Table, FramePiecesHaveTheirSingleLineShape) {
  struct Case {
    uint8_t byte;
    char letter;
  };
  // The letters are those of the VT100 line-drawing set, which has single lines, so double and
  // mixed pieces share the letter of their shape. The last entry, 0xCD - 0x80 = 0x4D, is the
  // letter M and shows that the high bit counts.
  const Case cases[] = {
      {0xDA, 'l'}, {0xC9, 'l'}, {0xD5, 'l'}, {0xD6, 'l'},  // ┌ ╔ ╒ ╓
      {0xBF, 'k'}, {0xBB, 'k'}, {0xB8, 'k'}, {0xB7, 'k'},  // ┐ ╗ ╕ ╖
      {0xC0, 'm'}, {0xC8, 'm'}, {0xD4, 'm'}, {0xD3, 'm'},  // └ ╚ ╘ ╙
      {0xD9, 'j'}, {0xBC, 'j'}, {0xBE, 'j'}, {0xBD, 'j'},  // ┘ ╝ ╛ ╜
      {0xC4, 'q'}, {0xCD, 'q'}, {0xB3, 'x'}, {0xBA, 'x'},  // ─ ═ │ ║
      {0xC3, 't'}, {0xCC, 't'}, {0xB4, 'u'}, {0xB9, 'u'},  // ├ ╠ ┤ ╣
      {0xC2, 'w'}, {0xCB, 'w'}, {0xC1, 'v'}, {0xCA, 'v'},  // ┬ ╦ ┴ ╩
      {0xC5, 'n'}, {0xCE, 'n'}, {0xD8, 'n'}, {0xD7, 'n'},  // ┼ ╬ ╪ ╫
      {0xB2, 0},   {0xDB, 0},   {0x41, 0},   {0xCD - 0x80, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(LineDrawingLetter(c.byte), c.letter) << "byte " << std::hex << int(c.byte);
  }
}

TEST(Cp437Table, NearestAsciiOfEveryByte) {
  for (int b = 0; b < 256; ++b) {
    const char ascii = NearestAscii(static_cast<uint8_t>(b));
    EXPECT_TRUE(ascii >= 0x20 && ascii <= 0x7E) << "byte " << b;
    if (b >= 0x20 && b < 0x7F) {
      EXPECT_EQ(ascii, b);
    }
    // A frame piece keeps its direction.
    switch (LineDrawingLetter(static_cast<uint8_t>(b))) {
      case 0: break;
      case 'q': EXPECT_EQ(ascii, b == 0xCD ? '=' : '-') << "byte " << b; break;
      case 'x': EXPECT_EQ(ascii, '|') << "byte " << b; break;
      default: EXPECT_EQ(ascii, '+') << "byte " << b; break;
    }
  }
  // Letters without their accents, symbols by their look.
  const std::string letters = Utf8ToCp437("ÇüéâäàåçêëèïîìÄÅÉôöòûùÿÖÜáíóúñÑ");
  std::string plain;
  for (char c : letters) plain += NearestAscii(static_cast<uint8_t>(c));
  EXPECT_EQ(plain, "CueaaaaceeeiiiAAEooouuyOUaiounN");
  std::string symbols;
  for (char c : Utf8ToCp437("☺←→↑↓£¥¢«»°±·²█▒ßπ")) symbols += NearestAscii(static_cast<uint8_t>(c));
  EXPECT_EQ(symbols, "o<>^vLYc<>o+.2##Bp");
  EXPECT_EQ(NearestAscii(0x00), ' ');
  EXPECT_EQ(NearestAscii(0xFF), ' ');
}

TEST(Utf8, EncodesEachLengthAtItsBoundaries) {
  struct Case {
    char32_t code_point;
    std::string bytes;
  };
  // Most pairs sit on either side of a length change, as 0x7F and 0x80 do. For 0x2550 the bits
  // split into 0010, 010101 and 010000, which gives E2 95 90. The last two entries come out as
  // U+FFFD, the replacement character.
  const Case cases[] = {
      {0x41, "A"},
      {0x7F, "\x7F"},
      {0x80, "\xC2\x80"},
      {0x7FF, "\xDF\xBF"},
      {0x800, "\xE0\xA0\x80"},
      {0x2550, "\xE2\x95\x90"},
      {0xFFFF, "\xEF\xBF\xBF"},
      {0x10000, "\xF0\x90\x80\x80"},
      {0x10FFFF, "\xF4\x8F\xBF\xBF"},
      {0xD800, "\xEF\xBF\xBD"},    // a lone surrogate is no character
      {0x110000, "\xEF\xBF\xBD"},  // past Unicode
  };
  for (const Case& c : cases) {
    std::string out;
    AppendUtf8(out, c.code_point);
    EXPECT_EQ(out, c.bytes) << "U+" << std::hex << uint32_t(c.code_point);
  }
}

TEST(Utf8, ScreenTextBothWays) {
  const std::string cp437 = "\xC9\xCD\xBB \x01Hi\x1B\xFF";
  const std::string utf8 = Cp437ToUtf8(cp437);
  EXPECT_EQ(utf8, "╔═╗ ☺Hi←\u00A0");
  EXPECT_EQ(Utf8ToCp437(utf8), cp437);
  // Byte 0 does not survive the way back, as it has become an ordinary space.
  EXPECT_EQ(Cp437ToUtf8(std::string("\0A", 2)), " A");
}

TEST(Utf8, UnknownAndMalformedBecomeQuestionMarks) {
  EXPECT_EQ(Utf8ToCp437("a€b"), "a?b");
  EXPECT_EQ(Utf8ToCp437("a\xC0\x80z"), "a?z");      // overlong NUL
  // Each byte of the unfinished sequence gives its own question mark, whereas the overlong pair
  // above gives one for both.
  EXPECT_EQ(Utf8ToCp437("a\xE2\x95"), "a??");       // cut short
  EXPECT_EQ(Utf8ToCp437("\x80x"), "?x");            // stray continuation
  // Just the lead byte is replaced. The parenthesis does not continue the sequence and is kept as
  // a character.
  EXPECT_EQ(Utf8ToCp437("\xE2(x"), "?(x");          // broken sequence
}

}  // namespace
