/*
 * Follows a listing's symbolic link to the file a pass must replace, and places the new copy in
 * that file's directory.
 */
#include "listing/replace/listing_target.h"

#include "platform/dos/dos.h"

namespace listing {

namespace dos = platform::dos;

uint16_t ListingTarget(std::string_view listing_path, std::string& target_path) {
  switch (dos::FollowLink(listing_path, target_path)) {
    case dos::LinkEnd::NotALink:
    case dos::LinkEnd::File:
      return 0;
    case dos::LinkEnd::Dangling:
      return kDanglingLink;
    case dos::LinkEnd::OffTheDrives:
      return kLinkOffTheDrives;
  }
  return 0;
}

std::string_view ListingTargetProblem(uint16_t code) {
  // Any code but kDanglingLink gets the second text, so call this only with a nonzero result of
  // ListingTarget.
  if (code == kDanglingLink) return "is a symbolic link that points nowhere; nothing was created or changed";
  return "is a symbolic link to a file on no mapped drive (or not under 8.3 names): no new copy can be "
         "written beside it; the listing was not changed";
}

std::string ScratchBeside(std::string_view listing_path, std::string_view target_path, std::string_view usual,
                          std::string_view scratch_name) {
  if (target_path == listing_path) return std::string(usual);
  const size_t slash = target_path.find_last_of('\\');
  // The backslash is kept: C:\WEB\LIST.TXT with NEW.TMP gives C:\WEB\NEW.TMP. Without one, npos +
  // 1 wraps to 0 and the bare scratch name is returned.
  return std::string(target_path.substr(0, slash + 1)) + std::string(scratch_name);
}

}  // namespace listing
