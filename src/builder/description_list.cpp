/*
 * Turns the bytes of a description list into a map from file name to one joined text, and looks
 * names up in it. The parser goes through the lines holding a pointer to the description that
 * further lines extend. That pointer is null after a blank line and after a name line that gave no
 * new entry, so text following those is not added to an earlier file. Unusable lines go to the
 * caller's problem list and parsing carries on.
 */
#include "builder/description_list.h"

#include "platform/dos/dos.h"
#include "ui/text_helpers.h"

namespace builder {

namespace {

constexpr char kEndOfFile = 0x1A;
// 4DOS keeps data of its own behind this byte on a description's line.
constexpr char kExtendedData = 0x04;

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Tabs become blanks, so that words and trimming see one kind of space.
std::string Untabbed(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c == '\t') c = ' ';
  }
  return out;
}

std::vector<std::string_view> SplitLines(std::string_view bytes) {
  if (const size_t end = bytes.find(kEndOfFile); end != std::string_view::npos) bytes = bytes.substr(0, end);
  std::vector<std::string_view> lines;
  size_t start = 0;
  while (start < bytes.size()) {
    const size_t end = bytes.find_first_of("\r\n", start);
    if (end == std::string_view::npos) {
      lines.push_back(bytes.substr(start));
      break;
    }
    lines.push_back(bytes.substr(start, end - start));
    // CR LF is stepped over as one end. Taken as two, it would yield an extra empty line, which
    // would cut off a description's further lines and shift the reported line numbers.
    start = end + (bytes[end] == '\r' && end + 1 < bytes.size() && bytes[end + 1] == '\n' ? 2 : 1);
  }
  return lines;
}

std::string Quoted(std::string_view text) { return "'" + std::string(text) + "'"; }

void AppendText(std::string& description, std::string_view more) {
  const std::string text = ui::TrimBlanks(Untabbed(more));
  // A piece without text adds no separator either, so the joined text gets no stray blank from it.
  if (text.empty()) return;
  if (!description.empty()) description += ' ';
  description += text;
}

}  // namespace

DescriptionList ParseDescriptionList(std::string_view bytes, std::vector<ListProblem>& problems) {
  DescriptionList list;
  std::string* current = nullptr;  // the description further lines go on with
  uint32_t number = 0;
  for (std::string_view line : SplitLines(bytes)) {
    ++number;
    if (ui::TrimBlanks(Untabbed(line)).empty()) {
      current = nullptr;
      continue;
    }
    if (IsBlank(line.front()) || line.front() == '|') {
      // The blank-line test above guarantees that a position is found. One '|' is dropped at most,
      // and when nothing follows it, substr at the line's end gives an empty piece.
      size_t at = line.find_first_not_of(" \t");
      if (line[at] == '|') ++at;
      if (current == nullptr) {
        problems.push_back({number, "a further line of a description with no file name before it"});
        continue;
      }
      AppendText(*current, line.substr(at));
      continue;
    }
    // Without that byte, find gives npos and the whole line stays.
    line = line.substr(0, line.find(kExtendedData));
    std::string_view name;
    std::string_view rest;
    bool long_name = false;
    if (line.front() == '"') {
      const size_t close = line.find('"', 1);
      if (close == std::string_view::npos) {
        problems.push_back({number, "the quoted name " + Quoted(line) + " has no closing quote"});
        current = nullptr;
        continue;
      }
      name = line.substr(1, close - 1);
      rest = line.substr(close + 1);
      long_name = !platform::dos::IsDosName(name);
    } else {
      const size_t blank = line.find_first_of(" \t");
      name = line.substr(0, blank);
      rest = blank == std::string_view::npos ? std::string_view() : line.substr(blank);
      if (!platform::dos::IsDosName(name)) {
        problems.push_back({number, Quoted(name) + " is not a DOS file name"});
        current = nullptr;
        continue;
      }
    }
    // Cleared before the two skips below, so the further lines of a long or repeated name are not
    // joined to the previous file's description.
    current = nullptr;
    if (long_name) continue;  // no file DOS shows has that name
    const std::string key = ui::UpperCaseText(name);
    const auto [entry, added] = list.by_name.try_emplace(key);
    if (!added) {
      problems.push_back({number, key + " is described again; the first description is used"});
      continue;
    }
    // Map entries stay in place when others are inserted, so this pointer remains good while the
    // list grows.
    current = &entry->second;
    AppendText(*current, rest);
  }
  return list;
}

// The view points into the list's own text and lasts only as long as that entry. An entry without
// text counts as none, which lets SourcedDescription go on to its next source.
std::optional<std::string_view> FindDescription(const DescriptionList& list, std::string_view name) {
  const auto found = list.by_name.find(ui::UpperCaseText(name));
  if (found == list.by_name.end() || found->second.empty()) return std::nullopt;
  return std::string_view(found->second);
}

}  // namespace builder
