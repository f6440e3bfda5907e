// The own folder's subfolders: made on the way, listed, read.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/host/host_files.h"
#include "platform/host/own_folder.h"
#include "platform/host/own_folder/detail.h"
#include "platform/unique_fd.h"

namespace platform::own_folder {

namespace {

std::string Join(const std::string& dir, std::string_view name) { return dir + "/" + std::string(name); }

// One folder on the way: there (a folder we may use), missing, or not
// usable (the reason in `problem`).
enum class Level { Usable, Missing, Unusable };

// Goes by the owner's mode bits and not by access(), so a folder of mode 0555 is refused for
// writing even when root asks. `problem` is set for Unusable only; Missing leaves it as it was.
Level LookAt(const std::string& path, bool for_writing, std::string& problem) {
  struct stat info {};
  // A link to a folder elsewhere (another disk) is followed.
  if (::stat(path.c_str(), &info) != 0) {
    if (errno == ENOENT) return Level::Missing;
    problem = detail::Problem(path, errno);
    return Level::Unusable;
  }
  if (!S_ISDIR(info.st_mode)) {
    problem = detail::Told(path) + " is not a folder";
    return Level::Unusable;
  }
  if ((info.st_mode & (S_IRUSR | S_IXUSR)) != (S_IRUSR | S_IXUSR)) {
    problem = detail::Told(path) + " cannot be read";
    return Level::Unusable;
  }
  if (for_writing && (info.st_mode & S_IWUSR) == 0) {
    problem = detail::Told(path) + " is read-only";
    return Level::Unusable;
  }
  return Level::Usable;
}

// A parent that cannot be looked at is no failure yet: mkdir is tried all the same and its errno
// gives the reason. Below the first level the parent has just passed LookAt for writing, so the
// read-only message is in practice about the board directory.
bool MakeLevel(const std::string& parent, const std::string& path, std::string& problem) {
  struct stat info {};
  // The board directory itself: read-only by its mode bits, for root too.
  if (::stat(parent.c_str(), &info) == 0 && (info.st_mode & S_IWUSR) == 0) {
    problem = "the board directory is read-only, so " + detail::Told(path) + " cannot be made";
    return false;
  }
  // EEXIST counts as made, since another process may have been quicker; the caller looks at the
  // level again to learn what is really there.
  if (::mkdir(path.c_str(), 0755) != 0 && errno != EEXIST) {
    problem = detail::Problem(path, errno);
    return false;
  }
  return true;
}

}  // namespace

// Gives the path of the deepest level, or an empty string. With `make` false a missing level
// leaves `problem` empty, which is how a caller tells "not there" from "not usable".
std::string Subfolder(const std::string& folder, std::string_view sub, bool make, std::string& problem) {
  problem.clear();
  if (folder.empty()) {
    problem = "the board directory lies on no mapped drive";
    return {};
  }
  std::vector<std::string> levels{folder};
  // Each level is built on the one before: "a//b" gives folder, folder/a and folder/a/b, the empty
  // part being skipped. An empty `sub` leaves just the folder itself.
  for (size_t start = 0; start < sub.size();) {
    const size_t slash = std::min(sub.find('/', start), sub.size());
    if (slash > start) levels.push_back(Join(levels.back(), sub.substr(start, slash - start)));
    start = slash + 1;
  }
  const std::string board = folder.substr(0, folder.rfind('/'));
  // From the top down, so that a level's parent exists before mkdir needs it.
  for (size_t i = 0; i < levels.size(); ++i) {
    switch (LookAt(levels[i], make, problem)) {
      case Level::Usable: break;
      case Level::Unusable: return {};
      case Level::Missing:
        if (!make) return {};
        if (!MakeLevel(i == 0 ? board : levels[i - 1], levels[i], problem)) return {};
        // Also catches a link that leads nowhere: stat calls it missing while mkdir says EEXIST.
        if (LookAt(levels[i], make, problem) != Level::Usable) {
          if (problem.empty()) problem = detail::Told(levels[i]) + " vanished as it was made";
          return {};
        }
        break;
    }
  }
  return levels.back();
}

// Names with a leading dot are left out, and with them "." and ".." and the temporary files of a
// commit. A folder that cannot be opened gives the same empty list as an empty one.
std::vector<std::string> ListNames(const std::string& dir) {
  std::vector<std::string> names;
  DIR* listing = ::opendir(dir.c_str());
  if (listing == nullptr) return names;
  while (const dirent* entry = ::readdir(listing)) {
    if (entry->d_name[0] != '.') names.emplace_back(entry->d_name);
  }
  ::closedir(listing);
  std::sort(names.begin(), names.end());
  return names;
}

std::optional<std::string> ReadFile(const std::string& dir, std::string_view name, size_t limit,
                                    std::string& problem) {
  const std::string path = Join(dir, name);
  auto bytes = host_files::ReadWhole(path, limit, problem);
  if (!bytes) problem = detail::Told(path) + ": " + problem;
  return bytes;
}

// A file shorter than `count` is no error: what there is comes back. The buffer takes `count`
// bytes up front, so keep that number modest.
std::optional<std::string> ReadFileStart(const std::string& dir, std::string_view name, size_t count,
                                         std::string& problem) {
  problem.clear();
  const std::string path = Join(dir, name);
  Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.fd < 0) {
    problem = detail::Problem(path, errno);
    return std::nullopt;
  }
  std::string bytes(count, '\0');
  size_t got = 0;
  while (got < count) {
    const ssize_t n = ::read(fd.fd, bytes.data() + got, count - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      problem = detail::Problem(path, errno);
      return std::nullopt;
    }
    if (n == 0) break;
    got += static_cast<size_t>(n);
  }
  bytes.resize(got);
  return bytes;
}

// The result is dropped, so a caller that must know whether the file went has to look.
void RemoveFile(const std::string& dir, std::string_view name) { ::unlink(Join(dir, name).c_str()); }

}  // namespace platform::own_folder
