#pragma once
// A change that cannot be undone does not happen: when a listing's
// generation cannot be kept, the pass leaves the listing as it is and the
// operator is told why, in a red box of the program's kind (on the command
// line the failure becomes the area's ERROR line).
#include <string_view>

namespace listing {

// Closes the pass's own box first, if one is open.
void TellNotKept(std::string_view listing_path, std::string_view problem);

}  // namespace listing
