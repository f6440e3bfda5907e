// Board text on the web page and in the JSON document: glyphs, escapes,
// ANSI colours.
#include "shell/cli/export/html_text.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "platform/console/cp437.h"
#include "shell/cli/json.h"

namespace {

using shell::cli::AnsiColour;

// Checks how CP437 board text turns into HTML and JSON text. Html() runs one string through
// AppendHtmlAnsi with a fresh AnsiColour, then EndColour closes a span still open, so each call
// starts at the default colour. Tests that need a colour to last over several calls hold their own
// AnsiColour instead.
std::string Html(std::string_view cp437) {
  std::string out;
  AnsiColour colour;
  shell::cli::AppendHtmlAnsi(out, cp437, colour);
  shell::cli::EndColour(out, colour);
  return out;
}

TEST(HtmlText, EveryByteIsItsGlyphAndMarkupIsEscaped) {
  std::string all;
  for (int byte = 0; byte < 256; ++byte) all += static_cast<char>(byte);
  std::string out;
  shell::cli::AppendHtmlText(out, all);
  std::string expected;
  for (int byte = 0; byte < 256; ++byte) {
    switch (byte) {
      case '&': expected += "&amp;"; break;
      case '<': expected += "&lt;"; break;
      case '>': expected += "&gt;"; break;
      case '"': expected += "&quot;"; break;
      case '\'': expected += "&#39;"; break;
      // Control bytes are expected as glyphs too, ESC and newline among them: AppendHtmlText reads
      // no escapes, unlike AppendHtmlAnsi.
      default: expected += platform::Cp437ToUtf8(std::string(1, static_cast<char>(byte)));
    }
  }
  EXPECT_EQ(out, expected);
  EXPECT_EQ(Html("<script>alert('x')</script> & \"q\""),
            "&lt;script&gt;alert(&#39;x&#39;)&lt;/script&gt; &amp; &quot;q&quot;");
}

TEST(HtmlText, AnsiColourSequencesBecomeSpansAndEveryOtherEscapeGoes) {
  // Class numbers swap ANSI's red and blue bits: 31 gives f4, 34 gives f1. Bold adds 8, so 1;31
  // gives f12. Foreground 7 and background 0 get no class, so 37;40 opens no span. A colour change
  // opens its span at once, hence the empty f15. Literals are split where a following c or 7 would
  // be read as part of the \x escape.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"\x1B[31mred\x1B[0m plain", "<span class=\"f4\">red</span> plain"},
      {"\x1B[1;31mbright\x1B[m", "<span class=\"f12\">bright</span>"},
      {"\x1B[1m\x1B[34mblue\x1B[22mdark", "<span class=\"f15\"></span><span class=\"f9\">blue</span>"
                                          "<span class=\"f1\">dark</span>"},
      {"\x1B[33;44mon blue\x1B[39mgrey", "<span class=\"f6 b1\">on blue</span><span class=\"b1\">grey</span>"},
      {"\x1B[7mreverse", "<span class=\"f0 b7\">reverse</span>"},
      {"\x1B[92;103mlight", "<span class=\"f10 b14\">light</span>"},
      {"\x1B[37;40mdefault", "default"},
      {"\x1B[5;31mblink is ignored", "<span class=\"f4\">blink is ignored</span>"},
      // Escapes that are not colours: dropped with their parameters.
      {"a\x1B[2Jb\x1B[10;20Hc\x1B[?25ld", "abcd"},
      {"t\x1B]0;window title\x07" "u\x1B]2;other\x1B\\v", "tuv"},
      {"x\x1B" "cy\x1B(Bz\x1B" "7w", "xyzw"},
      {"lone\x1B", "lone"},
      {"cut\x1B[31", "cut"},
      {"stray\x1B[3\x01m", "stray\u263Am"},
      {"\x1B[38;5;196mextended", "extended"},
      {"\x1B[31;\x1B[32mgreen", "<span class=\"f2\">green</span>"},
  };
  for (const auto& [text, html] : cases) EXPECT_EQ(Html(text), html) << text;
}

TEST(HtmlText, ColoursCarryAcrossLinesUntilEnded) {
  std::string out;
  AnsiColour colour;
  shell::cli::AppendHtmlAnsi(out, "\x1B[32mgreen", colour);
  // Added by the caller, since a newline inside the text would not come out as one.
  out += '\n';
  shell::cli::AppendHtmlAnsi(out, "still", colour);
  shell::cli::EndColour(out, colour);
  // EndColour must also reset the colour, or this text would open a new green span.
  shell::cli::AppendHtmlAnsi(out, " back", colour);
  EXPECT_EQ(out, "<span class=\"f2\">green\nstill</span> back");
}

// Random board text: whatever it holds, no control byte (no ESC above
// all) and no markup of its own reaches the page, and every span closes.
TEST(HtmlText, NoControlByteAndNoMarkupOfTheTextReachesThePage) {
  // A fixed seed repeats the same texts on each run, so a failure can be reproduced.
  std::mt19937 random(19);
  const std::string alphabet = "\x1B\x1B[;m0123456789<>&\"'/\x07\\]\x01\x7F\xFF a";
  for (int round = 0; round < 5000; ++round) {
    std::string text;
    const int length = std::uniform_int_distribution<int>(0, 40)(random);
    for (int i = 0; i < length; ++i) {
      // About a quarter of the bytes come from the full range; the rest favour ESC, digits and
      // markup, so that sequences form often.
      text += random() % 4 == 0 ? static_cast<char>(random() % 256)
                                : alphabet[random() % alphabet.size()];
    }
    const std::string html = Html(text);
    for (const char c : html) {
      // Without the cast, UTF-8 bytes from 0x80 up would be negative where char is signed, and
      // fail.
      ASSERT_FALSE(static_cast<unsigned char>(c) < 0x20) << "from " << testing::PrintToString(text);
    }
    size_t opened = 0, closed = 0;
    // A '<' of the text is written as &lt;, so a raw one must start a span tag.
    for (size_t at = html.find('<'); at != std::string::npos; at = html.find('<', at + 1)) {
      const bool open = html.compare(at, 13, "<span class=\"") == 0;
      const bool close = html.compare(at, 7, "</span>") == 0;
      ASSERT_TRUE(open || close) << html;
      (open ? opened : closed) += 1;
    }
    EXPECT_EQ(opened, closed) << html;
  }
}

TEST(HtmlText, JsonTextAppendedIsJsonTextForEveryByte) {
  for (int byte = 0; byte < 256; ++byte) {
    // Appending a char keeps byte 0 in the string.
    const std::string text = std::string("a") + static_cast<char>(byte) + "z";
    std::string out = "x";
    shell::cli::AppendJsonText(out, text);
    EXPECT_EQ(out, "x" + shell::cli::JsonText(text)) << byte;
  }
}

}  // namespace
