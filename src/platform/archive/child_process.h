#pragma once
// A reader program run for one archive: found on a fixed list of
// directories (never the board's $PATH), started with an argument vector
// (never a shell), a clean environment, stdin and stderr on /dev/null, a
// session and process group of its own, resource limits (no file larger
// than `file_size_limit`, no core, a CPU limit) and a wall-clock time
// limit after which its whole process group is killed; always reaped.
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::detail {

// The first of `candidates` that is an executable regular file.
std::optional<std::string> FindProgram(const std::vector<std::string>& candidates);

struct ChildLimits {
  unsigned timeout_ms = 5000;
  unsigned long file_size_limit = 0;  // RLIMIT_FSIZE: 0 = it may write no file at all
  std::string working_dir;            // empty: stay where we are
};

struct ChildResult {
  bool started = false;
  bool timed_out = false;
  bool stopped = false;  // killed because `take` wanted no more
  int status = -1;       // the wait status
  bool ExitedWith(int code) const { return WIFEXITED(status) && WEXITSTATUS(status) == code; }
};

// Runs the program; each piece of its standard output goes to `take`,
// which returns false to have the child killed (it has had enough).
ChildResult RunChild(const std::string& program, const std::vector<std::string>& args, const ChildLimits& limits,
                     const std::function<bool(std::string_view)>& take);

}  // namespace platform::detail
