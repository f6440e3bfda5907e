#pragma once
// A listing as the bytes on the disk: what a generation keeps and what the
// journal fingerprints. The line rules are the line layer's (CR, CR LF or
// a lone LF end a line; 1Ah ends the text).
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace listing {

// The size and a 64-bit checksum (XXH64) of a listing's bytes: enough to
// tell that a board node or an editor changed it, or that a kept copy was
// damaged or cut short.
struct Fingerprint {
  uint64_t size = 0;
  uint64_t checksum = 0;
  bool operator==(const Fingerprint&) const = default;
};

uint64_t Checksum(std::string_view bytes);
Fingerprint FingerprintOf(std::string_view bytes);

// The same over bytes that come in pieces.
struct ChecksumState {
  uint64_t lanes[4];
  char pending[32];
  size_t pending_size = 0;
  uint64_t total = 0;
  ChecksumState();
  void Update(std::string_view piece);
  uint64_t Digest() const;
};

// Entry lines counted over bytes that come in pieces, by the line rules.
struct EntryCounter {
  std::string line;  // the start of the line being read
  bool after_cr = false;
  bool ended = false;  // past a 1Ah
  uint32_t entries = 0;
  void Update(std::string_view piece);
  uint32_t Finish();
};
// "2258:f3a9c2e01b7d4c55", and back.
std::string FingerprintText(const Fingerprint& fingerprint);
std::optional<Fingerprint> ParseFingerprint(std::string_view text);

// The listing's bytes now, read on the host past the sharing layer (the
// caller has read the listing under its rules already). Nothing, with
// `missing` set, when there is no such file; nothing with the reason when
// it cannot be read.
std::optional<std::string> ReadListingBytes(std::string_view dos_path, bool& missing, std::string& problem);
// The fingerprint of the listing now, read in pieces; the same `missing`
// and `problem`.
std::optional<Fingerprint> FingerprintOfListing(std::string_view dos_path, bool& missing, std::string& problem);
bool ListingExists(std::string_view dos_path);

// One entry of a listing's bytes: its name (columns 1-12, trimmed) and its
// lines, the entry line first.
struct ListedEntry {
  std::string name;
  std::vector<std::string> lines;
};
struct ListingParts {
  std::vector<std::string> header;  // the lines before the first entry line
  std::vector<ListedEntry> entries;
};
ListingParts SplitListing(std::string_view bytes);
uint32_t CountEntries(std::string_view bytes);

}  // namespace listing
