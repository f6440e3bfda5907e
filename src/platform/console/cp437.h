#pragma once
// Code page 437 as Unicode: every byte is a glyph, the control range
// included (01h is a smiling face, 1Bh an arrow), so that screen content
// can always be shown as text and never acts on a terminal.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// The code point shown for a byte. 00h is shown blank.
char32_t Cp437ToUnicode(uint8_t byte);

// The byte whose glyph is this code point; ASCII maps to itself (controls
// included). Nothing when code page 437 has no such glyph.
std::optional<uint8_t> UnicodeToCp437(char32_t code_point);

// For the frame pieces (B3h-DAh, single and double lines): the letter of
// the piece in the VT100 line-drawing set, which has single lines only
// ('q' a horizontal line, 'l' a top-left corner). 0 for every other byte.
char LineDrawingLetter(uint8_t byte);

// The printable ASCII character (20h-7Eh) nearest to a byte's glyph: the
// letter without its accent, '+', '-' and '|' for frames, '#' for blocks.
char NearestAscii(uint8_t byte);

// UTF-8 of one code point, appended.
void AppendUtf8(std::string& out, char32_t code_point);

// Every byte as its glyph, UTF-8 encoded.
std::string Cp437ToUtf8(std::string_view text);

// UTF-8 text back to code page 437 bytes; characters that have no byte and
// malformed sequences become '?'. Handy for writing expected screens.
std::string Utf8ToCp437(std::string_view text);

}  // namespace platform
