#include "platform/host/own_folder.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "platform/dos/dos.h"
#include "platform/host/host_files.h"

namespace platform::own_folder {

namespace {
// Settings and the like are a few lines; anything bigger is not ours.
constexpr size_t kSmallFileLimit = 1024 * 1024;
}  // namespace

std::string Locate(std::string_view board_dos_dir) {
  // No start directory recorded yet: the current one, where a run starts.
  const std::string board = dos::HostPath(board_dos_dir.empty() ? std::string_view(".") : board_dos_dir);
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
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0) {
    if (errno != ENOENT && errno != ENOTDIR) problem = std::strerror(errno);
    return std::nullopt;
  }
  return host_files::ReadWhole(path, kSmallFileLimit, problem);
}

}  // namespace platform::own_folder
