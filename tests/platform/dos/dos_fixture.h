#pragma once
// A scratch tree for the DOS layer's tests: C: and D: map to two fresh host
// directories under /tmp (short names, so that the working directory is a
// DOS path), the working directory is C:'s root and the layer is reset.
// Everything goes, and the environment comes back, when the test ends.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>

#include "platform/dos/dos.h"

namespace dos_test {

namespace fs = std::filesystem;
namespace dos = platform::dos;

class DosTree : public ::testing::Test {
 protected:
  void SetUp() override {
    char cwd[PATH_MAX];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    previous_cwd_ = cwd;
    if (const char* drives = std::getenv("ROZODEDU_DRIVES")) previous_drives_ = drives;
    char templ[] = "/tmp/rzXXXXXX";
    ASSERT_NE(mkdtemp(templ), nullptr);
    base_ = templ;
    c_ = base_ + "/c";
    d_ = base_ + "/d";
    fs::create_directory(c_);
    fs::create_directory(d_);
    MapDrives("C=" + c_ + ";D=" + d_, c_);
  }

  void TearDown() override {
    dos::ResetDos();  // closes what a failed test left open
    if (chdir(previous_cwd_.c_str()) != 0) ADD_FAILURE() << "cannot go back to " << previous_cwd_;
    if (previous_drives_) {
      setenv("ROZODEDU_DRIVES", previous_drives_->c_str(), 1);
    } else {
      unsetenv("ROZODEDU_DRIVES");
    }
    dos::ResetDos();
    std::error_code ignored;
    fs::remove_all(base_, ignored);
  }

  // Sets the map, goes to `cwd` and resets the layer; the reset's text.
  std::string MapDrives(const std::string& drives, const std::string& cwd) {
    setenv("ROZODEDU_DRIVES", drives.c_str(), 1);
    if (chdir(cwd.c_str()) != 0) ADD_FAILURE() << "cannot enter " << cwd;
    return dos::ResetDos();
  }

  // Host paths relative to C:'s root (or absolute).
  std::string C(std::string_view rel) const { return Under(c_, rel); }
  std::string D(std::string_view rel) const { return Under(d_, rel); }

  static std::string Under(const std::string& root, std::string_view rel) {
    return rel.empty() ? root : root + "/" + std::string(rel);
  }

  static void Put(const std::string& host, std::string_view bytes, mode_t mode = 0644) {
    fs::create_directories(fs::path(host).parent_path());
    std::ofstream(host, std::ios::binary) << bytes;
    chmod(host.c_str(), mode);
  }

  static void MkDir(const std::string& host) { fs::create_directories(host); }

  static std::string Slurp(const std::string& host) {
    std::ifstream in(host, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
  }

  static bool Exists(const std::string& host) {
    struct stat info{};
    return lstat(host.c_str(), &info) == 0;
  }

  // The whole content of a DOS file read through the layer.
  static std::string ReadAll(std::string_view dos_path) {
    uint16_t handle = dos::kNoHandle;
    if (dos::OpenFile(dos_path, dos::kReadCompat, handle) != dos::kOk) return "<cannot open>";
    std::string out;
    char buffer[256];
    uint32_t got = 0;
    while (dos::ReadFile(handle, buffer, sizeof buffer, got) == dos::kOk && got > 0) out.append(buffer, got);
    dos::CloseFile(handle);
    return out;
  }

  const std::string& base() const { return base_; }

 private:
  std::string base_, c_, d_;
  std::string previous_cwd_;
  std::optional<std::string> previous_drives_;
};

}  // namespace dos_test
