#pragma once
// Runs of the command line on temporary boards, next to runs of the menus
// on the headless screen in the same test.
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "shell/cli/cli_main.h"
#include "shell/shell_fixture.h"

namespace shell_tests {

struct CliRun {
  int code = 0;
  std::string out;
  std::string err;
};

// Every regular file under a directory: its bytes and its modification
// time to the nanosecond.
struct FileState {
  std::string bytes;
  int64_t mtime_ns = 0;
  bool operator==(const FileState&) const = default;
};
using TreeState = std::map<std::string, FileState>;

inline TreeState Snapshot(const std::string& root) {
  TreeState tree;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
    if (!entry.is_regular_file()) continue;
    struct stat info{};
    stat(entry.path().c_str(), &info);
    std::ifstream in(entry.path(), std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    tree[entry.path().string()] = {bytes.str(),
                                   int64_t{info.st_mtim.tv_sec} * 1'000'000'000 + info.st_mtim.tv_nsec};
  }
  return tree;
}

class CliTest : public ShellTest {
 protected:
  void SetUp() override { platform::SetTodayForTests(platform::CalendarDate{2026, 12, 22}); }
  void TearDown() override { platform::SetTodayForTests(std::nullopt); }

  // The program with these arguments, output captured, no progress bar.
  CliRun Cli(std::vector<std::string> args) {
    args.insert(args.begin(), "rozodedu");
    std::ostringstream out;
    std::ostringstream err;
    shell::cli::CliIo io{out, err, false};
    CliRun run;
    run.code = shell::cli::RunCli(args, io);
    run.out = out.str();
    run.err = err.str();
    return run;
  }

  // The listing the menus leave after these keys on a fresh board.
  std::string ByMenu(const std::string& board, const std::string& keys, const std::string& listing) {
    MakeBoard(board);
    EXPECT_EQ(RunToEnd(keys), 0) << screen_.Dump();
    EXPECT_EQ(screen_.KeysLeft(), 0u) << keys;
    return board_->Exists(listing) ? board_->Read(listing) : std::string("(no listing)");
  }

  // The listing the command line leaves on a fresh board.
  std::string ByCli(const std::string& board, const std::vector<std::string>& args,
                    const std::string& listing, CliRun* run = nullptr) {
    MakeBoard(board);
    CliRun result = Cli(args);
    if (run) *run = result;
    return board_->Exists(listing) ? board_->Read(listing) : std::string("(no listing)");
  }
};

// A host file's bytes, empty when it cannot be read.
inline std::string ReadHost(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// The lines of a run's output.
inline std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

}  // namespace shell_tests
