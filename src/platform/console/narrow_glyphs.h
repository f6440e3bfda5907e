#pragma once
// Code page 437 on a terminal whose locale is not UTF-8 (Latin-1, plain
// ASCII): frames in the terminal's own line-drawing set, which has single
// lines only, and every other glyph as the locale's own character where it
// has one (é and ü in Latin-1), else as its nearest ASCII. No glyph is a
// byte that a terminal would take as a control.
#include <array>
#include <cstdint>
#include <string>

namespace platform {

struct NarrowGlyph {
  // A frame piece: its letter in the line-drawing set ('q' a horizontal
  // line); 0 for every other byte.
  char line_drawing = 0;
  // The character drawn otherwise, and as text where no line-drawing set is
  // at hand: in the locale's encoding, one column wide.
  wchar_t character = L' ';
  std::string bytes = " ";
};

using NarrowGlyphs = std::array<NarrowGlyph, 256>;

// The glyph of every byte in the locale that is current (LC_CTYPE).
NarrowGlyphs NarrowGlyphsOfLocale();

}  // namespace platform
