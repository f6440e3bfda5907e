/*
 * Checks the reading and appending helpers against real files in a fresh temporary directory for
 * each test. The read test writes one small file and asks for it under two size limits, then asks
 * for a missing name and for the directory itself. The append tests first probe paths that can and
 * cannot be opened, then let forked processes write to one log. Refusals come back as an empty
 * result or false, with the reason in the string passed in.
 */
#include "platform/host/host_files.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
namespace host_files = platform::host_files;

// Each test's directory is named for this file, so a leftover one tells whose it is.
struct TempDir : testing_support::TempDir {
  TempDir() : testing_support::TempDir("rozodedu-host-files") {}
};

TEST(HostFiles, ReadWholeAndItsRefusals) {
  TempDir dir;
  // The temporary stream closes at the end of the statement, so all 25 bytes are on disk before
  // the first read.
  std::ofstream(dir.path + "/list.txt") << "A.ZIP first\nB.ZIP second\n";
  std::string problem;
  EXPECT_EQ(host_files::ReadWhole(dir.path + "/list.txt", 100, problem), "A.ZIP first\nB.ZIP second\n");
  EXPECT_EQ(host_files::ReadWhole(dir.path + "/list.txt", 10, problem), std::nullopt);
  EXPECT_EQ(problem, "larger than 10 bytes");
  EXPECT_EQ(host_files::ReadWhole(dir.path + "/none.txt", 100, problem), std::nullopt);
  EXPECT_EQ(problem, "No such file or directory");
  // A directory exists and can be opened, so it needs a refusal of its own, apart from the missing
  // file's.
  EXPECT_EQ(host_files::ReadWhole(dir.path, 100, problem), std::nullopt);
  EXPECT_EQ(problem, "not a regular file");
}

TEST(HostFiles, AppendRefusesWhatCannotBeWritten) {
  TempDir dir;
  std::string problem;
  EXPECT_FALSE(host_files::CanAppend(dir.path, problem));
  EXPECT_FALSE(problem.empty());
  EXPECT_FALSE(host_files::CanAppend(dir.path + "/missing/run.log", problem));
  EXPECT_EQ(problem, "No such file or directory");
  EXPECT_TRUE(host_files::CanAppend(dir.path + "/run.log", problem));
  // The probe for appending leaves the file behind: run.log did not exist before the call.
  EXPECT_TRUE(fs::exists(dir.path + "/run.log"));
}

// Real processes appending at once: every line arrives whole.
TEST(HostFiles, LinesOfProcessesAppendingAtOnceNeverInterleave) {
  TempDir dir;
  const std::string log = dir.path + "/run.log";
  constexpr int kWriters = 4;
  constexpr int kLines = 500;
  for (int w = 0; w < kWriters; ++w) {
    if (fork() == 0) {
      // Each writer repeats one letter 300 times, so a line holding parts of two writers matches
      // neither of theirs.
      const std::string line = "writer " + std::to_string(w) + " " + std::string(300, char('a' + w)) + "\n";
      std::string problem;
      for (int i = 0; i < kLines; ++i) {
        // _exit ends the child at once, without destructors or exit handlers, so it never goes on
        // into the rest of the test.
        if (!host_files::AppendBytes(log, line, problem)) _exit(1);
      }
      _exit(0);
    }
  }
  for (int w = 0; w < kWriters; ++w) {
    int status = 0;
    wait(&status);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  std::ifstream in(log);
  std::map<std::string, int> count;
  for (std::string line; std::getline(in, line);) ++count[line];
  // A torn or mixed line would be one more key in the map, so exactly four keys with 500 lines
  // each means nothing was lost or mixed.
  ASSERT_EQ(count.size(), static_cast<size_t>(kWriters));
  for (const auto& [line, n] : count) EXPECT_EQ(n, kLines) << line.substr(0, 10);
}

}  // namespace
