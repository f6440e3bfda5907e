/*
 * Builds a new version of a file under a temporary name in the target's own directory and renames
 * it over the target once its data is synced. BeginReplacement resolves the path and opens the
 * temporary file, WriteReplacement gathers bytes and passes them on in large pieces, and
 * CommitReplacement flushes, syncs, closes and renames. The first failure stays in the
 * Replacement's problem field and turns every later step into a no-op, so callers need to check
 * only the begin and the commit.
 */
#include "platform/host/host_file_replacement.h"

#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace platform::host_files {

namespace {

constexpr size_t kWritePiece = 64 * 1024;
constexpr int kMaxLinks = 40;  // as the host's own path resolution allows
constexpr unsigned kNewFileMode = 0644;

std::string Reason(int error) {
  // EFBIG, a write beyond the file-size limit, is told as a full disk too.
  if (error == ENOSPC || error == EFBIG || error == EDQUOT) return "the disk is full";
  return std::strerror(error);
}

std::string DirectoryOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string BaseOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The file a path finally names, every symbolic link on the way followed;
// a link's relative target is taken from the link's own directory.
bool FollowLinks(std::string path, std::string& target, std::string& problem) {
  for (int hop = 0; hop <= kMaxLinks; ++hop) {
    struct stat info {};
    // A failing lstat ends the walk as well, since the target may not exist yet; TargetMode then
    // reports errors other than a missing file. A chain of 40 links still resolves, as the last
    // pass finds the real file, while a 41st ends in ELOOP.
    if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) {
      target = path;
      return true;
    }
    std::vector<char> link(PATH_MAX + 1);
    const ssize_t length = ::readlink(path.c_str(), link.data(), link.size() - 1);
    if (length < 0) {
      problem = Reason(errno);
      return false;
    }
    std::string next(link.data(), static_cast<size_t>(length));
    if (next.empty()) {
      problem = "an empty symbolic link";
      return false;
    }
    // A link /a/b holding "c" leads to /a/c, one holding "/x" to /x.
    path = next.front() == '/' ? next : DirectoryOf(path) + "/" + next;
  }
  problem = Reason(ELOOP);
  return false;
}

// The target's permissions to keep, or the reason it cannot be replaced.
bool TargetMode(const std::string& target, unsigned& mode, std::string& problem) {
  struct stat info {};
  if (::stat(target.c_str(), &info) != 0) {
    if (errno != ENOENT) {
      problem = Reason(errno);
      return false;
    }
    mode = kNewFileMode;
    return true;
  }
  if (S_ISDIR(info.st_mode)) {
    problem = "it is a directory";
    return false;
  }
  if (!S_ISREG(info.st_mode)) {
    problem = "not a regular file";
    return false;
  }
  // Read-only is the missing owner write bit, for root as for anyone.
  if ((info.st_mode & S_IWUSR) == 0) {
    problem = "the file is read-only";
    return false;
  }
  // The mask drops the file type and keeps the permission bits with setuid, setgid and sticky.
  mode = info.st_mode & 07777;
  return true;
}

void WriteOut(Replacement& replacement) {
  size_t done = 0;
  while (replacement.problem.empty() && done < replacement.pending.size()) {
    const ssize_t n =
        ::write(replacement.fd.fd, replacement.pending.data() + done, replacement.pending.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // A write that takes nothing counts as a full disk, otherwise the loop would never end.
      replacement.problem = n < 0 ? Reason(errno) : Reason(ENOSPC);
      break;
    }
    done += static_cast<size_t>(n);
  }
  replacement.pending.clear();
}

// The directory's own entry for the new name reaches the disk too.
void CommitDirectory(const std::string& dir) {
  Fd fd(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  // The result is not looked at: the rename has already happened, so the replacement stands either
  // way.
  if (fd.fd >= 0) ::fsync(fd.fd);
}

}  // namespace

Replacement::~Replacement() { AbandonReplacement(*this); }

bool BeginReplacement(const std::string& path, Replacement& replacement, std::string& problem) {
  problem.clear();
  // A Replacement may be used again: a temporary file still left from an earlier, uncommitted use
  // is removed before its path is overwritten.
  AbandonReplacement(replacement);
  replacement.problem.clear();
  if (path.empty() || path.back() == '/') {
    problem = "no file name";
    return false;
  }
  // Made absolute now: the run may change its working directory before the
  // new file takes the name.
  std::string absolute = path;
  if (absolute.front() != '/') {
    std::vector<char> cwd(PATH_MAX + 1);
    if (::getcwd(cwd.data(), cwd.size()) == nullptr) {
      problem = Reason(errno);
      return false;
    }
    absolute = std::string(cwd.data()) + "/" + path;
  }
  if (!FollowLinks(absolute, replacement.target, problem)) return false;
  if (!TargetMode(replacement.target, replacement.mode, problem)) return false;
  // Same directory, so that the final rename stays within one file system. For /www/files.htm the
  // pattern is /www/.files.htm.XXXXXX, and mkostemp writes the name it chose back into the string.
  std::string name =
      DirectoryOf(replacement.target) + "/." + BaseOf(replacement.target) + ".XXXXXX";
  const int fd = ::mkostemp(name.data(), O_CLOEXEC);
  if (fd < 0) {
    problem = Reason(errno);
    return false;
  }
  replacement.fd.Reset(fd);
  replacement.temp = name;
  // Set outright: the creation mode went through the umask.
  if (::fchmod(fd, replacement.mode) != 0) {
    problem = Reason(errno);
    AbandonReplacement(replacement);
    return false;
  }
  return true;
}

void WriteReplacement(Replacement& replacement, std::string_view bytes) {
  if (!replacement.problem.empty() || replacement.fd.fd < 0) return;
  replacement.pending.append(bytes);
  if (replacement.pending.size() >= kWritePiece) WriteOut(replacement);
}

bool CommitReplacement(Replacement& replacement, std::string& problem) {
  if (replacement.fd.fd < 0 && replacement.problem.empty()) replacement.problem = "nothing to commit";
  if (replacement.problem.empty()) WriteOut(replacement);
  // The sync must come before the rename; otherwise a power cut could leave the target's name on a
  // file whose data never reached the disk.
  if (replacement.problem.empty() && ::fsync(replacement.fd.fd) != 0) replacement.problem = Reason(errno);
  // The descriptor is taken out of fd first, so that AbandonReplacement does not close the same
  // number again after a failed close.
  if (replacement.problem.empty() && ::close(replacement.fd.Release()) != 0) {
    replacement.problem = Reason(errno);
  }
  if (replacement.problem.empty() && ::rename(replacement.temp.c_str(), replacement.target.c_str()) != 0) {
    replacement.problem = Reason(errno);
  }
  problem = replacement.problem;
  if (!problem.empty()) {
    AbandonReplacement(replacement);
    return false;
  }
  // An empty temp means there is nothing to remove, so the destructor unlinks nothing after a
  // successful commit.
  replacement.temp.clear();
  CommitDirectory(DirectoryOf(replacement.target));
  return true;
}

// Can be called repeatedly, also on an object never begun. It leaves problem alone, so a failed
// commit still refuses later writes.
void AbandonReplacement(Replacement& replacement) {
  replacement.fd.Reset();
  if (!replacement.temp.empty()) ::unlink(replacement.temp.c_str());
  replacement.temp.clear();
  replacement.pending.clear();
}

}  // namespace platform::host_files
