/*
 * Tells whether a listing is still the file a pass read, and takes the hold under which that
 * answer can be acted on. A pass records an identity from its open handle; HoldUnchanged later
 * compares it with that of the held file. Absence is a state too: missing then and missing now
 * counts as unchanged.
 */
#include "listing/replace/listing_hold.h"

#include <chrono>

namespace listing {

namespace dos = platform::dos;

namespace {

bool Missing(uint16_t code) { return code == dos::kFileNotFound || code == dos::kPathNotFound; }

}  // namespace

uint16_t RecordIdentity(const TextFile& file, ListingIdentity& identity) {
  identity = ListingIdentity{};
  const uint16_t code = IdentifyOpenFile(file, identity.file);
  // A failed identification leaves this false, so a listing found later counts as changed.
  identity.present = code == 0;
  return code;
}

ListingIdentity NoListingRead() { return ListingIdentity{}; }

ListingHold::~ListingHold() { ReleaseListing(*this); }

uint16_t HoldListing(std::string_view path, ListingHold& hold) {
  return dos::HoldFile(path, kHoldPatienceMs, hold.file);
}

uint16_t HoldListingCreatingIt(std::string_view path, ListingHold& hold) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kHoldPatienceMs);
  // Another round is needed because the file may be created by someone else first, or vanish again
  // before the hold is taken. The deadline is tested only after such a round.
  for (;;) {
    uint16_t code = HoldListing(path, hold);
    if (!Missing(code)) return code;
    // Whoever makes it, it is then held like any other.
    uint16_t handle = dos::kNoHandle;
    code = dos::CreateNewFile(path, 0, handle);
    if (code == dos::kOk) dos::CloseFile(handle);
    if (code != dos::kOk && code != dos::kFileExists) return code;
    if (std::chrono::steady_clock::now() >= deadline) return dos::kSharingViolation;
  }
}

uint16_t HoldUnchanged(std::string_view path, const ListingIdentity& read, ListingHold& hold) {
  ReleaseListing(hold);
  const uint16_t code = HoldListing(path, hold);
  if (Missing(code)) return read.present ? kListingChanged : 0;
  if (code != 0) return code;
  dos::FileIdentity now;
  // An identity that cannot be taken counts as a change, and the hold just taken is dropped so
  // that a refusal keeps nobody waiting.
  if (!read.present || dos::IdentifyHeldFile(hold.file, now) != dos::kOk || now != read.file) {
    ReleaseListing(hold);
    return kListingChanged;
  }
  return 0;
}

void ReleaseListing(ListingHold& hold) { dos::ReleaseHold(hold.file); }

bool StillAsRead(std::string_view path, const ListingIdentity& read) {
  dos::FileIdentity now;
  const uint16_t code = dos::IdentifyFile(path, now);
  if (Missing(code)) return !read.present;
  return code == dos::kOk && read.present && now == read.file;
}

}  // namespace listing
