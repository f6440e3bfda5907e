// Files committed into the own folder: a temporary file, its data on the
// disk, then its name.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <vector>

#include "platform/host/host_files.h"
#include "platform/host/own_folder.h"
#include "platform/host/own_folder/detail.h"
#include "platform/unique_fd.h"

namespace platform::own_folder {

namespace {

// RemoveLeftovers recognises temporary files by this prefix alone, so it and TemporaryPath must
// agree. The leading dot also keeps them out of listings that skip dot names.
constexpr std::string_view kTemporaryPrefix = ".tmp-";
// One write per this many bytes, so that a fault or a full disk can stop a
// big file part way.
constexpr size_t kWriteChunk = 256 * 1024;

// One planned failure; due is an absolute position in the running count of its operation, not a
// distance from now.
struct Fault {
  FaultOp op;
  uint64_t due;
  int error;
};

// The counters are indexed by the FaultOp value, so the array needs one slot per enumerator:
// Create, Write, Commit and Rename take 0 to 3.
struct FaultState {
  std::array<uint64_t, 4> seen{};
  std::vector<Fault> pending;
};

FaultState& Faults() {
  static FaultState state;
  return state;
}

std::string Join(const std::string& dir, std::string_view name) { return dir + "/" + std::string(name); }

}  // namespace

void InjectFault(FaultOp op, int nth, int error) {
  if (nth < 1) return;
  FaultState& state = Faults();
  // Turns the relative nth into an absolute count: with 3 writes seen and nth 2, the fault is due
  // at write 5.
  state.pending.push_back({op, state.seen[static_cast<size_t>(op)] + static_cast<uint64_t>(nth), error});
}

// The counters run on; InjectFault counts from their current values, so they need no reset.
void ClearFaults() { Faults().pending.clear(); }

namespace detail {

// Counts one operation and returns the errno value it should fail with, or 0. It must be called
// exactly once per attempt, because each call advances the count. A fault is dropped once it
// fires; if several are due at the same count, the first one injected gives the error and all of
// them go.
int TakeFault(FaultOp op) {
  FaultState& state = Faults();
  const uint64_t count = ++state.seen[static_cast<size_t>(op)];
  int error = 0;
  for (auto it = state.pending.begin(); it != state.pending.end();) {
    if (it->op == op && it->due == count) {
      if (error == 0) error = it->error;
      it = state.pending.erase(it);
    } else {
      ++it;
    }
  }
  return error;
}

// Shortens a host path for messages by cutting what precedes the own folder's name:
// /srv/bbs/.rozodedu/journal becomes .rozodedu/journal. The second test catches a path that ends
// with the folder itself and so has no slash after it. A path without the folder is returned
// whole.
std::string Told(const std::string& host_path) {
  const std::string marker = "/" + std::string(kFolderName);
  size_t at = host_path.find(marker + "/");
  if (at == std::string::npos && host_path.size() >= marker.size() &&
      host_path.compare(host_path.size() - marker.size(), marker.size(), marker) == 0) {
    at = host_path.size() - marker.size();
  }
  return at == std::string::npos ? host_path : host_path.substr(at + 1);
}

std::string Problem(const std::string& host_path, int error) {
  return Told(host_path) + ": " + std::strerror(error);
}

// Process id, time in hex and a counter keep names apart between processes, between runs that get
// the same id, and within one run: .tmp-4211-66b0c3f2-0, for example. The name is only proposed
// here; the callers create it with O_EXCL, so a clash fails instead of overwriting.
std::string TemporaryPath(const std::string& dir) {
  static std::atomic<unsigned> counter{0};
  char name[64];
  std::snprintf(name, sizeof name, "%.*s%ld-%lx-%u", static_cast<int>(kTemporaryPrefix.size()),
                kTemporaryPrefix.data(), static_cast<long>(getpid()), static_cast<unsigned long>(std::time(nullptr)),
                counter++);
  return Join(dir, name);
}

// Returns 0 or an errno value. Each round counts as one Write operation for the faults: 600 KiB
// takes three rounds of 256, 256 and 88 KiB when no write falls short.
int WriteAll(int fd, std::string_view bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    if (const int fault = TakeFault(FaultOp::Write); fault != 0) return fault;
    const size_t chunk = std::min(kWriteChunk, bytes.size() - done);
    const ssize_t n = ::write(fd, bytes.data() + done, chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    if (n == 0) return ENOSPC;
    done += static_cast<size_t>(n);
  }
  return 0;
}

// Returns 0 or an errno value; EEXIST means that the name is in use, which TakeName reports as
// NameTaken.
int RenameNoReplace(const std::string& from, const std::string& to) {
  if (const int fault = TakeFault(FaultOp::Rename); fault != 0) return fault;
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  // Only these two errors mean that the flag is unsupported; any other is the real result. On the
  // fallback the file has both names for a moment, until the temporary one is unlinked.
  if (errno != EINVAL && errno != ENOSYS) return errno;
  // A file system without the flag: a hard link never replaces either.
  if (::link(from.c_str(), to.c_str()) != 0) return errno;
  ::unlink(from.c_str());
  return 0;
}

void CommitFolder(const std::string& dir) {
  Fd fd(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (fd.fd >= 0) ::fsync(fd.fd);
}

}  // namespace detail

namespace {

// The bytes in a fresh temporary file of `dir`, closed; its path, or empty
// with the reason. With `commit` the data is on the disk.
std::string WriteTemporary(const std::string& dir, std::string_view bytes, bool commit, const std::string& told_as,
                           std::string& problem) {
  const std::string temporary = detail::TemporaryPath(dir);
  int error = detail::TakeFault(FaultOp::Create);
  Fd fd(error != 0 ? -1 : ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644));
  if (error == 0 && fd.fd < 0) error = errno;
  if (error == 0) error = detail::WriteAll(fd.fd, bytes);
  if (error == 0 && commit) {
    error = detail::TakeFault(FaultOp::Commit);
    if (error == 0 && ::fsync(fd.fd) != 0) error = errno;
  }
  if (error == 0 && ::close(fd.Release()) != 0) error = errno;
  if (error != 0) {
    fd.Reset();
    ::unlink(temporary.c_str());
    // The message names the file the caller asked for, not the temporary one.
    problem = detail::Problem(told_as, error);
    return {};
  }
  return temporary;
}

// Gives a written and committed temporary file its name, unless an earlier
// step failed (error) or another process took the name meanwhile; the
// temporary file never stays behind.
CommitResult TakeName(const std::string& dir, const std::string& temporary, const std::string& target, int error,
                      std::string& problem) {
  if (error == 0) error = detail::RenameNoReplace(temporary, target);
  if (error != 0) {
    ::unlink(temporary.c_str());
    // Not a failure to explain: problem stays empty, and the caller can try another name.
    if (error == EEXIST) return CommitResult::NameTaken;
    problem = detail::Problem(target, error);
    return CommitResult::Failed;
  }
  // The file has its name by now, so the new directory entry is what gets synced.
  detail::CommitFolder(dir);
  return CommitResult::Done;
}

}  // namespace

CommitResult CommitNewFile(const std::string& dir, std::string_view name, std::string_view bytes,
                           std::string& problem) {
  problem.clear();
  const std::string target = Join(dir, name);
  const std::string temporary = WriteTemporary(dir, bytes, true, target, problem);
  if (temporary.empty()) return CommitResult::Failed;
  return TakeName(dir, temporary, target, 0, problem);
}

// The header is written last because head may depend on what seen gathered from the pieces, such
// as a length or checksum. Until then its room at the start stays a gap, and the name is taken
// only once header and data are synced.
CommitResult CommitCopy(const std::string& dir, std::string_view name, const std::string& source,
                        size_t head_room, const std::function<void(std::string_view)>& seen,
                        const std::function<std::string()>& head, std::string& problem) {
  problem.clear();
  const std::string target = Join(dir, name);
  const std::string temporary = detail::TemporaryPath(dir);
  int error = detail::TakeFault(FaultOp::Create);
  Fd fd(error != 0 ? -1 : ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644));
  if (error == 0 && fd.fd < 0) error = errno;
  // With head_room 16 the source's first byte lands at offset 16, and the header later fills 0 to
  // 15.
  if (error == 0 && ::lseek(fd.fd, static_cast<off_t>(head_room), SEEK_SET) < 0) error = errno;
  std::string read_problem;
  if (error == 0 && !host_files::ReadInPieces(source, [&](std::string_view piece) {
        // ReadInPieces cannot be stopped from here, so after a failed write the remaining pieces
        // are read and dropped. That write error also wins over a later read error, as the
        // condition below asks for error == 0.
        if (error != 0) return;
        seen(piece);
        error = detail::WriteAll(fd.fd, piece);
      }, read_problem) && error == 0) {
    ::unlink(temporary.c_str());
    problem = "cannot be read: " + read_problem;
    return CommitResult::Failed;
  }
  if (error == 0) {
    const std::string header = head();
    if (header.size() != head_room) {
      // A longer header would overwrite the first bytes of the copy, and a shorter one would leave
      // zeros before them.
      error = EINVAL;
    } else if ((error = detail::TakeFault(FaultOp::Write)) == 0) {
      const ssize_t n = ::pwrite(fd.fd, header.data(), header.size(), 0);
      if (n < 0) error = errno;
      if (n >= 0 && static_cast<size_t>(n) != header.size()) error = ENOSPC;
    }
  }
  if (error == 0) {
    error = detail::TakeFault(FaultOp::Commit);
    if (error == 0 && ::fsync(fd.fd) != 0) error = errno;
  }
  if (error == 0 && ::close(fd.Release()) != 0) error = errno;
  // Closes the file when an earlier step failed and the close above was skipped. TakeName then
  // sees the error, removes the temporary file and renames nothing.
  fd.Reset();
  return TakeName(dir, temporary, target, error, problem);
}

