#include "platform/console/narrow_glyphs.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <string>

#include "platform/console/cp437.h"
#include "private_setups.h"

namespace {

using platform::NarrowGlyphs;
using platform::NarrowGlyphsOfLocale;

// The glyphs in a locale, the process's locale put back afterwards.
NarrowGlyphs GlyphsIn(const char* locale) {
  const std::string before = std::setlocale(LC_CTYPE, nullptr);
  EXPECT_NE(std::setlocale(LC_CTYPE, locale), nullptr) << locale;
  NarrowGlyphs glyphs = NarrowGlyphsOfLocale();
  std::setlocale(LC_CTYPE, before.c_str());
  return glyphs;
}

std::string Bytes(const NarrowGlyphs& glyphs, const std::string& utf8) {
  std::string out;
  for (char c : platform::Utf8ToCp437(utf8)) out += glyphs[static_cast<uint8_t>(c)].bytes;
  return out;
}

// No glyph is a byte that a terminal acts on, and each takes one column.
void ExpectEveryGlyphPrintable(const NarrowGlyphs& glyphs) {
  for (int b = 0; b < 256; ++b) {
    const platform::NarrowGlyph& glyph = glyphs[b];
    if (glyph.line_drawing != 0) continue;
    ASSERT_EQ(glyph.bytes.size(), 1u) << "byte " << b;
    const auto shown = static_cast<uint8_t>(glyph.bytes[0]);
    EXPECT_FALSE(shown < 0x20 || (shown >= 0x7F && shown <= 0x9F)) << "byte " << b << " as " << int(shown);
  }
}

TEST(NarrowGlyphs, AsciiLocaleHasFramesAndAsciiOnly) {
  const NarrowGlyphs glyphs = GlyphsIn("C");
  ExpectEveryGlyphPrintable(glyphs);
  for (int b = 0; b < 256; ++b) {
    EXPECT_EQ(glyphs[b].line_drawing, platform::LineDrawingLetter(static_cast<uint8_t>(b))) << "byte " << b;
    if (glyphs[b].line_drawing == 0) {
      EXPECT_EQ(glyphs[b].bytes, std::string(1, platform::NearestAscii(static_cast<uint8_t>(b))));
    }
  }
  EXPECT_EQ(Bytes(glyphs, "Grüße, café ☺ £5"), "GruBe, cafe o L5");
  // Where no line-drawing set is at hand, frames are ASCII too.
  EXPECT_EQ(Bytes(glyphs, "╔═╗"), "+=+");
}

TEST(NarrowGlyphs, Latin1LocaleHasItsOwnLetters) {
  ASSERT_NE(terminal_tests::Latin1LocaleDir(), "") << "localedef could not make a Latin-1 locale";
  setenv("LOCPATH", terminal_tests::Latin1LocaleDir().c_str(), 1);
  const NarrowGlyphs glyphs = GlyphsIn(terminal_tests::kLatin1Locale);
  unsetenv("LOCPATH");
  ExpectEveryGlyphPrintable(glyphs);
  EXPECT_EQ(Bytes(glyphs, "Grüße, café ☺ £5 ½°±·"), "Gr\xFC\xDF" "e, caf\xE9 o \xA3" "5 \xBD\xB0\xB1\xB7");
  EXPECT_EQ(glyphs[0x82].character, L'é');
  // Frames from the line-drawing set; what Latin-1 lacks as ASCII.
  EXPECT_EQ(glyphs[0xC9].line_drawing, 'l');
  EXPECT_EQ(Bytes(glyphs, "πΣ≤→▒"), "pS<>#");
  // A no-break space is a character of Latin-1, the byte A0h.
  EXPECT_EQ(glyphs[0xFF].bytes, "\xA0");
}

}  // namespace
