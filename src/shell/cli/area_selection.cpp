#include "shell/cli/area_selection.h"

#include <algorithm>

#include "ui/text_helpers.h"

namespace shell::cli {

namespace {

constexpr uint32_t kHighestArea = 0xFFFF;  // area numbers are 16 bits

// A whole area number: decimal digits only, from 1 up.
std::optional<uint32_t> AreaNumber(std::string_view text, std::string& problem) {
  if (text.empty() || text.size() > 5 ||
      !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    problem = "'" + std::string(text) + "' is not an area number";
    return std::nullopt;
  }
  const uint32_t number = static_cast<uint32_t>(std::stoul(std::string(text)));
  if (number == 0) {
    problem = "there is no area 0: areas are numbered from 1";
    return std::nullopt;
  }
  if (number > kHighestArea) {
    problem = "area " + std::string(text) + " is beyond the highest possible area number";
    return std::nullopt;
  }
  return number;
}

}  // namespace

std::optional<AreaSelection> ParseAreaSelection(std::string_view text, std::string& problem) {
  AreaSelection selection;
  const std::string trimmed = ui::TrimBlanks(text);
  if (ui::UpperCaseText(trimmed) == "ALL") {
    selection.all = true;
    return selection;
  }
  if (trimmed.empty()) {
    problem = "no area given: write all, or numbers and ranges like 1-5,8";
    return std::nullopt;
  }
  size_t start = 0;
  for (;;) {
    const size_t comma = trimmed.find(',', start);
    const std::string item =
        ui::TrimBlanks(std::string_view(trimmed).substr(start, comma == std::string::npos ? std::string::npos : comma - start));
    if (item.empty()) {
      problem = "an empty item in '" + trimmed + "'";
      return std::nullopt;
    }
    const size_t dash = item.find('-');
    std::optional<uint32_t> first, last;
    if (dash == std::string::npos) {
      first = last = AreaNumber(item, problem);
    } else {
      const std::string low = ui::TrimBlanks(std::string_view(item).substr(0, dash));
      const std::string high = ui::TrimBlanks(std::string_view(item).substr(dash + 1));
      if (low.empty() || high.empty()) {
        problem = "'" + item + "' is not a range: write it as first-last";
        return std::nullopt;
      }
      first = AreaNumber(low, problem);
      if (first) last = AreaNumber(high, problem);
    }
    if (!first || !last) return std::nullopt;
    if (*last < *first) {
      problem = "the range " + item + " ends before it begins";
      return std::nullopt;
    }
    selection.ranges.emplace_back(*first, *last);
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return selection;
}

std::vector<uint16_t> SelectedAreas(const AreaSelection& selection, uint16_t count,
                                    std::string& problem) {
  std::vector<uint16_t> areas;
  if (selection.all) {
    for (uint32_t n = 1; n <= count; ++n) areas.push_back(static_cast<uint16_t>(n));
    return areas;
  }
  for (const auto& [first, last] : selection.ranges) {
    if (last > count) {
      const uint32_t missing = std::max<uint32_t>(first, count + 1u);
      problem = "there is no area " + std::to_string(missing) + ": the board has " +
                std::to_string(count) + (count == 1 ? " area" : " areas");
      return {};
    }
    for (uint32_t n = first; n <= last; ++n) areas.push_back(static_cast<uint16_t>(n));
  }
  std::sort(areas.begin(), areas.end());
  areas.erase(std::unique(areas.begin(), areas.end()), areas.end());
  return areas;
}

}  // namespace shell::cli
