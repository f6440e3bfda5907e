#include "listing/replace/replace_listing.h"

#include <string>

#include "listing/replace/listing_target.h"
#include "platform/dos/dos.h"

namespace listing {

namespace {
bool dry_run = false;
}  // namespace

void SetDryRun(bool on) { dry_run = on; }

bool DryRun() { return dry_run; }

uint16_t ReplaceListing(std::string_view scratch_path, std::string_view listing_path,
                        const ListingIdentity& read) {
  if (dry_run) {
    // A scratch copy that cannot be erased is no harm to the listing.
    platform::dos::DeleteFile(scratch_path);
    return platform::dos::kOk;
  }
  // No append and no other replace can come between the check and the
  // move: both need the hold.
  // A listing that is a symbolic link keeps it: the file it names is
  // replaced. A link turned elsewhere or nowhere since is another listing.
  std::string target;
  if (ListingTarget(listing_path, target) != 0) return kListingChanged;
  ListingHold hold;
  if (const uint16_t code = HoldUnchanged(target, read, hold); code != 0) return code;
  return platform::dos::ReplaceFile(scratch_path, target);
}

}  // namespace listing
