#include "builder/already_listed.h"

#include <algorithm>

#include "listing/text_file/text_file.h"
#include "platform/halt.h"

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

void Check(uint16_t code) {
  if (code != 0) platform::RunError(code);
}

}  // namespace

void ListedNames::Clear() {
  columns_.clear();
  loaded_.clear();
  added_.clear();
  read_before_ = false;
  has_last_line_ = false;
  last_line_.clear();
  last_line_at_ = 0;
}

void ListedNames::IndexWhole(std::string columns, const std::vector<std::pair<size_t, size_t>>& spans) {
  columns_ = std::move(columns);
  std::string_view all = columns_;
  for (auto [offset, length] : spans) {
    for (size_t start = 0; start < length; ++start) {
      loaded_.push_back(all.substr(offset + start, length - start));
    }
  }
  std::sort(loaded_.begin(), loaded_.end());
}

// The same file, not shorter than where we stopped, and its last line as
// we read it: then what follows is all that is new. ListingIn is left at
// the last line read.
bool ListedNames::ContinuesWhatWasRead(const platform::dos::FileIdentity& now) {
  if (!read_before_ || !now.SameFile(source_) || now.size < static_cast<int64_t>(last_line_at_)) return false;
  listing::TextFile& file = listing::ListingIn();
  Check(listing::SeekToOffset(file, last_line_at_));
  if (!has_last_line_) return true;
  if (listing::StrictAtEnd(file)) return false;
  const bool same = listing::StrictReadLine(file, kLineLookedAt) == last_line_;
  Check(listing::SeekToOffset(file, last_line_at_));
  return same;
}

void ListedNames::Refresh() {
  listing::TextFile& file = listing::ListingIn();
  // Nothing written since (any write changes the size or the times): one
  // look at the name instead of an open and a read.
  platform::dos::FileIdentity unopened;
  if (read_before_ && platform::dos::IdentifyFile(file.path, unopened) == platform::dos::kOk &&
      unopened == source_) {
    return;
  }
  listing::StrictOpenForReading(file);
  platform::dos::FileIdentity now;
  Check(listing::IdentifyOpenFile(file, now));
  const bool whole = !ContinuesWhatWasRead(now);
  if (whole) {
    Clear();
    Check(listing::SeekToOffset(file, 0));
  }
  std::string columns;
  std::vector<std::pair<size_t, size_t>> spans;  // offset, length in columns
  while (!listing::StrictAtEnd(file)) {
    uint32_t at = 0;
    Check(listing::ReadOffset(file, at));
    std::string line = listing::StrictReadLine(file, kLineLookedAt);
    if (whole) {
      std::string_view name_columns = NameColumns(line);
      spans.emplace_back(columns.size(), name_columns.size());
      columns += name_columns;
    } else {
      Add(line);
    }
    last_line_at_ = at;
    last_line_ = std::move(line);
    has_last_line_ = true;
  }
  if (whole) IndexWhole(std::move(columns), spans);
  read_before_ = true;
  source_ = now;
  listing::CloseListingIn();
}

void ListedNames::TakeOwnAppend(const std::vector<std::string>& lines) {
  platform::dos::FileIdentity now;
  if (lines.empty() || !read_before_ ||
      platform::dos::IdentifyFile(listing::ListingIn().path, now) != platform::dos::kOk || !now.SameFile(source_)) {
    read_before_ = false;  // read it whole next time
    return;
  }
  for (const std::string& line : lines) Add(line);
  source_ = now;
  last_line_at_ = static_cast<uint32_t>(now.size) - static_cast<uint32_t>(lines.back().size() + 2);
  last_line_ = lines.back().substr(0, kLineLookedAt);
  has_last_line_ = true;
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
