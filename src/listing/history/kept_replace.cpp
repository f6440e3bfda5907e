#include "listing/history/kept_replace.h"

#include <string>

#include "listing/replace/listing_target.h"
#include "listing/pass_events.h"
#include "listing/replace/replace_listing.h"
#include "platform/dos/dos.h"

namespace listing {

uint16_t ReplaceKeeping(std::string_view scratch_path, std::string_view listing_path, const ListingIdentity& read,
                        std::string_view before_what, KeepResult& kept) {
  kept = KeepResult{};
  if (DryRun()) return ReplaceListing(scratch_path, listing_path, read);
  // A listing that is a symbolic link keeps it: the file it names is held,
  // checked and replaced; the generation goes under the listing's own name.
  // A link turned elsewhere or nowhere since is another listing.
  std::string target;
  if (ListingTarget(listing_path, target) != 0) return kListingChanged;
  ListingHold hold;
  if (const uint16_t code = HoldUnchanged(target, read, hold); code != 0) return code;
  kept = KeepGeneration(listing_path, before_what, scratch_path);
  if (!kept.may_change) return kNotKept;
  const uint16_t code = platform::dos::ReplaceFile(scratch_path, target);
  if (code == platform::dos::kOk) ReportListingEvent(PassEventKind::ListingChanged, listing_path);
  return code;
}

}  // namespace listing
