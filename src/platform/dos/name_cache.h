#pragma once
// Finding the host name a DOS name stands for in one host directory,
// without regard to case, at about one lookup per name whatever the
// directory's size.
#include <sys/stat.h>

#include <functional>
#include <string>
#include <string_view>

namespace platform::dos::detail {

enum class Lookup { Found, Missing, DirectoryGone };

// Tries the name as written, upper-cased and lower-cased (one lstat each,
// the spelling that last hit in this directory first), then the cached map
// of the directory's mixed-case names, read again when the directory has
// changed. On Found, `host_name` and `info` (lstat) are set.
Lookup FindHostName(const std::string& host_dir, std::string_view dos_name,
                    std::string& host_name, struct stat& info);

// Calls `each` with every host name in the directory, "." and ".." left
// out; counts one scan. False when the directory cannot be read.
bool ReadDirectory(const std::string& host_dir, const std::function<void(std::string_view)>& each);

void ForgetNameMaps();

// Our own change of names in one directory (a create, delete or rename),
// begun before the change and ended after it. When the directory's map
// was current and complete just before, it takes the change in place and
// the directory's new stamp: a pass that creates or deletes in a large
// directory never reads it again per file. A change by another process at
// the same instant (between the two looks at the directory) is seen at the
// directory's next change; any other change by others shows in its stamp.
struct OwnChange {
  std::string dir;
  bool map_current = false;
};
OwnChange BeginOwnChange(const std::string& host_dir);
void EndOwnChange(const OwnChange& change, bool done, std::string_view removed, std::string_view added);

// dir + "/" + name, without doubling the root's slash.
std::string JoinHost(std::string_view dir, std::string_view name);

}  // namespace platform::dos::detail
