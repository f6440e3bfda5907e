#pragma once
// What one Create/Append pass does to its listing, for undo and for the
// record: the listing's generation is kept once, just before the pass first
// writes to it (before a Create empties it, or before the first entry is
// appended), and every change is told as it reaches the disk.
#include <cstdint>
#include <string>
#include <string_view>

namespace builder {

void BeginListingPass(const std::string& listing_path, bool append);

// Before a write to the listing. The first of the pass keeps the
// generation; false when it could not be kept: the operator has been told,
// nothing may be written, and the walk ends.
bool ReadyToWriteListing();
bool ListingWriteRefused();

// An entry went into the listing; `on_disk`: the listing is closed, so the
// change is there to be fingerprinted (a new listing stays open and is
// told when the pass closes it). Entries added one after another go on
// record together, at most once a second, since each record fingerprints
// the whole listing.
void EntryWritten(bool on_disk);
// Before the walk waits for the operator: what is on the disk goes on
// record now.
void RecordListingChanges();

// The pass has closed the listing (`written`: its last writes went out);
// what follows is outside a pass again.
void EndListingPass(bool written);

}  // namespace builder
