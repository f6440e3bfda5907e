#include "listing/replace/scratch_claim.h"

#include "platform/dos/dos.h"

namespace listing {

namespace dos = platform::dos;

namespace {
constexpr uint8_t kReadDenyWrite = 0x20;
}  // namespace

bool IsScratchName(std::string_view name) { return name == kVerifyScratchName || name == kSortScratchName; }

bool ScratchInProgress(std::string_view path) {
  // A writer's create (compatibility, read/write) and a claim (deny write)
  // both shut out an open for writing with deny-none sharing.
  uint16_t handle = dos::kNoHandle;
  const uint16_t code = dos::OpenFile(path, dos::kReadWriteDenyNone, handle);
  if (code == dos::kOk) dos::CloseFile(handle);
  return code == dos::kSharingViolation || code == dos::kFileNotFound;
}

uint16_t ClaimScratch(std::string_view path, ScratchClaim& claim) {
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
