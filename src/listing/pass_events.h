#pragma once
// What the passes tell an onlooker while they run: entries purged or kept,
// columns rewritten, a listing sorted, files added or skipped, failures,
// and when a listing's bytes changed. A run without a screen reports them
// through its sink; the menus install none. The journal (journal.h) hears
// every event, sink or not.
#include <cstdint>
#include <functional>
#include <string_view>

namespace listing {

enum class PassEventKind {
  EntryChecked,      // name: an entry's file was looked up
  EntryPurged,       // name
  EntryKeptMissing,  // name: its file is gone, the entry stays
  SizeChanged,       // name; before, after: the size texts
  DateChanged,       // name; before, after: the mm-dd-yy texts
  EntriesSorted,     // count; changed: whether any entry moved; detail: "by name ascending"
  FileChecked,       // name: a file of the download directory was looked at
  FileAdded,         // name; detail: how it was described ("typed", "FILE_ID.DIZ")
  FileSkipped,       // name; detail: why it was left out
  Error,             // name: the file; detail: what failed; code: its DOS code
  LeftOutByMasks,    // name: a file or entry the command line's masks leave out
  // What a rewrite or an append changes in a listing's bytes beyond its
  // entries; name: the listing.
  LineEndsRewritten,  // count: lines read with another end than CR LF, written with CR LF
  BlankLinesDropped,  // count: blank lines under entries the sort leaves out
  TailDropped,        // count: bytes after the 1Ah that ended the listing, gone with it
  ListingRewritten,   // changed: whether the new copy differs from the listing in any byte
  // For the record. What a pass tells before its listing changes takes
  // effect with the change: a pass that fails has changed nothing.
  PassBegun,         // name: the listing; a pass starts on it
  ListingChanged,    // name: the listing; its bytes have just changed
  ListingCreated,    // name: the listing; changed: an old one was overwritten
  ListingAppended,   // name: the listing; count: the entries a pass appended
  UploadErased,      // name: the file; detail: its name in the trash, if it went there
  UndoDone,          // name: the listing; count: the generation put back
  // What an undo puts back (or, in a dry run, would).
  EntryRestored,     // name: an entry the generation has and the listing lacks
  EntryRemoved,      // name: an entry the listing has and the generation lacks
  EntryReverted,     // name: an entry that comes back as the generation has it
};

struct PassEvent {
  PassEventKind kind = PassEventKind::Error;
  std::string_view name;
  std::string_view before;
  std::string_view after;
  std::string_view detail;
  uint32_t count = 0;
  bool changed = false;
  uint16_t code = 0;
};

using PassEventSink = std::function<void(const PassEvent&)>;

// Empty: events go nowhere.
void SetPassEventSink(PassEventSink sink);
bool PassEventsWanted();
void ReportPassEvent(const PassEvent& event);
// An Error event: the file, what failed and its DOS code.
void ReportPassError(std::string_view file, std::string_view what, uint16_t code);
// An event that names only the listing (PassBegun, ListingChanged).
void ReportListingEvent(PassEventKind kind, std::string_view listing_path);

}  // namespace listing