bool ReplaceSmallFile(const std::string& dir, std::string_view name, std::string_view bytes,
                      std::string& problem) {
  problem.clear();
  const std::string target = Join(dir, name);
  const std::string temporary = WriteTemporary(dir, bytes, false, target, problem);
  if (temporary.empty()) return false;
  int error = detail::TakeFault(FaultOp::Rename);
  // Plain rename, unlike RenameNoReplace, because taking the name from the old file is the purpose
  // here.
  if (error == 0 && ::rename(temporary.c_str(), target.c_str()) != 0) error = errno;
  if (error != 0) {
    ::unlink(temporary.c_str());
    problem = detail::Problem(target, error);
    return false;
  }
  return true;
}

// The age protects the files of processes still committing: only a temporary file last modified
// more than age_seconds ago goes, so with 3600 one exactly an hour old stays. lstat looks at the
// entry itself, so a symbolic link with such a name is left alone.
void RemoveLeftovers(const std::string& dir, int64_t age_seconds) {
  DIR* listing = ::opendir(dir.c_str());
  if (listing == nullptr) return;
  const int64_t now = std::time(nullptr);
  while (const dirent* entry = ::readdir(listing)) {
    const std::string_view name = entry->d_name;
    if (name.substr(0, kTemporaryPrefix.size()) != kTemporaryPrefix) continue;
    struct stat info {};
    const std::string path = Join(dir, name);
    if (::lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && now - info.st_mtime > age_seconds) {
      ::unlink(path.c_str());
    }
  }
  ::closedir(listing);
}

}  // namespace platform::own_folder
