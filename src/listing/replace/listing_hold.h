#pragma once
// Changing a listing that other copies of the program and other programs
// may change at the same time, without losing what they did.
//
// A pass that rewrites a listing (verify, set dates, sort; Create over an
// existing listing) builds its result from what it read, so it may put
// that result in the listing's place only while the listing is still the
// file it read, unchanged. Appends change a listing in place, and any copy
// may append while a long pass reads. Hence two pieces:
//
//  * ListingIdentity: which file a pass read and in what state (device,
//    inode, size, modification and change time), recorded from the open
//    handle right after the pass opened the listing for reading. Any
//    append, create over, rename over or rewrite afterwards changes it.
//
//  * ListingHold: a short exclusive hold on the listing. Every append
//    takes it from its open to its close (the text-file layer does that),
//    and a rewriting pass takes it around its identity check and its
//    replace, so that nothing comes between the two. It is not a sharing
//    mode: board nodes and other passes go on opening and reading the
//    listing while it is held; it only makes other holders wait (up to
//    about 2 s, then 20h). Never keep one across a question to the
//    operator or a whole pass. Holds nest within a process, end with the
//    struct, and a copy that dies holds nothing.
//
// A rewriting pass:
//
//   ListingIdentity read;
//   OpenForReading(ListingIn());  RecordIdentity(ListingIn(), read);
//   ... read, write the new copy, commit and close it ...
//   code = ReplaceListing(scratch, listing, read);   // replace_listing.h
//   if (code == kListingChanged) ... tell the operator; nothing changed
//
// Work of one's own under the same hold and check (keeping the bytes read,
// truncating for a Create, re-reading entries by byte offset):
//
//   ListingHold hold;
//   code = HoldUnchanged(listing, read, hold);
//   if (code == 0 && hold.Held()) { ... the listing is the one read ... }
//   // the hold ends here, or with ReleaseListing(hold)
//
// Without a hold, StillAsRead tells whether a listing is still the one
// read, for a pass that opens it again (the check that counts is the one
// under the hold, just before the replace).
#include <cstdint>
#include <string_view>

#include "listing/text_file/text_file.h"
#include "platform/dos/dos.h"

namespace listing {

// Not a DOS code: the listing is not the one the pass read (it was
// appended to, rewritten, replaced, removed, or one appeared where the
// pass found none). The pass changes nothing.
constexpr uint16_t kListingChanged = 0xFC00;
// What the passes report (an Error event) when that happens.
constexpr std::string_view kListingChangedReport =
    "was changed by another copy or program while this pass ran; this pass changed nothing";

// How long a hold waits for another copy's.
constexpr uint32_t kHoldPatienceMs = kAppendPatienceMs;

struct ListingIdentity {
  bool present = false;  // false: the pass found no listing
  platform::dos::FileIdentity file;
};

// After `file` was opened for reading. 0, or the DOS code.
uint16_t RecordIdentity(const TextFile& file, ListingIdentity& identity);
// The pass found no listing (its open gave 2 or 3).
ListingIdentity NoListingRead();

struct ListingHold {
  platform::dos::FileHold file;
  bool Held() const { return file.generation != 0; }
  ListingHold() = default;
  ~ListingHold();
  ListingHold(const ListingHold&) = delete;
  ListingHold& operator=(const ListingHold&) = delete;
};

// Takes the hold on the listing at `path`, waiting up to kHoldPatienceMs
// for another copy's; 20h after that, 5 for a read-only listing, other
// DOS codes as they come. A missing listing cannot be held: 2 or 3.
uint16_t HoldListing(std::string_view path, ListingHold& hold);
// The same, creating the listing first (empty, exclusively) when there is
// none, so that an append can be tested and made under one hold.
uint16_t HoldListingCreatingIt(std::string_view path, ListingHold& hold);
// Takes the hold and checks the listing is still the one `read`:
//   0                 unchanged; held (when `read` found no listing and
//                     there still is none, nothing is held: create it
//                     with CreateNewForWriting, which fails if one came)
//   kListingChanged   not the listing read; nothing held
//   other             the hold could not be had (20h, 5, ...)
uint16_t HoldUnchanged(std::string_view path, const ListingIdentity& read, ListingHold& hold);
void ReleaseListing(ListingHold& hold);

// Without the hold: is the listing at `path` still the one `read`?
bool StillAsRead(std::string_view path, const ListingIdentity& read);

}  // namespace listing
