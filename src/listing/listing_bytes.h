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
// "2258:f3a9c2e01b7d4c55", and back.
std::string FingerprintText(const Fingerprint& fingerprint);
std::optional<Fingerprint> ParseFingerprint(std::string_view text);

// The listing's bytes now, read on the host past the sharing layer (the
// caller has read the listing under its rules already). Nothing, with
// `missing` set, when there is no such file; nothing with the reason when
// it cannot be read.
std::optional<std::string> ReadListingBytes(std::string_view dos_path, bool& missing, std::string& problem);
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
