#pragma once
// The replace of a rewriting pass with the listing's generation kept
// first, under the same hold and identity check (listing_hold.h): the
// bytes kept are the bytes the pass read, and nothing comes between
// keeping them and the move.
#include <cstdint>
#include <string>
#include <string_view>

#include "listing/history/generations.h"
#include "listing/replace/listing_hold.h"

namespace listing {

// Not a DOS code: the generation could not be kept, so the listing was
// not changed (the new copy stays for the caller to erase).
constexpr uint16_t kNotKept = 0xFC01;

// ReplaceListing (replace_listing.h), keeping the listing's generation
// between the identity check and the move; kNotKept when that fails, the
// reason in `kept`. After the move, still under the hold, the journal
// hears that the listing changed. `before_what` names the pass ("sort").
uint16_t ReplaceKeeping(std::string_view scratch_path, std::string_view listing_path, const ListingIdentity& read,
                        std::string_view before_what, KeepResult& kept);

}  // namespace listing
