/*
 * Deletes, renames and replaces host files named by DOS paths, and answers in DOS error codes.
 * Each entry point first returns a fault if TakeFault has one, then resolves its paths and makes
 * its checks before it changes anything. The host call runs inside a MarkGoing/EndGoing pair and,
 * within that, a BeginOwnChange/EndOwnChange pair that learns whether it succeeded. Its errno is
 * saved straight after it, because the closing calls may overwrite the value.
 */
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "platform/dos/dos.h"
#include "platform/dos/error_codes.h"
#include "platform/dos/faults.h"
#include "platform/dos/handle_table.h"
#include "platform/dos/name_cache.h"
#include "platform/dos/paths.h"
#include "platform/dos/sharing.h"

namespace platform::dos {
namespace {

// The file a delete, rename or replace starts from: it must be there.
uint16_t ExistingSource(std::string_view path, detail::Resolved& source) {
  if (uint16_t error = detail::Resolve(path, source); error != kOk) return error;
  // A symbolic link counts as missing, so none of the three operations starts from one.
  if (!source.exists || S_ISLNK(source.info.st_mode)) return kFileNotFound;
  if (source.is_root) return kAccessDenied;
  return kOk;
}

// A rename that never replaces: the kernel's where the file system has it,
// else a hard link and unlink for files (both fail rather than overwrite).
int RenameNoReplace(const std::string& from, const std::string& to, bool is_directory) {
  if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  // Only these two errors mean that the flag or the call is not supported; any other, such as
  // EEXIST, is the final answer.
  if (errno != EINVAL && errno != ENOSYS) return -1;
  if (!is_directory) {
    if (link(from.c_str(), to.c_str()) != 0) return -1;
    // Both names exist at this point. If the old one cannot be removed, the new one is taken back,
    // and the first errno is restored because the second unlink may change it.
    if (unlink(from.c_str()) != 0) {
      const int error = errno;
      unlink(to.c_str());
      errno = error;
      return -1;
    }
    return 0;
  }
  // Directories cannot be hard-linked, and a plain rename would replace an empty one, so the new
  // name is looked up first.
  struct stat info{};
  if (lstat(to.c_str(), &info) == 0) {
    errno = EEXIST;
    return -1;
  }
  return rename(from.c_str(), to.c_str());
}

// Syncing a file does not cover its name; that takes an fsync of the directory holding it.
void CommitDirectory(const std::string& host_dir) {
  const int fd = open(host_dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  fsync(fd);
  close(fd);
}

}  // namespace

uint16_t DeleteFile(std::string_view path) {
  if (uint16_t fault = detail::TakeFault(FaultOp::Erase); fault != kOk) return fault;
  detail::Resolved target;
  if (uint16_t error = ExistingSource(path, target); error != kOk) return error;
  // The host's unlink asks for write permission on the directory, not on the file, so a read-only
  // file has to be refused here.
  if (!S_ISREG(target.info.st_mode) || detail::IsReadOnly(target.info)) return kAccessDenied;
  detail::RemovalMark mark;
  if (uint16_t error = detail::MarkGoing(target.host, target.info, mark); error != kOk) return error;
  const detail::OwnChange change = detail::BeginOwnChange(target.dir);
  const int result = unlink(target.host.c_str());
  const int error = errno;
  detail::EndOwnChange(change, result == 0, target.name, {});
  detail::EndGoing(mark);
  return result == 0 ? kOk : detail::FromErrno(error, kFileNotFound);
}

uint16_t RenameFile(std::string_view old_path, std::string_view new_path) {
  if (uint16_t fault = detail::TakeFault(FaultOp::Rename); fault != kOk) return fault;
  detail::Resolved source;
  if (uint16_t error = ExistingSource(old_path, source); error != kOk) return error;
  detail::Resolved target;
  if (uint16_t error = detail::Resolve(new_path, target); error != kOk) return error;
  if (target.drive != source.drive) return kNotSameDevice;
  if (target.exists || target.is_root) return kAccessDenied;
  const bool is_directory = S_ISDIR(source.info.st_mode);
  detail::RemovalMark mark;
  // A directory gets no mark; EndGoing below is then handed the default one.
  if (!is_directory) {
    if (uint16_t error = detail::MarkGoing(source.host, source.info, mark); error != kOk) return error;
  }
  const detail::OwnChange from = detail::BeginOwnChange(source.dir);
  // Within one directory the rename is a single change, begun once and ended once with both names.
  // Across two, the source's change reports only the name that went and the target's only the name
  // that came.
  const detail::OwnChange to = source.dir == target.dir ? from : detail::BeginOwnChange(target.dir);
  const int result = RenameNoReplace(source.host, target.host, is_directory);
  const int error = errno;
  detail::EndOwnChange(from, result == 0, source.name, source.dir == target.dir ? target.name : "");
  if (source.dir != target.dir) detail::EndOwnChange(to, result == 0, {}, target.name);
  detail::EndGoing(mark);
  // EEXIST means the new name turned up after Resolve looked, so it gives the same code as the
  // check above.
  if (result != 0) return error == EEXIST ? kAccessDenied : detail::FromErrno(error, kFileNotFound);
  if (is_directory) detail::ForgetDirectories();
  return kOk;
}

uint16_t ReplaceFile(std::string_view from_path, std::string_view to_path) {
  if (uint16_t fault = detail::TakeFault(FaultOp::Replace); fault != kOk) return fault;
  detail::Resolved source;
  if (uint16_t error = ExistingSource(from_path, source); error != kOk) return error;
  if (!S_ISREG(source.info.st_mode)) return kAccessDenied;
  detail::Resolved target;
  if (uint16_t error = detail::Resolve(to_path, target); error != kOk) return error;
  if (target.drive != source.drive) return kNotSameDevice;
  if (target.is_root) return kAccessDenied;
  if (target.exists &&
      (!S_ISREG(target.info.st_mode) || detail::IsReadOnly(target.info))) {
    // The old target goes, as in a delete: a read-only one may not.
    return kAccessDenied;
  }
  // Both go, as names: neither may be held open by another process.
  detail::RemovalMark source_mark, target_mark;
  if (uint16_t error = detail::MarkGoing(source.host, source.info, source_mark); error != kOk) return error;
  // The same device and inode mean one file under both paths, which source_mark already covers, so
  // it is not marked twice.
  const bool same_file = target.exists && target.info.st_dev == source.info.st_dev &&
                         target.info.st_ino == source.info.st_ino;
  if (target.exists && !same_file) {
    if (uint16_t error = detail::MarkGoing(target.host, target.info, target_mark); error != kOk) {
      // The source is already marked, so this early return has to release it.
      detail::EndGoing(source_mark);
      return error;
    }
  }
  const detail::OwnChange from = detail::BeginOwnChange(source.dir);
  const detail::OwnChange to = source.dir == target.dir ? from : detail::BeginOwnChange(target.dir);
  // Unlike RenameNoReplace, this is meant to overwrite: rename puts the source in the target's
  // place in one step, so the target name is never absent in between.
  const int result = rename(source.host.c_str(), target.host.c_str());
  const int error = errno;
  detail::EndOwnChange(from, result == 0, source.name, source.dir == target.dir ? target.name : "");
  if (source.dir != target.dir) detail::EndOwnChange(to, result == 0, {}, target.name);
  detail::EndGoing(target_mark);
  detail::EndGoing(source_mark);
  if (result != 0) return detail::FromErrno(error, kFileNotFound);
  // The new name must survive a power cut as well as the data the caller
  // committed; a failure here cannot undo the move and is not reported.
  CommitDirectory(target.dir);
  // The old name's directory comes second, after the one that holds the new name.
  if (source.dir != target.dir) CommitDirectory(source.dir);
  return kOk;
}

}  // namespace platform::dos
