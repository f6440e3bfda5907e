#pragma once
// Board text on a web page: every code page 437 byte as the glyph the
// screen shows for it (UTF-8), HTML's own characters as entities, and the
// ANSI colour sequences that FILE_ID.DIZ art is full of as coloured spans
// of the 16 PC colours. No other escape sequence and no control byte ever
// reaches the page.
#include <string>
#include <string_view>

namespace shell::cli {

// The colours in force in a run of lines, and whether a span is open.
struct AnsiColour {
  int foreground = 7;  // 0-15
  int background = 0;  // 0-15
  bool bright = false;
  bool reverse = false;
  bool span_open = false;
};

// The text as glyphs, escaped; an ESC byte shows as its glyph.
void AppendHtmlText(std::string& out, std::string_view cp437);

// The text as glyphs, escaped, with ESC [ ... m setting the colours (a
// span with classes fN and bN, N a PC colour, while they are not light
// grey on black) and every other escape sequence dropped.
void AppendHtmlAnsi(std::string& out, std::string_view cp437, AnsiColour& colour);

// Closes the open span and goes back to light grey on black.
void EndColour(std::string& out, AnsiColour& colour);

// The style rules for the classes AppendHtmlAnsi uses.
std::string_view AnsiColourStyle();

}  // namespace shell::cli
