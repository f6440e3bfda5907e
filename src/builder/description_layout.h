#pragma once
// A description from a list or the command line, laid out as typing it
// would have stored it: wrapped at words into lines of the typed field's
// width, as many lines as the board allows, each converted when the
// board's conversion switch is on.
#include <cstdint>
#include <string_view>

#include "builder/description_entry.h"

namespace builder {

// The longest line the typing field stores without a word moving on.
constexpr size_t kTypedLineMax = 43;

// `lines_allowed` is DescLinesAllowed (1 to 10 are used, as in typing);
// a word longer than a line is cut and goes on in the next; what does not
// fit the allowed lines is dropped.
DescriptionLines LayOutDescription(std::string_view text, uint8_t lines_allowed, bool conversion);

}  // namespace builder
