/*
 * Wraps free text into numbered description lines. The text is split into words, the words are
 * packed greedily into a growing list, and the allowed number of lines is then copied out,
 * converted where asked and cut. Nothing is kept here between calls.
 */
#include "builder/description_layout.h"

#include <algorithm>
#include <string>
#include <vector>

#include "ui/program_state.h"
#include "ui/text_helpers.h"

namespace builder {

namespace {

std::vector<std::string> Words(std::string_view text) {
  std::vector<std::string> words;
  std::string word;
  for (char c : text) {
    if (c == ' ' || c == '\t') {
      if (!word.empty()) words.push_back(std::move(word));
      word.clear();
    } else {
      word += c;
    }
  }
  if (!word.empty()) words.push_back(std::move(word));
  return words;
}

}  // namespace

DescriptionLines LayOutDescription(std::string_view text, uint8_t lines_allowed, bool conversion) {
  // A count of 0 is taken as 1 and 200 as 10, so the index below stays inside the array.
  const size_t allowed = std::clamp<size_t>(lines_allowed, 1, kDescriptionLines);
  std::vector<std::string> wrapped;
  std::string line;
  for (std::string word : Words(text)) {
    // With 30 characters held, a word of 11 still fits (30 + 1 + 11 = 42), while one of 12 starts
    // a new line.
    if (!line.empty() && line.size() + 1 + word.size() > kTypedWordsWidth) {
      wrapped.push_back(std::move(line));
      line.clear();
    }
    // Only a word of a line's width or more is left here with the line empty.
    while (word.size() > kTypedFieldWidth) {
      // A word of 100 gives two full lines of 43; its last 14 characters start a line that later
      // words may join.
      wrapped.push_back(word.substr(0, kTypedFieldWidth));
      word.erase(0, kTypedFieldWidth);
    }
    if (word.size() == kTypedFieldWidth) {
      wrapped.push_back(std::move(word));
      continue;
    }
    if (!line.empty()) line += ' ';
    line += word;
  }
  if (!line.empty()) wrapped.push_back(std::move(line));

  DescriptionLines lines;
  for (size_t n = 1; n <= allowed && n <= wrapped.size(); ++n) {
    const std::string& stored = wrapped[n - 1];
    lines[n] = ui::Cut(conversion ? ui::CapitalizeWords(stored) : stored, kDescriptionLineMax);
  }
  return lines;
}

}  // namespace builder
