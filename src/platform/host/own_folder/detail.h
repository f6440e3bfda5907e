#pragma once
// What the own folder's services share: how a path is told, the fault
// hook, and the steps of a commit.
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/host/own_folder.h"

namespace platform::own_folder::detail {

// `host_path` as the sysop sees it from the board directory:
// ".rozodedu/generations/..." for anything inside a folder named .rozodedu.
std::string Told(const std::string& host_path);
// "WHAT: reason of errno".
std::string Problem(const std::string& host_path, int error);

// Counts one operation of the kind; the errno of a fault due now, else 0.
int TakeFault(FaultOp op);

// A private name for a temporary file in `dir` (it begins with a dot).
std::string TemporaryPath(const std::string& dir);

// Writes all of `bytes` to the descriptor, one fault-hooked write per
// chunk; a short write counts as a full disk. 0, or the errno.
int WriteAll(int fd, std::string_view bytes);

// Gives `from` the name `to` unless `to` exists (EEXIST then). 0 or errno.
int RenameNoReplace(const std::string& from, const std::string& to);

// Commits a folder's names to the disk; failures are not reported (the
// data is committed already, and nothing can be undone).
void CommitFolder(const std::string& dir);

}  // namespace platform::own_folder::detail
