#pragma once
// The AREAS arguments of a command: which areas of the board it works on.
// Each argument is one of
//   - numbers and ranges separated by commas: 1-5,8
//   - a word: all, disk, cd-rom (the kinds `areas` prints), in any case
//   - an area name or name pattern (* and ?), without regard to case,
//     matched against the names as `areas` prints them.
// A word wins over an area of the same name, and a number over a name made
// of digits: such an area is reached by its number.
//
// Commands call ChooseAreas once the board is read (ReadBoardConfig):
//   std::string problem;
//   std::optional<std::vector<ChosenArea>> areas = ChooseAreas(arguments, problem);
//   if (!areas) { io.err << "rozodedu: " << problem << '\n'; return 2; }
// and then work on the areas in the order given, each once.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace shell::cli {

struct ChosenArea {
  uint16_t number = 0;
  // Named by its number (not only by a word or a pattern): a missing
  // listing or directory then fails the run instead of being passed over.
  bool by_number = false;
  bool operator==(const ChosenArea&) const = default;
};

// The arguments as typed on the command line (the locale's character set),
// against the board the program state holds: ascending, each area once.
// Nothing, with the reason, when an argument names no area or is no area
// list; nothing is changed then.
std::optional<std::vector<ChosenArea>> ChooseAreas(const std::vector<std::string>& arguments,
                                                   std::string& problem);

// Just the numbers, for commands that treat every chosen area alike.
std::vector<uint16_t> AreaNumbers(const std::vector<ChosenArea>& areas);

// What choosing needs to know of an area (area n at index n - 1).
struct AreaFacts {
  std::string name;  // CP437, as stored
  bool cd_rom = false;
};

// ChooseAreas on given facts: `arguments` in CP437 already; `shown` gives
// an argument as it is quoted in a problem (index for index).
std::optional<std::vector<ChosenArea>> ResolveAreaArguments(const std::vector<std::string>& arguments,
                                                            const std::vector<std::string>& shown,
                                                            const std::vector<AreaFacts>& board,
                                                            std::string& problem);

// The number lists alone ("all" or "1-5,8"), for code written before the
// words and patterns; new code calls ChooseAreas.
struct AreaSelection {
  bool all = false;
  std::vector<std::pair<uint32_t, uint32_t>> ranges;  // first, last; 1-based, inclusive
};
std::optional<AreaSelection> ParseAreaSelection(std::string_view text, std::string& problem);
std::vector<uint16_t> SelectedAreas(const AreaSelection& selection, uint16_t count,
                                    std::string& problem);

}  // namespace shell::cli
