#pragma once
// The command line's history and undo commands: their options.
#include <CLI/CLI.hpp>
#include <string>

#include "shell/cli/cli_commands.h"

namespace shell::cli {

CLI::App* AddHistoryCommand(CLI::App& app, std::string& areas, HistoryOptions& options,
                            const CLI::Validator& area_check);
CLI::App* AddUndoCommand(CLI::App& app, std::string& areas, UndoOptions& options,
                         const CLI::Validator& area_check);

}  // namespace shell::cli
