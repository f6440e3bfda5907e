/*
 * Turns command-line area arguments into a sorted list of areas without duplicates, or into a
 * problem text when an argument cannot be used. ChooseAreas gathers the board's names and kinds,
 * converts the arguments to code page 437 and hands both to ResolveAreaArguments, which tries each
 * argument as a kind word, then as a number list, then as a name or pattern. Number lists take two
 * steps: ParseAreaSelection checks how they are written, and SelectedAreas checks them against the
 * board's size.
 */
#include "shell/cli/area_selection.h"

#include <algorithm>
#include <array>

#include "platform/locale_text.h"
#include "shell/cli/board_config.h"
#include "ui/program_state.h"
#include "ui/text_helpers.h"

namespace shell::cli {

namespace {

constexpr uint32_t kHighestArea = 0xFFFF;  // area numbers are 16 bits

// A whole area number: decimal digits only, from 1 up.
std::optional<uint32_t> AreaNumber(std::string_view text, std::string& problem) {
  // Five digits are enough for 65535 and keep std::stoul far from overflow, so it cannot throw
  // here. Leading zeros count towards the length: 00007 is area 7, but 000007 is refused.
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

std::string Plural(uint32_t n, std::string_view one, std::string_view many) {
  return std::to_string(n) + " " + std::string(n == 1 ? one : many);
}

// An argument made of digits, commas, dashes and blanks is a number list.
bool IsNumberList(std::string_view text) {
  // A digit is required, so a lone dash goes on to be tried as a name. Only the characters are
  // tested: 3- passes as a number list and is refused later by ParseAreaSelection.
  return !text.empty() && text.find_first_not_of("0123456789,- ") == std::string_view::npos &&
         text.find_first_of("0123456789") != std::string_view::npos;
}

// Case folding of code page 437: a-z and the accented letters that have
// both cases in it.
unsigned char FoldCase(unsigned char c) {
  static constexpr std::array<std::pair<unsigned char, unsigned char>, 8> kPairs = {{
      {0x87, 0x80}, {0x81, 0x9A}, {0x82, 0x90}, {0x84, 0x8E},
      {0x86, 0x8F}, {0x91, 0x92}, {0x94, 0x99}, {0xA4, 0xA5},
  }};
  if (c >= 'a' && c <= 'z') return static_cast<unsigned char>(c - 'a' + 'A');
  for (const auto& [lower, upper] : kPairs) {
    if (c == lower) return upper;
  }
  return c;
}

// * is any run of characters, ? any one; the rest compares without regard
// to case.
bool NameMatches(std::string_view pattern, std::string_view name) {
  // star is the place of the latest * in the pattern, and resume the first name position that *
  // has not taken in. On a mismatch it takes one more character and the rest is tried again from
  // there. With *AB and AAB, the B fails on the second A, resume moves to 1, and AB then matches.
  size_t p = 0, n = 0;
  size_t star = std::string_view::npos, resume = 0;
  while (n < name.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      resume = n;
    } else if (p < pattern.size() &&
               (pattern[p] == '?' || FoldCase(static_cast<unsigned char>(pattern[p])) ==
                                         FoldCase(static_cast<unsigned char>(name[n])))) {
      ++p;
      ++n;
    } else if (star != std::string_view::npos) {
      p = star + 1;
      n = ++resume;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  // The name is used up, so anything but stars left in the pattern fails: AB? does not match AB,
  // while AB* does.
  return p == pattern.size();
}

enum class Word { None, All, Disk, CdRom };

// These words are tested before names, so an area named DISK is not reached by typing just that.
Word WordOf(std::string_view text) {
  const std::string word = ui::UpperCaseText(ui::TrimBlanks(text));
  if (word == "ALL") return Word::All;
  if (word == "DISK") return Word::Disk;
  if (word == "CD-ROM") return Word::CdRom;
  return Word::None;
}

bool Chooses(Word word, const AreaFacts& area) {
  return word == Word::All || (word == Word::Disk && !area.cd_rom) || (word == Word::CdRom && area.cd_rom);
}

// Number lists alone need no area record read.
bool OnlyNumbers(const std::vector<std::string>& arguments) {
  return std::all_of(arguments.begin(), arguments.end(), [](const std::string& argument) {
    return IsNumberList(ui::TrimBlanks(argument));
  });
}

}  // namespace

std::optional<std::vector<ChosenArea>> ResolveAreaArguments(const std::vector<std::string>& arguments,
                                                            const std::vector<std::string>& shown,
                                                            const std::vector<AreaFacts>& board,
                                                            std::string& problem) {
  if (arguments.empty()) {
    problem = "no area given: name areas by number (1-5,8), by kind (all, disk, cd-rom) or by name";
    return std::nullopt;
  }
  const auto count = static_cast<uint16_t>(board.size());
  // Index 0 unused: whether each area is chosen, and by its number.
  std::vector<char> chosen(board.size() + 1, 0), by_number(board.size() + 1, 0);
  for (size_t i = 0; i < arguments.size(); ++i) {
    const std::string text = ui::TrimBlanks(arguments[i]);
    // Matching uses the converted text, so messages quote the argument from shown, the form it was
    // typed in.
    const std::string quoted = "'" + (i < shown.size() ? shown[i] : arguments[i]) + "'";
    if (text.empty()) {
      problem = "an empty area argument";
      return std::nullopt;
    }
    if (const Word word = WordOf(text); word != Word::None) {
      bool any = false;
      for (uint16_t n = 1; n <= count; ++n) {
        if (Chooses(word, board[n - 1])) chosen[n] = any = true;
      }
      if (!any) {
        problem = std::string("the board has no ") + (word == Word::Disk ? "disk" : "cd-rom") + " area";
        return std::nullopt;
      }
      continue;
    }
    if (IsNumberList(text)) {
      const std::optional<AreaSelection> selection = ParseAreaSelection(text, problem);
      if (!selection) return std::nullopt;
      // A parsed list holds at least one number, so an empty result means one beyond the board,
      // with problem already set.
      const std::vector<uint16_t> numbers = SelectedAreas(*selection, count, problem);
      if (numbers.empty()) return std::nullopt;
      // The by-number mark stays even when a word or name also chooses the area: disk together
      // with 3 leaves area 3 marked, and AreaReady then reports its missing directory as a failure
      // instead of passing it over.
      for (uint16_t n : numbers) chosen[n] = by_number[n] = true;
      continue;
    }
    bool any = false;
    for (uint16_t n = 1; n <= count; ++n) {
      if (NameMatches(text, ui::TrimBlanks(board[n - 1].name))) chosen[n] = any = true;
    }
    if (!any) {
      const bool pattern = text.find_first_of("*?") != std::string::npos;
      problem = (pattern ? "no area name matches " : "no area is named ") + quoted +
                "; 'rozodedu areas' lists them";
      return std::nullopt;
    }
  }
  std::vector<ChosenArea> areas;
  for (uint16_t n = 1; n <= count; ++n) {
    if (chosen[n]) areas.push_back({n, by_number[n] != 0});
  }
  return areas;
}

std::optional<std::vector<ChosenArea>> ChooseAreas(const std::vector<std::string>& arguments,
                                                   std::string& problem) {
  const uint16_t count = ui::State().AreaCount;
  // The board has its full size even when no record is read, because ResolveAreaArguments takes
  // the area count from it.
  std::vector<AreaFacts> board(count);
  if (!OnlyNumbers(arguments)) {
    for (uint16_t n = 1; n <= count; ++n) {
      ui::AreaRecord record;
      if (!ReadAreaRecord(n, record, problem)) return std::nullopt;
      board[n - 1] = {record.AreaName, record.IsCdRom};
    }
  }
  std::vector<std::string> cp437;
  for (const std::string& argument : arguments) cp437.push_back(platform::LocaleTextToCp437(argument));
  return ResolveAreaArguments(cp437, arguments, board, problem);
}

std::vector<uint16_t> AreaNumbers(const std::vector<ChosenArea>& areas) {
  std::vector<uint16_t> numbers;
  for (const ChosenArea& area : areas) numbers.push_back(area.number);
  return numbers;
}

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
    // A trailing comma ends here too: after the comma in "1," start equals the text's length,
    // where substr gives an empty view rather than throwing.
    if (item.empty()) {
      problem = "an empty item in '" + trimmed + "'";
      return std::nullopt;
    }
    // The first dash splits, so 1-2-3 becomes 1 and 2-3, and AreaNumber refuses the second part.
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
      // On a board of 10 areas, 8-12 reports area 11, the first one missing, and 15-20 reports 15.
      const uint32_t missing = std::max<uint32_t>(first, count + 1u);
      problem = "there is no area " + std::to_string(missing) + ": the board has " +
                Plural(count, "area", "areas");
      return {};
    }
    // The counter is wider than an area number: with last at 65535, a 16-bit one would wrap to 0
    // and never end.
    for (uint32_t n = first; n <= last; ++n) areas.push_back(static_cast<uint16_t>(n));
  }
  // The list 3,1-4 gathers 3, 1, 2, 3, 4. std::unique drops only equal neighbours, so the sort
  // must come first to leave 1, 2, 3, 4.
  std::sort(areas.begin(), areas.end());
  areas.erase(std::unique(areas.begin(), areas.end()), areas.end());
  return areas;
}

}  // namespace shell::cli
