#include "builder/already_listed.h"

#include <algorithm>

#include "listing/text_file/text_file.h"

namespace builder {

namespace {

constexpr size_t kLineLookedAt = 80;
constexpr size_t kNameColumns = 12;

std::string_view NameColumns(std::string_view line) {
  return line.substr(0, std::min(line.size(), kNameColumns));
}

// Among sorted suffixes, the first one not below the name begins with the
// name if any does.
bool BeginsWith(std::string_view suffix, std::string_view name) {
  return suffix.substr(0, name.size()) == name;
}

bool BeginsSome(const std::vector<std::string_view>& sorted, std::string_view name) {
  auto it = std::lower_bound(sorted.begin(), sorted.end(), name);
  return it != sorted.end() && BeginsWith(*it, name);
}

bool BeginsSome(const std::set<std::string, std::less<>>& sorted, std::string_view name) {
  auto it = sorted.lower_bound(name);
  return it != sorted.end() && BeginsWith(*it, name);
}

}  // namespace

void ListedNames::Load() {
  columns_.clear();
  loaded_.clear();
  added_.clear();
  std::vector<std::pair<size_t, size_t>> spans;  // offset, length in columns_
  listing::TextFile& file = listing::ListingIn();
  listing::StrictOpenForReading(file);
  while (!listing::StrictAtEnd(file)) {
    std::string line = listing::StrictReadLine(file, kLineLookedAt);
    std::string_view columns = NameColumns(line);
    spans.emplace_back(columns_.size(), columns.size());
    columns_ += columns;
  }
  std::string_view all = columns_;
  for (auto [offset, length] : spans) {
    for (size_t start = 0; start < length; ++start) {
      loaded_.push_back(all.substr(offset + start, length - start));
    }
  }
  std::sort(loaded_.begin(), loaded_.end());
}

void ListedNames::Add(std::string_view line) {
  std::string_view columns = NameColumns(line);
  for (size_t start = 0; start < columns.size(); ++start) added_.emplace(columns.substr(start));
}

bool ListedNames::Contains(std::string_view name) const {
  if (name.empty()) return false;
  return BeginsSome(loaded_, name) || BeginsSome(added_, name);
}

}  // namespace builder
