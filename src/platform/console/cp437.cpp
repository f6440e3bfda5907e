#include "platform/console/cp437.h"

#include <array>

namespace platform {

namespace {

// 00h..1Fh: the glyphs the PC character generator draws for the control
// bytes; 00h is blank.
constexpr std::array<char32_t, 32> kLow = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,
};

constexpr char32_t kHouse = 0x2302;  // 7Fh

// 80h..FFh.
constexpr std::array<char32_t, 128> kHigh = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

// B3h..DAh, the frame pieces, in the line-drawing set: double lines and
// mixed joins become their single-line shape.
constexpr char kLineDrawing[] =
    "xuuukkuxkjjjk"     // B3h..BFh
    "mvwtqnttmlvwtqnv"  // C0h
    "vwwmmllnnjl";      // D0h..DAh

// 00h..1Fh and 80h..FFh as their nearest ASCII, sixteen a row.
constexpr char kAsciiLow[] =
    " oo*****#o#mf***"  // 00h
    "><|!PS-|^v><L-^v";  // 10h
constexpr char kAsciiHigh[] =
    "CueaaaaceeeiiiAA"  // 80h
    "EaAooouuyOUcLYPf"  // 90h
    "aiounNao?--//!<>"  // A0h
    "###|++++++|+++++"  // B0h
    "++++-++++++++=++"  // C0h
    "+++++++++++#####"  // D0h
    "aBGpSsutFOOd8fen"  // E0h
    "=+><()/~o..vn2# ";  // F0h

}  // namespace

// C9h, a double top-left corner, is entry 22 and gives 'l', the same letter as the single corner
// DAh.
char LineDrawingLetter(uint8_t byte) {
  if (byte < 0xB3 || byte > 0xDA) return 0;
  return kLineDrawing[byte - 0xB3];
}

// NarrowGlyphsOfLocale takes this result without checking it, so every table entry has to stay
// within 20h..7Eh.
char NearestAscii(uint8_t byte) {
  if (byte < 0x20) return kAsciiLow[byte];
  if (byte < 0x7F) return static_cast<char>(byte);
  if (byte == 0x7F) return '^';
  return kAsciiHigh[byte - 0x80];
}

char32_t Cp437ToUnicode(uint8_t byte) {
  if (byte < 0x20) return kLow[byte];
  if (byte < 0x7F) return byte;
  if (byte == 0x7F) return kHouse;
  return kHigh[byte - 0x80];
}

// Not an exact inverse of Cp437ToUnicode: 00h is shown as a space, and a space comes back as 20h.
std::optional<uint8_t> UnicodeToCp437(char32_t code_point) {
  if (code_point < 0x80) return static_cast<uint8_t>(code_point);
  if (code_point == kHouse) return 0x7F;
  // Entry 0 is the blank, already answered as 20h by the ASCII test above.
  for (size_t i = 1; i < kLow.size(); ++i) {
    if (kLow[i] == code_point) return static_cast<uint8_t>(i);
  }
  for (size_t i = 0; i < kHigh.size(); ++i) {
    if (kHigh[i] == code_point) return static_cast<uint8_t>(0x80 + i);
  }
  return std::nullopt;
}

void AppendUtf8(std::string& out, char32_t cp) {
  // Surrogates and values past the Unicode range have no valid UTF-8 form, so the replacement
  // character is written instead.
  if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    // U+2554 becomes E2 95 94: the top 4 bits, then two groups of 6.
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

std::string Cp437ToUtf8(std::string_view text) {
  std::string out;
  // No glyph in the tables lies above U+FFFF, so three bytes per character is the most needed.
  out.reserve(text.size() * 3);
  for (char c : text) AppendUtf8(out, Cp437ToUnicode(static_cast<uint8_t>(c)));
  return out;
}

std::string Utf8ToCp437(std::string_view text) {
  std::string out;
  size_t i = 0;
  while (i < text.size()) {
    // Where char is signed, a byte from 80h up would be negative and pass the ASCII test below
    // without this cast.
    const auto lead = static_cast<uint8_t>(text[i]);
    size_t extra = 0;
    char32_t cp = 0;
    if (lead < 0x80) {
      cp = lead;
    } else if ((lead & 0xE0) == 0xC0) {
      extra = 1;
      cp = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
      extra = 2;
      cp = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
      extra = 3;
      cp = lead & 0x07;
    } else {
      out += '?';
      ++i;
      continue;
    }
    // The last continuation byte must lie inside the text, which keeps the loop below from reading
    // past its end.
    bool ok = i + extra < text.size();
    for (size_t k = 1; ok && k <= extra; ++k) {
      const auto next = static_cast<uint8_t>(text[i + k]);
      if ((next & 0xC0) != 0x80) {
        ok = false;
      } else {
        cp = (cp << 6) | (next & 0x3F);
      }
    }
    if (!ok) {
      out += '?';
      ++i;
      continue;
    }
    // The sequence is consumed before the overlong test, so C0 80 gives one '?', not two.
    i += extra + 1;
    constexpr char32_t kShortest[] = {0, 0x80, 0x800, 0x10000};
    if (cp < kShortest[extra]) {  // overlong: not a character
      out += '?';
      continue;
    }
    const auto byte = UnicodeToCp437(cp);
    out += byte ? static_cast<char>(*byte) : '?';
  }
  return out;
}

}  // namespace platform
