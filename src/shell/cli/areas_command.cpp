/*
 * Prints one line for each area of the board in number order, as JSON objects or as a text table.
 * JSON lines go out as the records are read; table lines are held back until the last record is
 * in, because the listing column is as wide as the longest path. The area count comes from the
 * program state, so ReadBoardConfig has to run first.
 */
#include <algorithm>
#include <string>
#include <vector>

#include "platform/console/cp437.h"
#include "shell/cli/board_config.h"
#include "shell/cli/cli_commands.h"
#include "shell/cli/json.h"
#include "ui/program_state.h"

namespace shell::cli {

namespace {

struct AreaLine {
  std::string number;
  std::string kind;
  std::string listing;
  std::string name;
};

std::string Padded(const std::string& text, size_t width) {
  return text + std::string(width > text.size() ? width - text.size() : 0, ' ');
}

}  // namespace

int AreasCommand(Output& output) {
  CliIo& io = *output.io;
  const uint16_t count = ui::State().AreaCount;
  std::vector<AreaLine> lines;
  size_t listing_width = 0;
  // Counted in 32 bits so that a count of 65535 ends the loop; a 16-bit counter would wrap to 0
  // and run on.
  for (uint32_t n = 1; n <= count; ++n) {
    const auto number = static_cast<uint16_t>(n);
    ui::AreaRecord record;
    std::string problem;
    if (!ReadAreaRecord(number, record, problem)) {
      io.err << "rozodedu: " << platform::Cp437ToUtf8(problem) << '\n';
      return 2;
    }
    AreaLine line{std::to_string(n), record.IsCdRom ? "cd-rom" : "disk",
                  ListingPathOf(number, record), record.AreaName};
    if (output.options.json) {
      io.out << JsonObject().Area(number, record.AreaName, record.IsCdRom).Text("listing", line.listing).Json()
             << '\n';
      continue;
    }
    listing_width = std::max(listing_width, line.listing.size());
    lines.push_back(std::move(line));
  }
  // The count is the largest number printed, so its digits set the width: with 120 areas, area 7
  // gets two blanks in front.
  const size_t number_width = std::to_string(count).size();
  for (const AreaLine& line : lines) {
    const std::string text = std::string(number_width - line.number.size(), ' ') + line.number + "  " +
                             Padded(line.kind, 6) + "  " + Padded(line.listing, listing_width) + "  " +
                             line.name;
    // Converted after the padding, because in CP437 one byte is one column, while a letter may
    // take several bytes in UTF-8.
    io.out << platform::Cp437ToUtf8(text) << '\n';
  }
  return 0;
}

}  // namespace shell::cli
