/*
 * Tests file names against wildcard masks, either given directly or installed for the run by
 * pointer, which FileChosen reads on each call.
 */
#include "listing/file_masks.h"

#include <algorithm>

#include "platform/dos/dos.h"

namespace listing {

namespace {

const FileMasks* installed = nullptr;

bool AnyMatches(const std::vector<std::string>& masks, std::string_view name) {
  return std::any_of(masks.begin(), masks.end(), [name](const std::string& mask) {
    return platform::dos::MatchesWildcard(mask, name);
  });
}

}  // namespace

bool MasksAdmit(const FileMasks& masks, std::string_view name) {
  // any_of over an empty list is false, so without the empty test no name would be admitted.
  if (!masks.only.empty() && !AnyMatches(masks.only, name)) return false;
  return !AnyMatches(masks.exclude, name);
}

void SetFileMasks(const FileMasks* masks) { installed = masks; }

bool FileChosen(std::string_view name) { return installed == nullptr || MasksAdmit(*installed, name); }

}  // namespace listing
