/*
 * Walks a listing from front to back and hands each line to the sink as it is read, so an error
 * midway leaves the earlier lines already delivered.
 */
#include "listing/listing_lines.h"

#include "listing/listing_format.h"
#include "listing/text_file/shared_access.h"
#include "listing/text_file/text_file.h"

namespace listing {

namespace {

// The listing is closed on every way out, a sink that throws included.
struct ClosedOnExit {
  TextFile& file;
  ~ClosedOnExit() {
    if (file.state != FileState::Closed) Close(file);
  }
};

}  // namespace

uint16_t ReadListingLines(std::string_view path, const ListingLineSink& sink) {
  TextFile file;
  BindShared(file, path);
  if (uint16_t code = OpenForReading(file)) return code;
  // Made only once the open has succeeded; a failed open returns above with nothing for it to
  // close.
  ClosedOnExit closing{file};
  std::string line;
  bool entry_above = false;
  for (;;) {
    bool at_end = false;
    if (uint16_t code = AtEnd(file, at_end)) return code;
    if (at_end) return 0;
    if (uint16_t code = ReadLine(file, line, kLongestLineGiven)) return code;
    if (IsEntryLine(line)) {
      // Never reset: after the first entry line, any line that is no entry, blank ones included,
      // is a Continuation.
      entry_above = true;
      sink(LineKind::Entry, line);
    } else {
      sink(entry_above ? LineKind::Continuation : LineKind::Header, line);
    }
  }
}

}  // namespace listing
