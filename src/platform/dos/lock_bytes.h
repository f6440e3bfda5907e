#pragma once
// The lock bytes through which copies of the program coordinate on a file,
// and how other programs' locks look from there. The bytes lie far beyond
// any end a file will ever have, so they never lock data; they are held as
// open-file-description locks, so a process that dies holds nothing.
//
//   2^62 + 0 ... 14   one per kind of open (access x sharing mode): a read
//                     lock while an open of that kind is in force
//   2^62 + 15         "going": a read lock while a delete, rename or
//                     replace works
//   2^62 + 16         the hold: a write lock while a copy changes the file
//                     (appends to it, or checks and replaces it)
//
// Another program's whole-file lock covers every one of these bytes.
#include <sys/types.h>

namespace platform::dos::detail {

constexpr off_t kLockBase = off_t{1} << 62;
constexpr int kKindBytes = 15;
constexpr int kGoingByte = 15;
constexpr int kSharingBytes = 16;  // the kinds and "going"
constexpr int kHoldByte = 16;

enum class LockResult {
  Placed,
  Conflict,     // another description holds a conflicting lock
  Unsupported,  // the file system has no such locks: the file takes no part
};

// F_OFD_SETLK of one byte (F_RDLCK, F_WRLCK or F_UNLCK); never waits.
LockResult SetLock(int fd, short type, int byte);

// Does another description hold a lock on one of the bytes?
bool OthersHold(int fd, int first, int length);

// flock(2) of other programs. Where flock is a lock of its own kind (local
// file systems) the program holds a shared flock on every file it has
// open, so that another program's exclusive flock waits for it, and it
// honours one it finds. Over NFS the client emulates flock with whole-file
// POSIX locks, which the lock bytes already see; there the program takes
// none (it would conflict with its own byte locks).
enum class FlockResult {
  Shared,             // this description now holds a shared flock
  ExclusiveElsewhere, // another program holds an exclusive flock
  NotUsed,            // NFS, or no flock on this file system
};
// The flock goes with the description: it ends when the last descriptor
// of it is closed.
FlockResult TakeSharedFlock(int fd);

}  // namespace platform::dos::detail
