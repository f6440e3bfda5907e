#pragma once
// A member written out as a file, for PKUNZIP run without a caller that
// takes it in memory: the one fixed name in the target directory, through
// a temporary file renamed over it, never through a symbolic link.
#include <string>
#include <string_view>

namespace platform::detail {

// Would an existing output keep its place (no -o, and the name is taken)?
bool OutputKept(const std::string& target_host_dir, std::string_view name, bool overwrite);

// Puts data into dir/name in one step; an existing host name that matches
// without regard to case is the one replaced. A symbolic link, a directory
// or a read-only file in the name's place is left alone. A failure leaves
// no partial file.
bool WriteOutput(const std::string& target_host_dir, std::string_view name, const std::string& data,
                 bool overwrite);

}  // namespace platform::detail
