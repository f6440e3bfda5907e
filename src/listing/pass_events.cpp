#include "listing/pass_events.h"

#include <utility>

namespace listing {

namespace {
PassEventSink installed;
}  // namespace

void SetPassEventSink(PassEventSink sink) { installed = std::move(sink); }

bool PassEventsWanted() { return static_cast<bool>(installed); }

void ReportPassEvent(const PassEvent& event) {
  if (installed) installed(event);
}

}  // namespace listing
