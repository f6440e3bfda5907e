#pragma once
// Listing generations: before a pass first changes a listing, the bytes it
// read are kept in `.rozodedu/generations/<listing>/`, one folder per
// listing keyed by the listing's DOS path (C+FILES+NEW+ZUVEDEV.BBS for
// C:\FILES\NEW\ZUVEDEV.BBS), never by area number, which shifts when
// KDFAREA.DAT is reordered.
//
// A generation is one file, 000007.gen: a few header lines (the listing,
// the time, the change it was kept before, the entry count, the size and
// checksum of the bytes), a blank line, then the listing's bytes as they
// were. It is written under a private name, committed to the disk and only
// then given its number, so a reader, a crash or a second copy of the
// program never sees part of one. The newest N are kept (the setting
// `generations`), and one identical to the newest kept is not kept twice.
// Beside them, `last-change` holds the fingerprint the listing had after
// the last change on record, which undo compares with the listing.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "listing/history/listing_bytes.h"

namespace listing {

// The listing's DOS path in one spelling: drive letter, backslashes,
// upper case, "." and ".." taken out.
std::string ListingKey(std::string_view listing_path);
// The name of its folder: C+FILES+NEW+ZUVEDEV.BBS.
std::string GenerationFolderName(std::string_view listing_path);

struct KeepResult {
  bool may_change = true;  // false: nothing may be written; `problem` says why
  uint32_t id = 0;         // the generation that holds the bytes, 0 for none
  std::string problem;
};

// Before the listing changes: keeps its bytes as they are now. Nothing is
// kept, and the change may go ahead, when generations are off, in a dry
// run, when there is no listing yet, or when `new_copy_path` (the finished
// copy that is to take the listing's name) holds the very same bytes.
KeepResult KeepGeneration(std::string_view listing_path, std::string_view before_what,
                          std::string_view new_copy_path = {});

struct GenerationInfo {
  uint32_t id = 0;
  std::string listing;      // as recorded (CP437)
  std::string time;         // ISO 8601
  std::string before_what;  // verify, sort, create, append, undo
  uint32_t entries = 0;
  Fingerprint fingerprint;
  bool readable = false;    // the header could be read
};

// The listing's generations, oldest first; none (problem empty) when it
// has none.
std::vector<GenerationInfo> ListGenerations(std::string_view listing_path, std::string& problem);

// A generation's bytes after checking them against its header: nothing,
// with the reason, when it is missing, damaged or cut short.
std::optional<std::string> ReadGeneration(std::string_view listing_path, uint32_t id, std::string& problem);

// The fingerprint after a change that went on record; the one of the last.
void RecordLastChange(std::string_view listing_path, const Fingerprint& after);
std::optional<Fingerprint> LastChangeOnRecord(std::string_view listing_path);

}  // namespace listing
