#pragma once
// Sorting a listing by file name or date, each entry moved whole.
#include <cstdint>
#include <string>
#include <vector>

namespace listing {

struct SortSlot {
  std::string name;      // columns 1-12, trimmed
  int32_t date_key = 0;  // DateKey of columns 24-31
  uint32_t line_number = 0;
  uint32_t offset = 0;   // where the entry line begins in the listing
};

constexpr size_t kSortTableSlots = 2800;

// Sorts slots[0..n) in place exactly as the listing's Shell sort always
// has, so entries with equal keys end where they always ended.
void ShellSortSlots(std::vector<SortSlot>& slots, bool by_name, bool by_date, bool ascending);

// The pass under the Sort command, from its progress box to the replaced
// listing. Reads CurrentAreaPath and ListingName.
void SortListing(bool by_name, bool by_date, bool ascending);

}  // namespace listing
