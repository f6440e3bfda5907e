/*
 * Forks the program into a board's directory with its output in a file, then gathers exit code,
 * run time and text. StartProgram fills the ProgramRun that WaitProgram needs. The file is read
 * only once the child has ended.
 */
#include "e2e/program_run.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <stdexcept>

namespace e2e {

ProgramRun StartProgram(const Board& board, const std::vector<std::string>& args, const std::string& output_path) {
  ProgramRun run;
  run.output_path = output_path;
  run.started = std::chrono::steady_clock::now();
  run.pid = fork();
  if (run.pid < 0) throw std::runtime_error("fork failed");
  if (run.pid == 0) {
    const int in = open("/dev/null", O_RDONLY);
    // Opened before the chdir, so a relative path counts from the caller's directory.
    const int out = open(output_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || out < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0 || dup2(out, 2) < 0) _exit(120);
    if (chdir(board.board_dir.c_str()) != 0) _exit(121);
    // putenv keeps the pointer itself; the board's strings stay alive until execv replaces the
    // process.
    for (const std::string& assignment : board.environment) putenv(const_cast<char*>(assignment.c_str()));
    std::vector<char*> argv;
    static const std::string program = ROZODEDU_PROGRAM;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    _exit(122);
  }
  return run;
}

ProgramResult WaitProgram(ProgramRun& run) {
  ProgramResult result;
  if (run.pid <= 0) return result;
  int status = 0;
  waitpid(run.pid, &status, 0);
  // A second wait on the same run then returns the default result, exit_code -1.
  run.pid = -1;
  result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - run.started).count();
  result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  result.output = ReadHostFile(run.output_path);
  return result;
}

ProgramResult RunProgram(const Board& board, const std::vector<std::string>& args, const std::string& output_path) {
  ProgramRun run = StartProgram(board, args, output_path);
  return WaitProgram(run);
}

}  // namespace e2e
