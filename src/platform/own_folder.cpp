/*
 * Works out where the own folder lies and reads small files from it whole. An empty path from
 * Locate can be handed straight to ReadSmallFile, which treats it like a missing file: no text and
 * no problem.
 */
#include "platform/own_folder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/dos/dos.h"
#include "platform/unique_fd.h"

namespace platform::own_folder {

namespace {
// Settings and the like are a few lines; anything bigger is not ours.
constexpr off_t kSmallFileLimit = 1024 * 1024;
}  // namespace

std::string Locate(std::string_view board_dos_dir) {
  const std::string board = dos::HostPath(board_dos_dir);
  if (board.empty()) return {};
  std::string folder = board;
  if (folder.back() != '/') folder += '/';
  folder += kFolderName;
  return folder;
}

std::optional<std::string> ReadSmallFile(const std::string& folder, std::string_view name,
                                         std::string& problem) {
  problem.clear();
  if (folder.empty()) return std::nullopt;
  const std::string path = folder + "/" + std::string(name);
  // A link in the file's place is not followed; the open fails and the reason is reported.
  Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
  if (fd.fd < 0) {
    if (errno != ENOENT && errno != ENOTDIR) problem = std::strerror(errno);
    return std::nullopt;
  }
  // Asked of the open descriptor, so the type and size belong to the very file that is read, even
  // if the name is given to another meanwhile.
  struct stat info {};
  if (::fstat(fd.fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    problem = "not a regular file";
    return std::nullopt;
  }
  if (info.st_size > kSmallFileLimit) {
    problem = "larger than 1 MiB";
    return std::nullopt;
  }
  std::string text(static_cast<size_t>(info.st_size), '\0');
  size_t got = 0;
  while (got < text.size()) {
    const ssize_t n = ::read(fd.fd, text.data() + got, text.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      problem = std::strerror(errno);
      return std::nullopt;
    }
    // The file has shrunk since fstat; the text is cut to what was read.
    if (n == 0) break;
    got += static_cast<size_t>(n);
  }
  text.resize(got);
  return text;
}

}  // namespace platform::own_folder
