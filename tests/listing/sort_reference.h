#pragma once
// The listing sort done the slow, literal way: a table of name, date key and
// line number per entry line, the Shell sort on it, then for every slot the
// listing reopened from the top (after skipping the header lines) whenever
// the wanted line is not ahead of the read position. Kept as the yardstick
// the real sort pass must match byte for byte, and as the slow side of the
// sort benchmark. Counters are wide, as the real pass has them, so that
// listings past 254 header lines or 65,535 lines compare too. Lines are
// read as every reader reads them now: CR, CR LF or a lone LF ends one,
// and a line of any length is taken whole (the tests on a line look only
// at its first 32 characters).
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "listing/listing_format.h"
#include "listing/text_file/text_file.h"
#include "listing/text_file/plain_access.h"
#include "ui/text_helpers.h"

namespace sort_reference {

enum class Outcome { Sorted, OpenFailed, ReadFailed, TableFull, CreateFailed };

struct Slot {
  std::string name;
  int32_t date_key = 0;
  uint32_t line_number = 0;
};

// Slots 1..n of table (index 0 unused), as the procedure is written.
inline void ShellSort(std::vector<Slot>& table, uint32_t n, bool by_name, bool by_date,
                      bool ascending) {
  auto name_greater = [](const std::string& a, const std::string& b) {
    for (size_t i = 0; i < a.size() && i < b.size(); ++i) {
      const auto ca = static_cast<unsigned char>(a[i]);
      const auto cb = static_cast<unsigned char>(b[i]);
      if (ca != cb) return ca > cb;
    }
    return a.size() > b.size();
  };
  uint32_t gap = n / 2;
  while (gap > 0) {
    for (uint32_t i = gap + 1; i <= n; ++i) {
      int64_t j = static_cast<int64_t>(i) - gap;
      while (j > 0) {
        const Slot& a = table[static_cast<size_t>(j)];
        const Slot& b = table[static_cast<size_t>(j) + gap];
        bool out_of_order = false;
        if (by_name) {
          out_of_order = ascending ? name_greater(a.name, b.name) : name_greater(b.name, a.name);
        } else if (by_date) {
          out_of_order = ascending ? a.date_key > b.date_key : a.date_key < b.date_key;
        }
        if (out_of_order) {
          std::swap(table[static_cast<size_t>(j)], table[static_cast<size_t>(j) + gap]);
          j -= gap;
        } else {
          j = 0;
        }
      }
    }
    gap /= 2;
  }
}

// Reads the listing at listing_path and writes the sorted listing to
// out_path. Read and write failures after the first pass are ignored, as
// the procedure ignores them.
// Whole lines: no listing line is cut.
inline uint16_t ReadWholeLine(listing::TextFile& in, std::string& line) {
  return listing::ReadLine(in, line, std::string::npos);
}

inline Outcome SortLiterally(std::string_view listing_path, std::string_view out_path,
                             bool by_name, bool by_date, bool ascending,
                             uint32_t table_slots = 2800) {
  listing::TextFile in;
  listing::TextFile out;
  listing::BindPlain(in, listing_path);
  if (listing::OpenForReading(in) != 0) return Outcome::OpenFailed;

  std::vector<Slot> table(table_slots + 1);
  uint32_t lines_read = 0;
  uint32_t n = 0;
  uint32_t h = 0;
  bool entry_seen = false;
  std::string line;
  while (!listing::StrictAtEnd(in)) {
    if (ReadWholeLine(in, line) != 0) {
      listing::Close(in);
      return Outcome::ReadFailed;
    }
    ++lines_read;
    if (listing::IsEntryLine(line)) {
      entry_seen = true;
      ++n;
      if (n > table_slots) {
        listing::Close(in);
        return Outcome::TableFull;
      }
      table[n].name = ui::TrimBlanks(line.substr(0, 12)).substr(0, 12);
      table[n].line_number = lines_read;
      table[n].date_key = listing::DateKey(line.substr(23, 8));
    }
    if (!entry_seen) ++h;
  }

  ShellSort(table, n, by_name, by_date, ascending);

  listing::BindPlain(out, out_path);
  if (listing::CreateForWriting(out) != 0) {
    listing::Close(in);
    return Outcome::CreateFailed;
  }

  listing::OpenForReading(in);
  for (uint32_t i = 0; i < h; ++i) {
    ReadWholeLine(in, line);
    listing::WriteLine(out, line);
  }

  constexpr uint32_t kNoPosition = UINT32_MAX;
  uint32_t k = kNoPosition;
  for (uint32_t i = 1; i <= n; ++i) {
    const uint32_t wanted = table[i].line_number;
    if (wanted <= k) {
      listing::OpenForReading(in);
      for (uint32_t s = 0; s < h; ++s) ReadWholeLine(in, line);
      k = h + 1;
    }
    while (wanted >= k) {
      ReadWholeLine(in, line);
      ++k;
    }
    listing::WriteLine(out, line);
    do {
      ReadWholeLine(in, line);
      ++k;
      if (!listing::IsEntryLine(line) && !line.empty()) listing::WriteLine(out, line);
    } while (!listing::StrictAtEnd(in) && !listing::IsEntryLine(line));
  }

  listing::Close(in);
  listing::Close(out);
  return Outcome::Sorted;
}

}  // namespace sort_reference
