#include "builder/already_listed.h"

#include "listing/text_file.h"

namespace builder {

namespace {
constexpr size_t kLineLookedAt = 80;
constexpr size_t kNameColumns = 12;
}  // namespace

void ListedNames::Load() {
  suffixes_.clear();
  listing::TextFile& file = listing::ListingIn();
  listing::StrictOpenForReading(file);
  while (!listing::StrictAtEnd(file)) Add(listing::StrictReadLine(file, kLineLookedAt));
}

void ListedNames::Add(std::string_view line) {
  std::string_view columns = line.substr(0, std::min(line.size(), kNameColumns));
  for (size_t start = 0; start < columns.size(); ++start) {
    suffixes_.emplace(columns.substr(start));
  }
}

bool ListedNames::Contains(std::string_view name) const {
  if (name.empty()) return false;
  auto it = suffixes_.lower_bound(name);
  return it != suffixes_.end() && it->compare(0, name.size(), name) == 0;
}

}  // namespace builder
