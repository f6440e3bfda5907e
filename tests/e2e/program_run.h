#pragma once
// The real program run from the command line as a board's event runs it,
// started now and waited for later, so that two copies can overlap.
#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

#include "e2e/e2e_board.h"

namespace e2e {

struct ProgramRun {
  pid_t pid = -1;
  std::string output_path;  // standard output and error
  std::chrono::steady_clock::time_point started;
};

struct ProgramResult {
  int exit_code = -1;  // -1: killed or not started
  std::string output;
  double seconds = 0;
};

// Starts build/rozodedu with `args` in the board directory, with the
// board's drive map, standard input from /dev/null and both outputs to
// `output_path`.
ProgramRun StartProgram(const Board& board, const std::vector<std::string>& args, const std::string& output_path);
ProgramResult WaitProgram(ProgramRun& run);
// Both in one: start and wait.
ProgramResult RunProgram(const Board& board, const std::vector<std::string>& args, const std::string& output_path);

}  // namespace e2e
