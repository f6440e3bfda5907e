#pragma once
// An empty directory of a test's own under /tmp, removed with everything in it.
#include <stdlib.h>

#include <filesystem>
#include <string>

namespace testing_support {

struct TempDir {
  std::string path;
  explicit TempDir(const std::string& prefix = "rozodedu-test") {
    std::string pattern = "/tmp/" + prefix + "-XXXXXX";
    path = mkdtemp(pattern.data()) ? pattern : "";
  }
  ~TempDir() {
    std::error_code ignored;
    if (!path.empty()) std::filesystem::remove_all(path, ignored);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
};

}  // namespace testing_support
