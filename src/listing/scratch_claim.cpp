/*
 * Guards a pass's new copy with a second handle that denies writing to others until it is
 * released.
 */
#include "listing/scratch_claim.h"

#include "platform/dos/dos.h"

namespace listing {

namespace dos = platform::dos;

namespace {
constexpr uint8_t kReadDenyWrite = 0x20;
}  // namespace

uint16_t ClaimScratch(std::string_view path, ScratchClaim& claim) {
  // Otherwise a handle from an earlier claim would be overwritten and never closed.
  ReleaseScratch(claim);
  const uint16_t code = dos::OpenFile(path, kReadDenyWrite, claim.handle);
  if (code == dos::kOk) return dos::kOk;
  claim.handle = dos::kNoHandle;
  return code == dos::kSharingViolation ? code : dos::kOk;
}

void ReleaseScratch(ScratchClaim& claim) {
  if (claim.handle != dos::kNoHandle) dos::CloseFile(claim.handle);
  claim.handle = dos::kNoHandle;
}

}  // namespace listing
