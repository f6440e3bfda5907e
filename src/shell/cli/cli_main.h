#pragma once
// The program started with arguments: the scheduled-maintenance commands,
// which run the menus' passes with no screen and the questions answered by
// the options. Exit codes: 0 all went well, 1 some area failed or needs
// attention, 2 bad usage or configuration.
#include <string>
#include <vector>

#include "shell/cli/report.h"

namespace shell::cli {

// args[0] is the program's name.
int RunCli(const std::vector<std::string>& args, CliIo& io);

// The entry point's hand-over: standard output and error, a progress bar
// when standard error is a terminal.
int RunCommandLine(int argc, char** argv);

}  // namespace shell::cli
