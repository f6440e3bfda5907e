/*
 * Splits the raw bytes of a listing into lines, groups them into a header and entries, and tallies
 * how those differ from an expected set. TakeCensus does the splitting; CountEntries then looks
 * each entry up by name and lets Compare judge its lines. Nothing is shared between calls, so a
 * census can be counted against several expectations.
 */
#include "e2e/listing_census.h"

#include <algorithm>
#include <unordered_map>
#include <string_view>

#include "listing/listing_format.h"

namespace e2e {

namespace {

// A line shorter than 12 columns is used as far as it goes, and blanks alone give an empty name.
std::string NameOf(std::string_view line) {
  std::string_view name = line.substr(0, std::min<size_t>(line.size(), 12));
  const size_t first = name.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  const size_t last = name.find_last_not_of(' ');
  return std::string(name.substr(first, last - first + 1));
}

bool StartsWith(const std::string& text, const std::string& prefix) {
  // Equal texts give false, so only a strictly longer text passes; an empty prefix matches any
  // text that is not empty.
  return text.size() <= prefix.size() ? false : text.compare(0, prefix.size(), prefix) == 0;
}

// IsEntryLine after the tests that cost nothing (its length and the two
// dashes of the date), which most other lines fail.
bool IsEntry(const std::string& line) {
  // The length test has to come first, since it keeps columns 25 and 28 in range.
  return line.size() >= 32 && line[25] == '-' && line[28] == '-' && listing::IsEntryLine(line);
}

enum class Match { Whole, CutShort, Altered };

// A piece that stops early is a leading part of the expected lines: all
// lines but its last equal, the last a leading part of its counterpart.
Match Compare(const std::vector<std::string>& got, const std::vector<std::string>& want) {
  if (got == want) return Match::Whole;
  if (got.empty() || got.size() > want.size()) return Match::Altered;
  for (size_t i = 0; i + 1 < got.size(); ++i) {
    if (got[i] != want[i]) return Match::Altered;
  }
  const std::string& last = got.back();
  // In range because got has no more lines than want by now.
  const std::string& counterpart = want[got.size() - 1];
  if (last == counterpart || StartsWith(counterpart, last)) return Match::CutShort;
  return Match::Altered;
}

}  // namespace

ListingCensus TakeCensus(const std::string& bytes) {
  std::vector<std::string> lines;
  // Without a 1Ah find gives npos, and the minimum falls back to the full size.
  const size_t stop = std::min(bytes.find('\x1A'), bytes.size());
  size_t at = 0;
  bool open_line = false;
  while (at < stop) {
    const size_t cr = bytes.find('\r', at);
    // A CR beyond the 1Ah does not count: "AB\x1A\r" yields the open line "AB".
    if (cr == std::string::npos || cr >= stop) {
      lines.push_back(bytes.substr(at, stop - at));
      open_line = true;
      break;
    }
    lines.push_back(bytes.substr(at, cr - at));
    at = cr + 1;
    if (at < stop && bytes[at] == '\n') ++at;
  }
  ListingCensus census;
  census.ends_inside_a_line = open_line;
  for (std::string& text : lines) {
    if (IsEntry(text)) {
      // The name is copied before the text is moved below, and the new entry then receives this
      // same line as its first.
      census.entries.push_back({NameOf(text), {}});
    }
    if (census.entries.empty()) {
      census.header.push_back(std::move(text));
    } else {
      census.entries.back().lines.push_back(std::move(text));
    }
  }
  return census;
}

CensusEntry MakeEntry(std::vector<std::string> lines) {
  CensusEntry entry;
  entry.name = lines.empty() ? std::string() : NameOf(lines.front());
  entry.lines = std::move(lines);
  return entry;
}

CensusCount CountEntries(const ListingCensus& census, const std::vector<std::string>& header,
                         const std::vector<CensusEntry>& required,
                         const std::vector<CensusEntry>& optional) {
  struct Expected {
    const CensusEntry* entry;
    bool required;
    size_t seen = 0;
  };
  // The keys are views of names in the caller's vectors, which stay unchanged during the call.
  // emplace keeps the first of equal names, so one in both lists stays required.
  std::unordered_map<std::string_view, Expected> expected;
  expected.reserve(required.size() + optional.size());
  for (const CensusEntry& e : required) expected.emplace(e.name, Expected{&e, true});
  for (const CensusEntry& e : optional) expected.emplace(e.name, Expected{&e, false});

  CensusCount count;
  count.header_intact = census.header == header;
  count.found = census.entries.size();
  for (const CensusEntry& entry : census.entries) {
    auto it = expected.find(entry.name);
    if (it == expected.end()) {
      ++count.unknown;
      continue;
    }
    // Three occurrences add two here, and each is still compared, so a repeat can also count as
    // cut short or altered.
    if (++it->second.seen > 1) ++count.duplicated;
    switch (Compare(entry.lines, it->second.entry->lines)) {
      case Match::Whole: break;
      case Match::CutShort: ++count.cut_short; break;
      case Match::Altered: ++count.altered; break;
    }
  }
  for (const auto& [name, e] : expected) {
    if (e.required && e.seen == 0) ++count.lost;
  }
  return count;
}

std::string Describe(const CensusCount& count) {
  return "found " + std::to_string(count.found) + ", lost " + std::to_string(count.lost) +
         ", duplicated " + std::to_string(count.duplicated) + ", cut short " +
         std::to_string(count.cut_short) + ", altered " + std::to_string(count.altered) +
         ", unknown " + std::to_string(count.unknown) +
         (count.header_intact ? ", header intact" : ", header changed");
}

std::vector<std::string> EntryNames(const ListingCensus& census) {
  std::vector<std::string> names;
  names.reserve(census.entries.size());
  // Repeated names stay in, so the result is as long as the entry list.
  for (const CensusEntry& entry : census.entries) names.push_back(entry.name);
  return names;
}

}  // namespace e2e
