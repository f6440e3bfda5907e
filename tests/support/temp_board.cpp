#include "support/temp_board.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <system_error>

#include "mkboard/board_writer.h"
#include "platform/dos/dos.h"

namespace fs = std::filesystem;

namespace testing_support {
namespace {

std::string MakeTempRoot() {
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/rozodedu-board-XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) {
    throw std::runtime_error("TempBoard: mkdtemp " + pattern + ": " + std::strerror(errno));
  }
  return pattern;
}

std::string CurrentDir() {
  std::error_code ec;
  fs::path cwd = fs::current_path(ec);
  return ec ? std::string("/") : cwd.string();
}

// Read-only files and directories must get their write bit back before the
// tree can go: a read-only directory refuses to lose its entries.
void RemoveTree(const std::string& root) {
  std::error_code ec;
  fs::permissions(root, fs::perms::owner_all, fs::perm_options::add, ec);
  for (auto it = fs::recursive_directory_iterator(root, fs::directory_options::skip_permission_denied, ec);
       !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    if (it->is_symlink(ec)) continue;
    fs::permissions(it->path(), it->is_directory(ec) ? fs::perms::owner_all : fs::perms::owner_read | fs::perms::owner_write,
                    fs::perm_options::add, ec);
  }
  fs::remove_all(root, ec);
}

}  // namespace

TempBoard::TempBoard(std::string_view description) : root_(MakeTempRoot()), previous_cwd_(CurrentDir()) {
  try {
    board_dir_ = mkboard::WriteBoard(description, root_);
    drives_ = mkboard::DrivesValue(root_, description);
    setenv("ROZODEDU_DRIVES", drives_.c_str(), 1);
    if (chdir(board_dir_.c_str()) != 0) {
      throw std::runtime_error("TempBoard: chdir " + board_dir_ + ": " + std::strerror(errno));
    }
  } catch (...) {
    RemoveTree(root_);
    throw;
  }
  // The reason ResetDos may give (the board directory is no DOS name) is
  // left for the tests that build such a board on purpose to ask for.
  platform::dos::ResetDos();
}

TempBoard::~TempBoard() {
  // The old directory may be gone; anywhere outside the tree will do.
  [[maybe_unused]] bool moved = chdir(previous_cwd_.c_str()) == 0 || chdir("/") == 0;
  RemoveTree(root_);
}

std::string TempBoard::Host(std::string_view dos_path) const { return mkboard::HostPath(root_, dos_path); }

std::string TempBoard::Read(std::string_view dos_path) const {
  std::string host = Host(dos_path);
  std::ifstream in(host, std::ios::binary);
  if (!in) throw std::runtime_error("TempBoard::Read: cannot open " + host);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

void TempBoard::Write(std::string_view dos_path, std::string_view bytes) const {
  std::string host = Host(dos_path);
  std::error_code ec;
  fs::create_directories(fs::path(host).parent_path(), ec);
  std::ofstream out(host, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.close();
  if (!out) throw std::runtime_error("TempBoard::Write: cannot write " + host);
}

bool TempBoard::Exists(std::string_view dos_path) const {
  std::error_code ec;
  return fs::exists(Host(dos_path), ec);
}

}  // namespace testing_support
