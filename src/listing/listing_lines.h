#pragma once
// A listing read once from its start to its end, each line with its kind:
// header lines until the first entry line, then entry lines and the lines
// under them. It is read through the shared access, so a board node keeps
// its own access to the listing meanwhile.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace listing {

enum class LineKind { Header, Entry, Continuation };

using ListingLineSink = std::function<void(LineKind kind, const std::string& line)>;

// Lines are given whole, as the passes copy them, up to this length: the
// rest of a longer one (no description is that long) is left out, so a
// line of any size costs at most this much memory.
constexpr size_t kLongestLineGiven = 1024 * 1024;

// 0 once the end of the listing is reached; otherwise the I/O error that
// stopped the reading, the lines before it having been given.
uint16_t ReadListingLines(std::string_view path, const ListingLineSink& sink);

}  // namespace listing
