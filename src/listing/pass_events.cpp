/*
 * Delivers each event synchronously, first to the one process-wide sink if installed, then to the
 * journal; the two helpers fill in an event and take the same path.
 */
#include "listing/pass_events.h"

#include <utility>

#include "listing/history/journal.h"

namespace listing {

namespace {
PassEventSink installed;
}  // namespace

void SetPassEventSink(PassEventSink sink) { installed = std::move(sink); }

bool PassEventsWanted() { return static_cast<bool>(installed); }

void ReportPassEvent(const PassEvent& event) {
  if (installed) installed(event);
  HearInJournal(event);
}

void ReportPassError(std::string_view file, std::string_view what, uint16_t code) {
  PassEvent event;
  event.kind = PassEventKind::Error;
  // The event only views the caller's text, so a receiver that keeps it past the call must copy
  // it.
  event.name = file;
  event.detail = what;
  event.code = code;
  ReportPassEvent(event);
}

void ReportListingEvent(PassEventKind kind, std::string_view listing_path) {
  PassEvent event;
  event.kind = kind;
  event.name = listing_path;
  ReportPassEvent(event);
}

}  // namespace listing
