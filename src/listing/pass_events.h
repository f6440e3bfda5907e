#pragma once
// What the passes tell an onlooker while they run: entries purged or kept,
// columns rewritten, a listing sorted, files added or skipped, failures.
// A run without a screen reports them; the menus install no sink, and then
// an event costs one test.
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
  EntriesSorted,     // count; changed: whether any entry moved
  FileChecked,       // name: a file of the download directory was looked at
  FileAdded,         // name
  FileSkipped,       // name; detail: why it was left out
  Error,             // name: the file; detail: what failed; code: its DOS code
  LeftOutByMasks,    // name: a file or entry the command line's masks leave out
  // What a rewrite or an append changes in a listing's bytes beyond its
  // entries; name: the listing.
  LineEndsRewritten,  // count: lines read with another end than CR LF, written with CR LF
  BlankLinesDropped,  // count: blank lines under entries the sort leaves out
  TailDropped,        // count: bytes after the 1Ah that ended the listing, gone with it
  ListingRewritten,   // changed: whether the new copy differs from the listing in any byte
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

}  // namespace listing
