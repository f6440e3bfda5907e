#include "builder/listing_keeper.h"

#include <chrono>
#include <utility>

#include "listing/history/generations.h"
#include "listing/history/keep_refusal.h"
#include "listing/history/listing_bytes.h"
#include "listing/pass_events.h"

namespace builder {

namespace {

struct Keeping {
  std::string listing_path;
  bool append = false;
  bool kept = false;
  bool refused = false;
  bool created = false;  // this pass wrote a new listing
  uint32_t entries = 0;
  bool unrecorded = false;  // entries on the disk that are not on record yet
  std::chrono::steady_clock::time_point recorded;
};

// Entries added without a question go on record together at most this
// often: each record fingerprints the whole listing.
constexpr auto kRecordEvery = std::chrono::seconds(1);

Keeping keeping;

}  // namespace

void BeginListingPass(const std::string& listing_path, bool append) {
  keeping = Keeping{};
  keeping.listing_path = listing_path;
  keeping.append = append;
  keeping.recorded = std::chrono::steady_clock::now();
  listing::ReportListingEvent(listing::PassEventKind::PassBegun, listing_path);
}

bool ReadyToWriteListing() {
  if (keeping.refused) return false;
  // Outside a pass (a description step on its own) there is nothing to keep.
  if (keeping.kept || keeping.listing_path.empty()) return true;
  const bool existed = !keeping.append && listing::ListingExists(keeping.listing_path);
  const listing::KeepResult kept = listing::KeepGeneration(keeping.listing_path, keeping.append ? "append" : "create");
  if (!kept.may_change) {
    keeping.refused = true;
    listing::TellNotKept(keeping.listing_path, kept.problem);
    return false;
  }
  keeping.kept = true;
  if (!keeping.append) {
    keeping.created = true;
    listing::PassEvent event;
    event.kind = listing::PassEventKind::ListingCreated;
    event.name = keeping.listing_path;
    event.changed = existed;
    listing::ReportPassEvent(event);
  }
  return true;
}

bool ListingWriteRefused() { return keeping.refused; }

void EntryWritten(bool on_disk) {
  if (keeping.listing_path.empty()) return;
  ++keeping.entries;
  if (!on_disk) return;
  keeping.unrecorded = true;
  if (std::chrono::steady_clock::now() - keeping.recorded >= kRecordEvery) RecordListingChanges();
}

void RecordListingChanges() {
  if (!keeping.unrecorded) return;
  keeping.unrecorded = false;
  keeping.recorded = std::chrono::steady_clock::now();
  listing::ReportListingEvent(listing::PassEventKind::ListingChanged, keeping.listing_path);
}

void EndListingPass(bool written) {
  const Keeping pass = std::exchange(keeping, Keeping{});
  if (pass.listing_path.empty()) return;
  if (!written) {
    // The entries that did reach the disk still go on record.
    if (pass.unrecorded) listing::ReportListingEvent(listing::PassEventKind::ListingChanged, pass.listing_path);
    return;
  }
  if (!pass.created && pass.entries == 0) return;
  if (pass.append) {
    listing::PassEvent event;
    event.kind = listing::PassEventKind::ListingAppended;
    event.name = pass.listing_path;
    event.count = pass.entries;
    listing::ReportPassEvent(event);
  }
  listing::ReportListingEvent(listing::PassEventKind::ListingChanged, pass.listing_path);
}

}  // namespace builder
