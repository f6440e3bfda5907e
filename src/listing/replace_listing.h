#pragma once
// The last step of a pass that rewrote a listing: the finished new copy
// takes the listing's name. A dry run stops short of it: the passes run
// and report as always, then the new copy goes and the listing keeps every
// byte and its time stamp. The builder writes nothing at all in a dry run.
#include <cstdint>
#include <string_view>

namespace listing {

void SetDryRun(bool on);
bool DryRun();

// ReplaceFile of the new copy over the listing; in a dry run the new copy
// is erased instead and the result is 0.
uint16_t ReplaceListing(std::string_view scratch_path, std::string_view listing_path);

}  // namespace listing
