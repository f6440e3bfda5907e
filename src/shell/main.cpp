// rozodedu: the file-listing assistant of a KELDORIN board.
#include <cstdio>
#include <string>

#include "platform/halt.h"
#include "platform/console/terminal_session.h"
#include "shell/cli/cli_main.h"
#include "shell/program.h"

int main(int argc, char** argv) {
  platform::IgnoreFileSizeSignal();
  // With arguments: the commands for scheduled maintenance, no screen.
  if (argc > 1) return shell::cli::RunCommandLine(argc, argv);
  std::string problem = shell::CheckStartingPlace();
  if (!problem.empty()) {
    std::fprintf(stderr, "rozodedu: %s\n", problem.c_str());
    return 1;
  }
  return platform::RunOnTerminal([] {
    shell::RunProgram();
    return 0;
  });
}
