#pragma once
// What the terminal backend wrote, parsed as a terminal parses it: every
// escape sequence must be one the backend sends itself (cursor, colours,
// modes, character sets), no C0 or C1 control of the screen content may be
// in it, and the characters come out as the text a terminal shows.
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/console/cp437.h"

namespace terminal_tests {

// The character set of the terminal's locale.
enum class Charset {
  Utf8,
  Latin1,  // ISO 8859-1: A0h..FFh are characters, 80h..9Fh controls
  Ascii,   // the C locale: no byte above 7Fh
};

// The single-line box glyph (UTF-8) that a letter of the VT100
// line-drawing set shows; nullptr for letters that are no frame piece.
inline const char* LineDrawingGlyph(char letter) {
  switch (letter) {
    case 'j': return "┘";
    case 'k': return "┐";
    case 'l': return "┌";
    case 'm': return "└";
    case 'n': return "┼";
    case 'q': return "─";
    case 't': return "├";
    case 'u': return "┤";
    case 'v': return "┴";
    case 'w': return "┬";
    case 'x': return "│";
    default: return nullptr;
  }
}

// Whether the bytes at i start an escape sequence the backend sends, and
// how long it is; 0 when it is none of them. CSI with numeric parameters
// for cursor, erase, colour and modes (never a request the terminal would
// answer), character-set selection, cursor save and restore, keypad modes,
// reverse index; the title stack push and pop of the alternate screen.
inline size_t OwnSequenceLength(std::string_view s, size_t i, std::string& why) {
  const auto at = [&](size_t k) { return k < s.size() ? static_cast<uint8_t>(s[k]) : 0; };
  const uint8_t kind = at(i + 1);
  if (kind == '[') {
    size_t k = i + 2;
    while (k < s.size() && ((at(k) >= '0' && at(k) <= '9') || at(k) == ';' || at(k) == '?')) ++k;
    const uint8_t final_byte = at(k);
    const std::string_view params = s.substr(i + 2, k - i - 2);
    if (!((final_byte >= 'A' && final_byte <= 'Z') || (final_byte >= 'a' && final_byte <= 'z') ||
          final_byte == '@' || final_byte == '`')) {
      why = "a CSI sequence that does not end in a command letter";
      return 0;
    }
    // CSI c asks for the device attributes; the console's own cursor
    // shapes are CSI ? N c.
    const bool cursor_shape = final_byte == 'c' && !params.empty() && params[0] == '?';
    if (final_byte == 'n' || (final_byte == 'c' && !cursor_shape) || final_byte == 'x' || final_byte == 'q') {
      why = "a CSI request or setting the backend never sends";
      return 0;
    }
    if (final_byte == 't' && params != "22;0;0" && params != "23;0;0") {
      why = "a window operation other than the title push and pop";
      return 0;
    }
    return k + 1 - i;
  }
  if (kind == '(' || kind == ')') {
    if (at(i + 2) == 'B' || at(i + 2) == '0') return 3;
    why = "a character-set selection of an unknown set";
    return 0;
  }
  if (kind == '7' || kind == '8' || kind == '=' || kind == '>' || kind == 'M') return 2;
  why = kind == ']' ? "an OSC sequence" : kind == 'P' ? "a DCS sequence" : "an unknown escape";
  return 0;
}

// Empty when the output holds nothing but the backend's own escape
// sequences, CR, LF, BS, TAB, BEL (the console's bell), SI, SO where the
// locale is narrow (the terminal's switch to its line-drawing set) and
// characters of the charset without C1 controls; else what was found
// where. `text` gets what the terminal shows, as UTF-8: the characters
// without the escape sequences, those drawn from the line-drawing set as
// their box glyphs.
inline std::string FindForeignControl(std::string_view s, std::string& text, Charset charset = Charset::Utf8) {
  bool g0_draws_lines = false;
  bool g1_draws_lines = false;
  bool shifted_out = false;  // SO: G1 in use
  size_t i = 0;
  while (i < s.size()) {
    const auto b = static_cast<uint8_t>(s[i]);
    const std::string where = " at offset " + std::to_string(i) + ": " + std::string(s.substr(i, 24));
    if (b == 0x1B) {
      std::string why;
      const size_t n = OwnSequenceLength(s, i, why);
      if (n == 0) return why + where;
      if (s[i + 1] == '(') g0_draws_lines = s[i + 2] == '0';
      if (s[i + 1] == ')') g1_draws_lines = s[i + 2] == '0';
      i += n;
    } else if (b == 0x0E && charset != Charset::Utf8) {
      shifted_out = true;
      ++i;
    } else if (b == 0x0F) {
      // SI (back to the standard character set) also ends the attribute
      // reset of some terminals.
      shifted_out = false;
      ++i;
    } else if (b < 0x20 || b == 0x7F) {
      if (b != '\r' && b != '\n' && b != '\b' && b != '\t' && b != 0x07) return "C0 byte " + std::to_string(b) + where;
      text += static_cast<char>(b);
      ++i;
    } else if (b < 0x80) {
      if (shifted_out ? g1_draws_lines : g0_draws_lines) {
        const char* glyph = LineDrawingGlyph(static_cast<char>(b));
        if (glyph == nullptr) return "a character drawn from the line-drawing set that is no frame piece" + where;
        text += glyph;
      } else {
        text += static_cast<char>(b);
      }
      ++i;
    } else if (charset == Charset::Ascii) {
      return "an 8-bit byte in an ASCII locale" + where;
    } else if (charset == Charset::Latin1) {
      if (b < 0xA0) return "a C1 byte" + where;
      platform::AppendUtf8(text, b);
      ++i;
    } else {
      const size_t len = (b & 0xE0) == 0xC0 ? 2 : (b & 0xF0) == 0xE0 ? 3 : (b & 0xF8) == 0xF0 ? 4 : 0;
      if (len == 0 || i + len > s.size()) return "a raw 8-bit byte " + std::to_string(b) + where;
      char32_t cp = b & (0x7F >> len);
      for (size_t k = 1; k < len; ++k) {
        const auto c = static_cast<uint8_t>(s[i + k]);
        if ((c & 0xC0) != 0x80) return "broken UTF-8" + where;
        cp = (cp << 6) | (c & 0x3F);
      }
      if (cp >= 0x80 && cp <= 0x9F) return "a C1 character" + where;
      text.append(s.substr(i, len));
      i += len;
    }
  }
  return "";
}

}  // namespace terminal_tests
