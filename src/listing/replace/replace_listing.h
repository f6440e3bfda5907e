#pragma once
// The last step of a pass that rewrote a listing: the finished new copy
// takes the listing's name, if the listing is still the one the pass read
// (listing_hold.h). A dry run stops short of it: the passes run and report
// as always, then the new copy goes and the listing keeps every byte and
// its time stamp. The builder writes nothing at all in a dry run.
#include <cstdint>
#include <string_view>

#include "listing/replace/listing_hold.h"

namespace listing {

void SetDryRun(bool on);
bool DryRun();

// Under the listing's hold: checks that it is still the one `read`, then
// ReplaceFile of the new copy over it (over the file it names, when the
// listing is a symbolic link: listing_target.h). kListingChanged when it is not
// (the new copy stays for the caller to erase), 20h when the hold cannot
// be had, else ReplaceFile's code. In a dry run the new copy is erased
// instead and the result is 0.
uint16_t ReplaceListing(std::string_view scratch_path, std::string_view listing_path,
                        const ListingIdentity& read);

}  // namespace listing
