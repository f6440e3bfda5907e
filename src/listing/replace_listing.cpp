#include "listing/replace_listing.h"

#include "platform/dos/dos.h"

namespace listing {

namespace {
bool dry_run = false;
}  // namespace

void SetDryRun(bool on) { dry_run = on; }

bool DryRun() { return dry_run; }

uint16_t ReplaceListing(std::string_view scratch_path, std::string_view listing_path) {
  if (!dry_run) return platform::dos::ReplaceFile(scratch_path, listing_path);
  // A scratch copy that cannot be erased is no harm to the listing.
  platform::dos::DeleteFile(scratch_path);
  return platform::dos::kOk;
}

}  // namespace listing
