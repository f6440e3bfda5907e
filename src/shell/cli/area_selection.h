#pragma once
// The AREAS argument: "all", or area numbers and ranges separated by
// commas ("1-5,8").
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace shell::cli {

struct AreaSelection {
  bool all = false;
  std::vector<std::pair<uint32_t, uint32_t>> ranges;  // first, last; 1-based, inclusive
};

// Nothing, with the reason, when the text is no area list.
std::optional<AreaSelection> ParseAreaSelection(std::string_view text, std::string& problem);

// The chosen areas of a board with `count` areas, ascending, each once;
// empty, with the reason, when one of them is not on the board.
std::vector<uint16_t> SelectedAreas(const AreaSelection& selection, uint16_t count,
                                    std::string& problem);

}  // namespace shell::cli
