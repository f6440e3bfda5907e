#pragma once
// A listing taken apart the way its readers see it, and counted against
// the entries it ought to hold: which are missing, which appear twice and
// which are cut short or changed.
#include <cstddef>
#include <string>
#include <vector>

namespace e2e {

// An entry line and every line under it up to the next entry line.
struct CensusEntry {
  std::string name;  // columns 1-12 without blanks
  std::vector<std::string> lines;
};

struct ListingCensus {
  std::vector<std::string> header;  // every line above the first entry line
  std::vector<CensusEntry> entries;
  // The last line has no CR: the file ends inside a line.
  bool ends_inside_a_line = false;
};

// Lines end at CR (an LF right after it belongs to the end), a 1Ah ends the
// file, a lone LF is text: what the program's own line layer reads.
ListingCensus TakeCensus(const std::string& bytes);

// Builds an entry from its lines (the name from the first one).
CensusEntry MakeEntry(std::vector<std::string> lines);

struct CensusCount {
  size_t found = 0;       // entries in the listing
  size_t lost = 0;        // required entries not there
  size_t duplicated = 0;  // occurrences beyond the first
  size_t cut_short = 0;   // fewer lines, or a last line that stops early
  size_t altered = 0;     // whole in length but with other bytes
  size_t unknown = 0;     // entries of no expected name
  bool header_intact = true;
  bool Clean() const {
    return lost == 0 && duplicated == 0 && cut_short == 0 && altered == 0 && unknown == 0 &&
           header_intact;
  }
};

// `required` must each be there once and whole; `optional` may be there,
// then once and whole; the header must equal `header`.
CensusCount CountEntries(const ListingCensus& census, const std::vector<std::string>& header,
                         const std::vector<CensusEntry>& required,
                         const std::vector<CensusEntry>& optional = {});

// "found 12, lost 0, duplicated 0, cut short 0, altered 0, unknown 0, header intact"
std::string Describe(const CensusCount& count);

// The entries' names in the order the listing has them.
std::vector<std::string> EntryNames(const ListingCensus& census);

}  // namespace e2e
