/*
 * Places and tests locks on the bytes from kLockBase up, and takes the whole-file flock beside
 * them. Range builds the request for both SetLock and OthersHold, and no call here waits for a
 * holder.
 */
#include "platform/dos/lock_bytes.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/file.h>
#include <sys/vfs.h>

#include <cerrno>

namespace platform::dos::detail {
namespace {

struct flock Range(short type, int first, int length) {
  // l_pid must stay zero: the F_OFD commands otherwise fail with EINVAL, which SetLock would
  // report as Unsupported.
  struct flock lock{};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  lock.l_start = kLockBase + first;
  lock.l_len = length;
  return lock;
}

// Only these say that the file system keeps no such locks; any other
// failure (EAGAIN, EACCES: someone holds the byte) is a conflict.
bool MeansUnsupported(int error) { return error == EINVAL || error == ENOLCK || error == EOPNOTSUPP; }

bool OnNfs(int fd) {
  struct statfs fs{};
  return fstatfs(fd, &fs) == 0 && fs.f_type == NFS_SUPER_MAGIC;
}

}  // namespace

LockResult SetLock(int fd, short type, int byte) {
  struct flock lock = Range(type, byte, 1);
  if (fcntl(fd, F_OFD_SETLK, &lock) == 0) return LockResult::Placed;
  return MeansUnsupported(errno) ? LockResult::Unsupported : LockResult::Conflict;
}

bool OthersHold(int fd, int first, int length) {
  // Asking as a writer makes read locks of other descriptions show up too; this description's own
  // locks never conflict.
  struct flock lock = Range(F_WRLCK, first, length);
  if (fcntl(fd, F_OFD_GETLK, &lock) != 0) return false;
  return lock.l_type != F_UNLCK;
}

FlockResult TakeSharedFlock(int fd) {
  if (OnNfs(fd)) return FlockResult::NotUsed;
  if (flock(fd, LOCK_SH | LOCK_NB) == 0) return FlockResult::Shared;
  return errno == EWOULDBLOCK ? FlockResult::ExclusiveElsewhere : FlockResult::NotUsed;
}

}  // namespace platform::dos::detail
