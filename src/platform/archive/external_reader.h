#pragma once
// The formats no library here reads (ARJ, ARC, PAK, ZOO) through unar of
// Debian's unar package, the one reader there for all four (ZOO has no
// other). "lsar -ja" lists the members; "unar -o - -i" then writes the one
// member chosen to its standard output, so the reader itself never writes
// a file: it runs in a private temporary directory, removed afterwards,
// with a file-size limit of 0, output cut at the cap, a time limit that
// kills its whole process group (see child_process.h).
#include <string>

#include "platform/archive/extract_options.h"
#include "platform/archive/member_search.h"

namespace platform::detail {

// Fills the search from the archive. Every slot gets kNoReader when unar
// or lsar is not installed, kWriteFailed when no private directory can be
// made (a full disk).
void SearchWithUnar(const std::string& archive_host_path, MemberSearch& search, const ExtractOptions& options);

}  // namespace platform::detail
