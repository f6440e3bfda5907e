#pragma once
// The file a rewriting pass replaces. Sysops link a listing to where a web
// page or another program reads it: a pass then writes its new copy beside
// the file the link names and puts it in that file's place, keeping the
// link; appends already write through it. The sharing locks and the
// identity check apply to that file too (DOS services follow links).
#include <cstdint>
#include <string>
#include <string_view>

namespace listing {

// Not DOS codes: the listing's name is a symbolic link that leads nowhere,
// or to a file DOS services cannot reach (on no mapped drive, or under a
// name that is no 8.3 name). The listing stays as it is.
constexpr uint16_t kDanglingLink = 0xFC11;
constexpr uint16_t kLinkOffTheDrives = 0xFC12;

// 0 and the DOS path of the file to replace: the listing itself when it
// is no link.
uint16_t ListingTarget(std::string_view listing_path, std::string& target_path);
// What the passes report for the two codes above.
std::string_view ListingTargetProblem(uint16_t code);

// Where a pass's new copy goes: beside the file it replaces. For a
// listing that is no link, `usual` (the pass's own scratch path).
std::string ScratchBeside(std::string_view listing_path, std::string_view target_path, std::string_view usual,
                          std::string_view scratch_name);

}  // namespace listing
