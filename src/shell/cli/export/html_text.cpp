#include "shell/cli/export/html_text.h"

#include <array>
#include <vector>

#include "platform/console/cp437.h"

namespace shell::cli {

namespace {

constexpr char kEscape = '\x1B';
constexpr int kDefaultForeground = 7;
constexpr int kDefaultBackground = 0;
constexpr char kBell = '\x07';

// ANSI numbers its colours red, green, yellow... from 1; the PC blue,
// green, cyan, red...
constexpr int kPcColourOfAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// Each byte's glyph as UTF-8, or its entity: built once, then a lookup.
// Printable ASCII but HTML's own characters stands for itself.
struct GlyphTable {
  std::array<std::string, 256> text;
  std::array<bool, 256> as_is{};
};

const GlyphTable& Glyphs() {
  static const GlyphTable glyphs = [] {
    GlyphTable table;
    for (int byte = 0; byte < 256; ++byte) {
      switch (byte) {
        case '&': table.text[byte] = "&amp;"; break;
        case '<': table.text[byte] = "&lt;"; break;
        case '>': table.text[byte] = "&gt;"; break;
        case '"': table.text[byte] = "&quot;"; break;
        case '\'': table.text[byte] = "&#39;"; break;
        default:
          platform::AppendUtf8(table.text[byte], platform::Cp437ToUnicode(static_cast<uint8_t>(byte)));
          table.as_is[byte] = byte >= 0x20 && byte < 0x7F;
      }
    }
    return table;
  }();
  return glyphs;
}

// The text from `at` up to the next ESC (or all of it when escapes are
// text too); returns where it stopped.
size_t AppendGlyphs(std::string& out, std::string_view text, size_t at, bool stop_at_escape) {
  const GlyphTable& glyphs = Glyphs();
  while (at < text.size()) {
    size_t run = at;
    while (run < text.size() && glyphs.as_is[static_cast<unsigned char>(text[run])]) ++run;
    out.append(text.data() + at, run - at);
    at = run;
    if (at == text.size() || (stop_at_escape && text[at] == kEscape)) return at;
    out += glyphs.text[static_cast<unsigned char>(text[at])];
    ++at;
  }
  return at;
}

void OpenSpan(std::string& out, AnsiColour& colour) {
  int foreground = colour.foreground < 8 && colour.bright ? colour.foreground + 8 : colour.foreground;
  int background = colour.background;
  if (colour.reverse) std::swap(foreground, background);
  if (foreground == kDefaultForeground && background == kDefaultBackground) return;
  out += "<span class=\"";
  if (foreground != kDefaultForeground) out += "f" + std::to_string(foreground);
  if (foreground != kDefaultForeground && background != kDefaultBackground) out += ' ';
  if (background != kDefaultBackground) out += "b" + std::to_string(background);
  out += "\">";
  colour.span_open = true;
}

void CloseSpan(std::string& out, AnsiColour& colour) {
  if (colour.span_open) out += "</span>";
  colour.span_open = false;
}

// Select Graphic Rendition: the parameters of ESC [ ... m, empty ones 0.
void ApplySgr(std::string_view parameters, AnsiColour& colour) {
  std::vector<int> values(1, 0);
  for (char c : parameters) {
    if (c == ';') {
      values.push_back(0);
    } else if (values.back() < 1000) {
      values.back() = values.back() * 10 + (c - '0');
    }
  }
  for (int value : values) {
    if (value == 0) {
      colour = AnsiColour{};
    } else if (value == 1) {
      colour.bright = true;
    } else if (value == 2 || value == 22) {
      colour.bright = false;
    } else if (value == 7) {
      colour.reverse = true;
    } else if (value == 27) {
      colour.reverse = false;
    } else if (value >= 30 && value <= 37) {
      colour.foreground = kPcColourOfAnsi[value - 30];
    } else if (value == 39) {
      colour.foreground = kDefaultForeground;
    } else if (value >= 40 && value <= 47) {
      colour.background = kPcColourOfAnsi[value - 40];
    } else if (value == 49) {
      colour.background = kDefaultBackground;
    } else if (value >= 90 && value <= 97) {
      colour.foreground = kPcColourOfAnsi[value - 90] + 8;
    } else if (value >= 100 && value <= 107) {
      colour.background = kPcColourOfAnsi[value - 100] + 8;
    }
  }
}

bool IsParameter(char c) { return c >= 0x30 && c <= 0x3F; }
bool IsIntermediate(char c) { return c >= 0x20 && c <= 0x2F; }
bool IsFinal(char c) { return c >= 0x40 && c <= 0x7E; }

// A string sequence (ESC ] for a window title, ESC P, ESC X, ESC ^, ESC _)
// runs up to BEL or ESC \, or to the line's end.
bool IsStringIntroducer(char c) { return c == ']' || c == 'P' || c == 'X' || c == '^' || c == '_'; }

size_t SkipString(std::string_view text, size_t i) {
  for (; i < text.size(); ++i) {
    if (text[i] == kBell) return i + 1;
    if (text[i] == kEscape && i + 1 < text.size() && text[i + 1] == '\\') return i + 2;
  }
  return i;
}

// An escape sequence at text[at] (an ESC): taken out of the text, the
// colours changed when it is SGR. Returns where the text goes on.
size_t TakeEscape(std::string_view text, size_t at, std::string& out, AnsiColour& colour) {
  if (at + 1 >= text.size()) return at + 1;
  const char kind = text[at + 1];
  if (IsStringIntroducer(kind)) return SkipString(text, at + 2);
  if (kind != '[') {
    // ESC, intermediates, one final byte (ESC c, ESC 7, ESC ( B): all dropped.
    size_t i = at + 1;
    while (i < text.size() && IsIntermediate(text[i])) ++i;
    return i < text.size() && text[i] >= 0x30 && text[i] <= 0x7E ? i + 1 : i;
  }
  size_t i = at + 2;
  const size_t parameters_begin = i;
  while (i < text.size() && IsParameter(text[i])) ++i;
  const size_t parameters_end = i;
  while (i < text.size() && IsIntermediate(text[i])) ++i;
  if (i >= text.size()) return i;        // cut off by the line's end: dropped
  if (!IsFinal(text[i])) return i;       // broken: dropped up to the stray byte
  const std::string_view parameters = text.substr(parameters_begin, parameters_end - parameters_begin);
  const bool plain_sgr = text[i] == 'm' && parameters_end == i &&
                         parameters.find_first_not_of("0123456789;") == std::string_view::npos;
  if (plain_sgr) {
    CloseSpan(out, colour);
    ApplySgr(parameters, colour);
    OpenSpan(out, colour);
  }
  return i + 1;
}

}  // namespace

void AppendHtmlText(std::string& out, std::string_view cp437) { AppendGlyphs(out, cp437, 0, false); }

void AppendHtmlAnsi(std::string& out, std::string_view cp437, AnsiColour& colour) {
  size_t i = AppendGlyphs(out, cp437, 0, true);
  while (i < cp437.size()) {
    i = TakeEscape(cp437, i, out, colour);
    i = AppendGlyphs(out, cp437, i, true);
  }
}

void EndColour(std::string& out, AnsiColour& colour) {
  CloseSpan(out, colour);
  colour = AnsiColour{};
}

std::string_view AnsiColourStyle() {
  // The PC's 16 text colours.
  return ".f0{color:#000}.f1{color:#00a}.f2{color:#0a0}.f3{color:#0aa}.f4{color:#a00}"
         ".f5{color:#a0a}.f6{color:#a50}.f7{color:#aaa}.f8{color:#555}.f9{color:#55f}"
         ".f10{color:#5f5}.f11{color:#5ff}.f12{color:#f55}.f13{color:#f5f}.f14{color:#ff5}"
         ".f15{color:#fff}"
         ".b0{background:#000}.b1{background:#00a}.b2{background:#0a0}.b3{background:#0aa}"
         ".b4{background:#a00}.b5{background:#a0a}.b6{background:#a50}.b7{background:#aaa}"
         ".b8{background:#555}.b9{background:#55f}.b10{background:#5f5}.b11{background:#5ff}"
         ".b12{background:#f55}.b13{background:#f5f}.b14{background:#ff5}.b15{background:#fff}";
}

}  // namespace shell::cli
