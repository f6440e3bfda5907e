#pragma once
// DOS file sharing between processes, kept in the host's open-file-
// description locks so that a process that dies holds nothing.
//
// Every open holds a read lock on one byte, far beyond any file's end, that
// stands for its kind (access and sharing mode); a delete or rename holds
// the "going" byte while it works. An open places its own byte first and
// then looks for bytes of kinds it conflicts with; a remover does the same
// the other way round, so that of two at once at least one sees the other;
// and an open checks that its name still leads to the file it locked.
// All opens of one file in this process lock through one description of
// their own: a process's own opens never conflict with each other, and the
// lock test, made through that description, sees only other processes.
// Other programs' locks (lock_bytes.h): a whole-file write lock or an
// exclusive flock denies writing (opens for writing are refused, deletes,
// renames and replaces too; reading goes on); a whole-file read lock looks
// like every kind of open at once and so refuses every open and removal.
#include <sys/stat.h>

#include <cstdint>
#include <string>

namespace platform::dos::detail {

struct ShareHold {
  dev_t dev = 0;
  ino_t ino = 0;
  int kind = -1;            // -1: holds nothing
  uint64_t generation = 0;  // holds from before a fork are the parent's
};

enum class ShareResult { Joined, Refused, FileGoing };

// After an open of `fd` (fstat gave `info`) with DOS access 0-2 and sharing
// field 0-4 (compatibility, deny all, deny write, deny read, deny none).
// FileGoing: another process is deleting or renaming it, or has done so
// since our open; look it up again.
ShareResult JoinSharing(int fd, const struct stat& info, uint8_t access, uint8_t sharing,
                        const std::string& host, ShareHold& hold);
void LeaveSharing(ShareHold& hold);

struct RemovalMark {
  int fd = -1;      // the description holding the "going" byte
  bool own = false; // it is the file's lock description in this process
};

// Before a delete, rename or replace of a file: kAccessDenied while
// another process holds it open. End the mark after the host call.
uint16_t MarkGoing(const std::string& host, const struct stat& info, RemovalMark& mark);
void EndGoing(RemovalMark& mark);

// A child made by fork is another process: its inherited handles still
// work, but their holds stay the parent's (leaving them unlocks nothing),
// and its own opens lock through descriptions of its own.
void ForgetInheritedSharing();
// Makes sure ForgetInheritedSharing runs in every child forked from now on.
void WatchForks();
// Bumped by each fork in the child: state kept by the parent's generation
// is the parent's.
uint64_t ForkGeneration();

}  // namespace platform::dos::detail
