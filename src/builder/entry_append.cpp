/*
 * Adds an entry to the end of the current area's listing, and can tell beforehand what such an
 * append would mend or drop. AppendEntry takes the hold, refreshes the index and looks the name
 * up, asks ReadyToWriteListing, and then opens, writes and closes. That order matters: each step
 * relies on the ones before it. The index is shared state set through SetAppendIndex, and without
 * one the hold and the second lookup are skipped.
 */
#include "builder/entry_append.h"

#include <string>

#include "builder/already_listed.h"
#include "builder/listing_keeper.h"
#include "listing/replace/listing_hold.h"
#include "listing/pass_events.h"
#include "listing/text_file/shared_access.h"
#include "listing/text_file/text_file.h"
#include "platform/halt.h"
#include "ui/program_state.h"

namespace builder {

namespace {

ListedNames* append_index = nullptr;

[[noreturn]] void CannotAppend(const std::string& path, uint16_t code) {
  listing::ReportPassError(path, "cannot be opened for appending", code);
  platform::RunError(code);
}

void Tell(listing::PassEventKind kind, const std::string& path, uint32_t count) {
  listing::PassEvent event;
  event.kind = kind;
  event.name = path;
  event.count = count;
  listing::ReportPassEvent(event);
}

void TellAppendPoint(const listing::AppendPoint& point, const std::string& path) {
  if (point.line_end_added) Tell(listing::PassEventKind::LineEndsRewritten, path, 1);
  if (point.end_mark) Tell(listing::PassEventKind::TailDropped, path, point.after_mark);
}

std::string ListingPath() {
  const ui::ProgramState& state = ui::State();
  return state.CurrentAreaPath + state.ListingName;
}

}  // namespace

void ForeseeAppend() {
  listing::TextFile file;
  listing::BindShared(file, ListingPath());
  listing::AppendPoint point;
  // Only looks for the append point and writes nothing. When it cannot be found, nothing is told.
  if (listing::FindAppendPoint(file, point) == 0) TellAppendPoint(point, ListingPath());
}

void SetAppendIndex(ListedNames* index) { append_index = index; }

EntryAppend AppendEntry(std::string_view name, const std::vector<std::string>& lines, uint16_t& error) {
  error = 0;
  const std::string path = ListingPath();
  listing::ListingHold hold;
  if (append_index != nullptr && !lines.empty()) {
    if (const uint16_t code = listing::HoldListingCreatingIt(path, hold); code != 0) CannotAppend(path, code);
    // The refresh must come after the hold is taken and before the lookup; otherwise an entry
    // appended by another copy in between would be missed.
    append_index->Refresh();
    // Leaving here, before ReadyToWriteListing, means that a file passed by does not cause a
    // generation to be kept.
    if (append_index->Contains(name)) return EntryAppend::ListedMeanwhile;
  }
  // The pass's first append keeps what the listing holds, under this hold.
  if (!lines.empty() && !ReadyToWriteListing()) return EntryAppend::Refused;
  listing::TextFile& out = listing::ListingIn();
  if (const uint16_t code = listing::OpenForAppending(out); code != 0) CannotAppend(path, code);
  if (!lines.empty()) TellAppendPoint(out.appended, path);
  // The entry goes to the file at once: another copy appending meanwhile
  // then finds the end behind it, not under an entry still in our buffer.
  error = lines.empty() ? 0 : listing::WriteLines(out, lines);
  // The listing is closed even after a failed write. The write's error wins; a close error counts
  // only when the write went well.
  const uint16_t closed = listing::Close(out);
  if (error == 0) error = closed;
  if (error != 0) return EntryAppend::WriteFailed;
  // The hold is taken only where append_index is set, so Held() also vouches for the pointer.
  if (hold.Held()) append_index->TakeOwnAppend(lines);
  return EntryAppend::Written;
}

}  // namespace builder
