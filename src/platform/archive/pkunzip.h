#pragma once
// PKUNZIP of the built-in command interpreter: takes members out of an
// archive of any format read here (archive_format.h). Archives are uploads
// from strangers, so a member is found by its base name only (its stored
// path never builds an output path) and cut at a size cap. Members in the old methods that libarchive cannot decode
// (shrink, implode, deflate64) go to Info-ZIP "unzip -p" in a child
// process: argument vector, clean environment, resource limits, a timeout.
#include <string>
#include <string_view>
#include <vector>

#include "platform/archive/extract_options.h"

namespace platform {

// Reads the members whose base names equal `names` without regard to case
// (for each, a top-level one preferred over one in a folder) in one
// reading of the archive, in memory: nothing is written anywhere. One
// result per name, in order. Names must be plain file names.
std::vector<ExtractedMember> ReadMembers(const std::string& archive_host_path,
                                         const std::vector<std::string>& names, const ExtractOptions& options = {});

// The member written as target_host_dir/member_name; an existing host file
// whose name matches without regard to case is the one replaced, through a
// temporary file renamed over it (never through a symbolic link). Returns
// true when the output file was written. Encrypted, corrupt, truncated
// and empty archives, files of no archive kind read here, a missing
// member, a symbolic link or read-only file in the output's place, and a
// failed fallback all give false and leave no file behind.
bool ExtractMember(const std::string& archive_host_path, std::string_view member_name,
                   const std::string& target_host_dir, const ExtractOptions& options = {});

// The fallback alone: runs "unzip -p -- ARCHIVE STORED_NAME" for the member
// as stored in the archive and writes its output as member_name in
// target_host_dir, under the same rules. Returns true when written.
bool ExtractMemberWithUnzip(const std::string& archive_host_path, std::string_view stored_name,
                            std::string_view member_name, const std::string& target_host_dir,
                            const ExtractOptions& options = {});

}  // namespace platform
