#pragma once
// The Create/Append command: brings an area's listing up to date with its
// download directory.
#include <cstdint>

#include "listing/replace/listing_hold.h"

namespace builder {

// The shell's area picker and free-space guard, which sit above the builder.
struct AreaServices {
  uint16_t (*pick_file_area)();
  bool (*check_disk_space)();
};

void CreateAppendCommand(const AreaServices& services);

// The answers the walk runs with, from the menus or from a command line.
struct WalkChoices {
  bool append = false;           // append; false: create the listing afresh with its header
  bool use_file_date = false;    // the entries' dates: the file's own, else today's
  bool use_file_id_diz = false;  // take a .ZIP archive's FILE_ID.DIZ as its description
  bool ask_each_file = true;     // false: every file not yet listed is added unasked
  // What the caller found when it opened the listing for reading: a
  // create replaces only that listing (or, when it found none, makes one
  // only where there still is none).
  listing::ListingIdentity listing_read;
};

// WriteFailed: the walk stopped at a listing it could not write or create
// anew (the operator was told). Refused: the listing's generation could not
// be kept, so nothing was written (the operator was told).
enum class WalkEnd { Done, Escaped, WriteFailed, Refused };

// For the chosen area, with CurrentAreaPath normalised and the start
// directory current: writes a new listing's header when creating, walks
// the download directory adding each file not yet listed, and closes the
// listing. In a dry run (listing::DryRun) nothing is written: what would
// be added is only reported.
WalkEnd AddNewFiles(const WalkChoices& choices);

}  // namespace builder
