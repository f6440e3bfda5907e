#pragma once
// A description from a list or the command line, laid out as typing it
// would have stored it: wrapped at words into lines of the typed field's
// width, as many lines as the board allows, each converted when the
// board's conversion switch is on.
#include <cstdint>
#include <string_view>

#include "builder/description_entry.h"

namespace builder {

// Typing fills the field to 43 characters and then moves the word it cut,
// even one that just ends there, on to the next line: a line of words
// holds at most 42 characters, a single word 43, and a longer word is cut
// every 43 characters.
constexpr size_t kTypedFieldWidth = 43;
constexpr size_t kTypedWordsWidth = kTypedFieldWidth - 1;

// `lines_allowed` is DescLinesAllowed (1 to 10 are used, as in typing);
// what does not fit the allowed lines is dropped, as typing drops it.
DescriptionLines LayOutDescription(std::string_view text, uint8_t lines_allowed, bool conversion);

}  // namespace builder
