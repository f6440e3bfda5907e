#include "builder/already_listed.h"

#include <algorithm>

#include "listing/text_file/text_file.h"
#include "platform/halt.h"

namespace builder {

namespace {

constexpr size_t kLineLookedAt = 80;
constexpr size_t kNameColumns = 12;

// What may stand next to a name and still leave it whole: anything that
// cannot be part of a DOS name.
bool CanBePartOfAName(unsigned char c) {
  if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c >= 0x80) return true;
  switch (c) {
    case '!': case '#': case '$': case '%': case '&': case '\'': case '(': case ')':
    case '-': case '@': case '^': case '_': case '`': case '{': case '}': case '~': case '.':
      return true;
    default:
      return false;
  }
}

std::string UpperCase(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

void Check(uint16_t code) {
  if (code != 0) platform::RunError(code);
}

}  // namespace

void ListedNames::NamesOf(std::string_view line, std::vector<Name>& names) {
  const std::string_view columns = line.substr(0, std::min(line.size(), kNameColumns));
  size_t start = 0;
  while (start < columns.size()) {
    if (!CanBePartOfAName(static_cast<unsigned char>(columns[start]))) {
      ++start;
      continue;
    }
    size_t end = start;
    while (end < columns.size() && CanBePartOfAName(static_cast<unsigned char>(columns[end]))) ++end;
    const std::string word = UpperCase(columns.substr(start, end - start));
    // Names of the directory walk are 8.3 names; no other word can match.
    if (platform::dos::IsDosName(word)) {
      Name name;
      std::copy(word.begin(), word.end(), name.bytes.begin());
      name.length = static_cast<uint8_t>(word.size());
      names.push_back(name);
    }
    start = end;
  }
}

void ListedNames::Clear() {
  loaded_.clear();
  added_.clear();
  read_before_ = false;
  has_last_line_ = false;
  last_line_.clear();
  last_line_at_ = 0;
}

void ListedNames::IndexWhole(std::vector<Name> names) {
  std::sort(names.begin(), names.end());
  names.erase(std::unique(names.begin(), names.end()), names.end());
  names.shrink_to_fit();
  loaded_ = std::move(names);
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
  std::vector<Name> names;
  while (!listing::StrictAtEnd(file)) {
    uint32_t at = 0;
    Check(listing::ReadOffset(file, at));
    std::string line = listing::StrictReadLine(file, kLineLookedAt);
    if (whole) {
      NamesOf(line, names);
    } else {
      Add(line);
    }
    last_line_at_ = at;
    last_line_ = std::move(line);
    has_last_line_ = true;
  }
  if (whole) IndexWhole(std::move(names));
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
  std::vector<Name> names;
  NamesOf(line, names);
  added_.insert(names.begin(), names.end());
}

bool ListedNames::Contains(std::string_view name) const {
  if (name.empty() || name.size() > kNameColumns) return false;
  Name wanted;
  const std::string upper = UpperCase(name);
  std::copy(upper.begin(), upper.end(), wanted.bytes.begin());
  wanted.length = static_cast<uint8_t>(upper.size());
  return std::binary_search(loaded_.begin(), loaded_.end(), wanted) || added_.count(wanted) > 0;
}

}  // namespace builder
