/*
 * Turns a listing's bytes into a fingerprint, a count of entry lines, or a header with its
 * entries. Checksum and CountEntries feed one piece to the same state objects that take bytes
 * piece by piece, so both ways give the same answer. The fingerprint covers every byte, while
 * counting and splitting stop at the first 1Ah. The functions that read the disk first look for
 * the listing under its DOS path and then read it under its host path.
 */
#include "listing/history/listing_bytes.h"

#include <charconv>
#include <cstdio>
#include <cstring>

#include "listing/listing_format.h"
#include "platform/dos/dos.h"
#include "platform/host/host_files.h"
#include "ui/text_helpers.h"

namespace listing {

namespace {

// Bigger than any listing a board keeps; a file beyond it is not one.
constexpr size_t kLargestListing = 1024u * 1024 * 1024;

// Of a line, the entry test looks at the first 33 characters; the line
// layer keeps 255.
constexpr size_t kKeptOfALine = 255;

// IsEntryLine after the tests that cost nothing: at least 32 characters
// and "-" in columns 26 and 29.
bool IsEntry(std::string_view line) {
  // The length test must come first, as it keeps the two column indexes in range.
  return line.size() >= 32 && line[25] == '-' && line[28] == '-' && IsEntryLine(line);
}

// XXH64, seed 0.
constexpr uint64_t kPrime1 = 0x9E3779B185EBCA87ull;
constexpr uint64_t kPrime2 = 0xC2B2AE3D27D4EB4Full;
constexpr uint64_t kPrime3 = 0x165667B19E3779F9ull;
constexpr uint64_t kPrime4 = 0x85EBCA77C2B2AE63ull;
constexpr uint64_t kPrime5 = 0x27D4EB2F165667C5ull;

// The count must lie between 1 and 63, since a shift by 64 is undefined.
uint64_t RotateLeft(uint64_t x, int bits) { return (x << bits) | (x >> (64 - bits)); }

// Copies the bytes because p may point anywhere in a piece and need not be aligned.
uint64_t Load64(const char* p) {
  uint64_t v;
  std::memcpy(&v, p, 8);
  return v;  // little-endian hosts only, as every host we build for
}

uint32_t Load32(const char* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

uint64_t Round(uint64_t acc, uint64_t input) {
  acc += input * kPrime2;
  acc = RotateLeft(acc, 31);
  return acc * kPrime1;
}

uint64_t MergeRound(uint64_t acc, uint64_t value) {
  acc ^= Round(0, value);
  return acc * kPrime1 + kPrime4;
}

// Calls `take` with each line of the bytes, by the line layer's rules.
template <typename Take>
void ForEachLine(std::string_view bytes, Take take) {
  const size_t end_mark = bytes.find('\x1A');
  if (end_mark != std::string_view::npos) bytes = bytes.substr(0, end_mark);
  size_t start = 0;
  while (start < bytes.size()) {
    const size_t end = bytes.find_first_of("\r\n", start);
    if (end == std::string_view::npos) {
      take(bytes.substr(start));
      return;
    }
    take(bytes.substr(start, end - start));
    // CR LF is stepped over as one line end: in "a\r\nb" the end is at 1 and the next line starts
    // at 3. LF CR counts as two ends with an empty line between.
    start = end + (bytes[end] == '\r' && end + 1 < bytes.size() && bytes[end + 1] == '\n' ? 2 : 1);
  }
}

}  // namespace

ChecksumState::ChecksumState() : lanes{kPrime1 + kPrime2, kPrime2, 0, 0 - kPrime1}, pending{} {}

// Between calls `pending` holds fewer than 32 bytes, and the lanes have taken all the full blocks
// before them. With 20 bytes pending, a piece of 50 gives 12 to fill the block, 32 straight from
// the piece, and leaves 6 pending.
void ChecksumState::Update(std::string_view piece) {
  total += piece.size();
  if (pending_size + piece.size() < sizeof pending) {
    std::memcpy(pending + pending_size, piece.data(), piece.size());
    pending_size += piece.size();
    return;
  }
  if (pending_size > 0) {
    const size_t fill = sizeof pending - pending_size;
    std::memcpy(pending + pending_size, piece.data(), fill);
    for (int lane = 0; lane < 4; ++lane) lanes[lane] = Round(lanes[lane], Load64(pending + 8 * lane));
    piece.remove_prefix(fill);
    pending_size = 0;
  }
  const char* p = piece.data();
  for (; piece.data() + piece.size() - p >= 32; p += 32) {
    for (int lane = 0; lane < 4; ++lane) lanes[lane] = Round(lanes[lane], Load64(p + 8 * lane));
  }
  pending_size = static_cast<size_t>(piece.data() + piece.size() - p);
  std::memcpy(pending, p, pending_size);
}

// Leaves the state as it is, so more pieces may follow a digest. The lanes count only once 32
// bytes have come in; a shorter input rests on its length and the pending bytes alone.
uint64_t ChecksumState::Digest() const {
  uint64_t h;
  if (total >= 32) {
    h = RotateLeft(lanes[0], 1) + RotateLeft(lanes[1], 7) + RotateLeft(lanes[2], 12) + RotateLeft(lanes[3], 18);
    for (uint64_t lane : lanes) h = MergeRound(h, lane);
  } else {
    h = lanes[2] + kPrime5;  // the seed, 0
  }
  h += total;
  const char* p = pending;
  const char* const end = pending + pending_size;
  // The tail goes in by eights, then at most one four, then single bytes: 13 pending bytes are
  // taken as 8, 4 and 1.
  for (; p + 8 <= end; p += 8) {
    h ^= Round(0, Load64(p));
    h = RotateLeft(h, 27) * kPrime1 + kPrime4;
  }
  if (p + 4 <= end) {
    h ^= uint64_t{Load32(p)} * kPrime1;
    h = RotateLeft(h, 23) * kPrime2 + kPrime3;
    p += 4;
  }
  for (; p < end; ++p) {
    h ^= uint64_t{static_cast<uint8_t>(*p)} * kPrime5;
    h = RotateLeft(h, 11) * kPrime1;
  }
  h ^= h >> 33;
  h *= kPrime2;
  h ^= h >> 29;
  h *= kPrime3;
  h ^= h >> 32;
  return h;
}

uint64_t Checksum(std::string_view bytes) {
  ChecksumState state;
  state.Update(bytes);
  return state.Digest();
}

void EntryCounter::Update(std::string_view piece) {
  for (const char c : piece) {
    if (ended) return;
    if (c == '\x1A') {
      ended = true;
      Finish();
      return;
    }
    // The LF of a CR LF was already counted with its CR. The flag lives in the state because the
    // two may arrive in different pieces.
    if (after_cr && c == '\n') {
      after_cr = false;
      continue;
    }
    after_cr = c == '\r';
    if (c == '\r' || c == '\n') {
      if (IsEntry(line)) ++entries;
      line.clear();
    } else if (line.size() < kKeptOfALine) {
      line += c;
    }
  }
}

// Counts a last line that has no line end. The line is cleared, so a second call, or one after a
// 1Ah has already finished the count, adds nothing.
uint32_t EntryCounter::Finish() {
  if (!line.empty() && IsEntry(line)) ++entries;
  line.clear();
  return entries;
}

Fingerprint FingerprintOf(std::string_view bytes) { return {bytes.size(), Checksum(bytes)}; }

std::string FingerprintText(const Fingerprint& fingerprint) {
  // The longest text is 20 digits, the colon, 16 hexadecimal digits and the closing zero, 38 in
  // all.
  char text[48];
  std::snprintf(text, sizeof text, "%llu:%016llx", static_cast<unsigned long long>(fingerprint.size),
                static_cast<unsigned long long>(fingerprint.checksum));
  return text;
}

std::optional<Fingerprint> ParseFingerprint(std::string_view text) {
  const size_t colon = text.find(':');
  // The checksum must have exactly 16 digits, as FingerprintText pads it with zeros; a text cut
  // short is refused here.
  if (colon == std::string_view::npos || colon == 0 || text.size() - colon - 1 != 16) return std::nullopt;
  Fingerprint fingerprint;
  const char* first = text.data();
  auto size = std::from_chars(first, first + colon, fingerprint.size);
  auto sum = std::from_chars(first + colon + 1, first + text.size(), fingerprint.checksum, 16);
  // Both numbers must use up their whole field: "22x8:" stops at the x and is refused, and so is a
  // size too large for 64 bits.
  if (size.ec != std::errc() || size.ptr != first + colon || sum.ec != std::errc() ||
      sum.ptr != first + text.size()) {
    return std::nullopt;
  }
  return fingerprint;
}

// Only kOk counts as found; any other code, an error included, reads as no listing.
bool ListingExists(std::string_view dos_path) {
  platform::dos::SearchRec found;
  return platform::dos::FindFirst(dos_path, platform::dos::kAttrArchive | platform::dos::kAttrReadOnly, found) ==
         platform::dos::kOk;
}

namespace {

// The host path of an existing listing; empty, with missing set, when the
// listing is not there.
std::string HostOfExistingListing(std::string_view dos_path, bool& missing, std::string& problem) {
  missing = false;
  problem.clear();
  std::string host = platform::dos::HostPath(dos_path);
  if (host.empty() || !ListingExists(dos_path)) {
    missing = true;
    return {};
  }
  return host;
}

}  // namespace

std::optional<Fingerprint> FingerprintOfListing(std::string_view dos_path, bool& missing, std::string& problem) {
  const std::string host = HostOfExistingListing(dos_path, missing, problem);
  if (host.empty()) return std::nullopt;
  ChecksumState state;
  if (!platform::host_files::ReadInPieces(host, [&](std::string_view piece) { state.Update(piece); }, problem)) {
    return std::nullopt;
  }
  // The size is the number of bytes that went through the checksum, so the two always describe the
  // same read.
  return Fingerprint{state.total, state.Digest()};
}

std::optional<std::string> ReadListingBytes(std::string_view dos_path, bool& missing, std::string& problem) {
  const std::string host = HostOfExistingListing(dos_path, missing, problem);
  if (host.empty()) return std::nullopt;
  return platform::host_files::ReadWhole(host, kLargestListing, problem);
}

ListingParts SplitListing(std::string_view bytes) {
  ListingParts parts;
  ForEachLine(bytes, [&](std::string_view line) {
    // An entry line opens a new entry, and the lines after it belong to that entry until the next
    // one. Blank or comment lines between two entries therefore go with the upper one, and a
    // listing without entry lines is all header.
    if (IsEntryLine(line)) parts.entries.push_back({ui::TrimBlanks(line.substr(0, 12)), {}});
    if (parts.entries.empty()) {
      parts.header.emplace_back(line);
    } else {
      parts.entries.back().lines.emplace_back(line);
    }
  });
  return parts;
}

uint32_t CountEntries(std::string_view bytes) {
  EntryCounter counter;
  counter.Update(bytes);
  return counter.Finish();
}

}  // namespace listing
