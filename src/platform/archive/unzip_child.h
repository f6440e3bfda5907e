#pragma once
// Info-ZIP "unzip -p" as a child process (see child_process.h), for the
// members libarchive cannot decode.
#include <optional>
#include <string>
#include <string_view>

#include "platform/archive/extract_options.h"

namespace platform::detail {

// Runs unzip -p for the member as stored and gives its output, cut at the
// cap. kNoReader when unzip is not installed or the stored name cannot be
// said to it safely, kTimedOut when it ran out of time, kDamaged when it
// failed.
ExtractedMember RunUnzip(const std::string& archive_host_path, std::string_view stored_name,
                         const ExtractOptions& options);

}  // namespace platform::detail
