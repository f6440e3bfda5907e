#pragma once
// The formats libarchive reads, in this process: ZIP, 7Z, RAR 4 and 5,
// LZH, CAB, TAR and compressed TAR. Member data is read up to the cap and
// no further; nothing is ever written.
#include "platform/archive/archive_format.h"
#include "platform/archive/member_search.h"

namespace platform::detail {

// Reads the archive open on `fd` (a regular file, at its start) as
// `format` and fills the search. A ZIP member in a method libarchive cannot
// decode is left found, with `old_zip_method` set, for unzip to take.
// False when the archive cannot be opened as that format at all; then
// `unrecognized` says whether its contents are of another kind (rather
// than cut off or damaged).
bool SearchWithLibarchive(int fd, ArchiveFormat format, MemberSearch& search, size_t cap, bool& unrecognized);

}  // namespace platform::detail
