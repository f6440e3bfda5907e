/*
 * Moves a pass's new copy over the listing after keeping the old one as a generation, and reports
 * the change only when the move succeeded.
 */
#include "listing/kept_replace.h"

#include "listing/pass_events.h"
#include "listing/replace_listing.h"
#include "platform/dos/dos.h"

namespace listing {

uint16_t ReplaceKeeping(std::string_view scratch_path, std::string_view listing_path, const ListingIdentity& read,
                        std::string_view before_what, KeepResult& kept) {
  // Cleared first, so an early return does not leave the result of an earlier call.
  kept = KeepResult{};
  if (DryRun()) return ReplaceListing(scratch_path, listing_path, read);
  // Declared at function level so that it outlives the keeping, the move and the event.
  ListingHold hold;
  if (const uint16_t code = HoldUnchanged(listing_path, read, hold); code != 0) return code;
  kept = KeepGeneration(listing_path, before_what, scratch_path);
  if (!kept.may_change) return kNotKept;
  const uint16_t code = platform::dos::ReplaceFile(scratch_path, listing_path);
  if (code == platform::dos::kOk) ReportListingEvent(PassEventKind::ListingChanged, listing_path);
  return code;
}

}  // namespace listing
