#pragma once
// PKUNZIP of the built-in command interpreter: extracts one member of a
// .ZIP archive into a directory. Archives are uploads from strangers, so
// the member is found by its base name only (its stored path never builds
// an output path), the output is the one fixed name in the target
// directory, written through a temporary file and renamed (never through a
// symbolic link), and cut at a size cap. Members in the old methods that
// libarchive cannot decode (shrink, implode, deflate64) go to Info-ZIP
// "unzip -p" in a child process: argument vector, clean environment,
// resource limits, a timeout.
#include <string>
#include <string_view>

#include "platform/archive/extract_options.h"

namespace platform {

// Extracts the member whose base name equals member_name without regard to
// case (a top-level one preferred over one in a folder) into
// target_host_dir/member_name; an existing host file whose name matches
// without regard to case is the one replaced. member_name must be a plain
// file name. Returns true when the output file was written. Encrypted,
// corrupt, truncated, empty and non-zip archives, a missing member, a
// symbolic link or read-only file in the output's place, and a failed
// fallback all give false and leave no file behind.
bool ExtractMember(const std::string& archive_host_path, std::string_view member_name,
                   const std::string& target_host_dir, const ExtractOptions& options = {});

// The fallback alone: runs "unzip -p -- ARCHIVE STORED_NAME" for the member
// as stored in the archive and writes its output as member_name in
// target_host_dir, under the same rules. Returns true when written.
bool ExtractMemberWithUnzip(const std::string& archive_host_path, std::string_view stored_name,
                            std::string_view member_name, const std::string& target_host_dir,
                            const ExtractOptions& options = {});

}  // namespace platform
