#pragma once
// The pass that checks a listing against the area's directory: purges
// entries of missing files, rewrites sizes or dates.
namespace listing {

void CheckListing(bool fix_sizes, bool fix_dates);

}  // namespace listing
