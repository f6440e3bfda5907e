// rozodedu: the file-listing assistant of a KELDORIN board.
#include <cstdio>
#include <string>

#include "platform/halt.h"
#include "platform/terminal_session.h"
#include "shell/program.h"

int main(int argc, char** argv) {
  (void)argv;
  if (argc > 1) {
    std::fprintf(stderr, "rozodedu: takes no arguments; start it in the board directory\n");
    return 2;
  }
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
