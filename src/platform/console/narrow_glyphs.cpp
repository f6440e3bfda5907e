#include "platform/console/narrow_glyphs.h"

#include <climits>
#include <cwchar>
#include <optional>

#include "platform/console/cp437.h"

namespace platform {

namespace {

// The character in the current locale's encoding when the locale has it,
// it takes one column, and none of its bytes is one that an 8-bit terminal
// acts on (C0, DEL, C1), which also keeps out encodings that shift with
// escape sequences.
std::optional<std::string> LocaleBytes(wchar_t character) {
  char buffer[MB_LEN_MAX];
  std::mbstate_t state{};
  const size_t length = std::wcrtomb(buffer, character, &state);
  if (length == static_cast<size_t>(-1) || length == 0 || std::mbsinit(&state) == 0) return std::nullopt;
  if (wcwidth(character) != 1) return std::nullopt;
  for (size_t i = 0; i < length; ++i) {
    const auto byte = static_cast<uint8_t>(buffer[i]);
    if (byte < 0x20 || (byte >= 0x7F && byte <= 0x9F)) return std::nullopt;
  }
  return std::string(buffer, length);
}

}  // namespace

NarrowGlyphs NarrowGlyphsOfLocale() {
  NarrowGlyphs glyphs;
  for (int b = 0; b < 256; ++b) {
    const auto byte = static_cast<uint8_t>(b);
    NarrowGlyph& glyph = glyphs[byte];
    glyph.line_drawing = LineDrawingLetter(byte);
    const auto own = glyph.line_drawing == 0 ? LocaleBytes(static_cast<wchar_t>(Cp437ToUnicode(byte))) : std::nullopt;
    if (own) {
      glyph.character = static_cast<wchar_t>(Cp437ToUnicode(byte));
      glyph.bytes = *own;
    } else {
      glyph.character = static_cast<wchar_t>(NearestAscii(byte));
      glyph.bytes = std::string(1, NearestAscii(byte));
    }
  }
  return glyphs;
}

}  // namespace platform
