#include "shell/cli/cli_main.h"

#include <unistd.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <array>
#include <exception>
#include <string_view>
#include <iostream>
#include <optional>

#include "platform/console/cp437.h"
#include "shell/cli/area_selection.h"
#include "shell/cli/board_config.h"
#include "shell/cli/cli_commands.h"
#include "shell/cli/history_undo_options.h"
#include "shell/cli/journal_run.h"
#include "shell/program.h"
#include "ui/program_state.h"

namespace shell::cli {

namespace {

constexpr const char* kVersion = "rozodedu 2.55";

constexpr const char* kDescription =
    "Keeps the file listings of a KELDORIN board. Started without arguments it is the "
    "interactive program; with a command it runs the same passes without a screen, for "
    "the board's nightly event. Run it in the board directory (where KDNODE.DAT lies) "
    "with the drive map in ROZODEDU_DRIVES.";

constexpr const char* kFooter =
    "AREAS is all, or area numbers and ranges separated by commas: 1-5,8\n"
    "Exit status: 0 all went well, 1 some area failed or needs attention, "
    "2 bad usage or configuration.\n"
    "See rozodedu(1).";

CLI::Validator AreaListCheck() {
  return CLI::Validator(
      [](std::string& text) {
        std::string problem;
        return ParseAreaSelection(text, problem) ? std::string() : problem;
      },
      "all|N|N-M,...", "AREAS");
}

std::string UsageFailure(const CLI::App* /*app*/, const CLI::Error& e) {
  std::string what = e.what();
  if (what.find("subcommand") != std::string::npos) {
    what = "a command is needed: areas, verify, sort, add, history or undo (" + what + ")";
  }
  return "rozodedu: " + what + "\nRun 'rozodedu --help' for more.\n";
}

constexpr std::array<std::string_view, 6> kCommands = {"areas", "verify", "sort",
                                                       "add",   "history", "undo"};

// A first word that is no option and no command: say so, rather than that
// a command is missing.
bool UnknownCommand(const std::vector<std::string>& args, std::ostream& err) {
  if (args.size() < 2 || args[1].empty() || args[1][0] == '-') return false;
  if (std::find(kCommands.begin(), kCommands.end(), args[1]) != kCommands.end()) return false;
  err << "rozodedu: unknown command '" << args[1]
      << "'; the commands are areas, verify, sort, add, history and undo\n"
      << "Run 'rozodedu --help' for more.\n";
  return true;
}

struct Parsed {
  std::string areas;
  std::optional<std::string> dates;
  std::string by;
  VerifyOptions verify;
  SortOptions sort;
  AddOptions add;
  HistoryOptions history;
  UndoOptions undo;
};

void AddDatesOption(CLI::App* command, Parsed& parsed, const char* help) {
  command->add_option("--dates", parsed.dates, help)->check(CLI::IsMember({"file", "today"}));
}

}  // namespace

int RunCli(const std::vector<std::string>& args, CliIo& io) {
  CLI::App app{kDescription, "rozodedu"};
  app.footer(kFooter);
  app.set_version_flag("--version", kVersion, "Print the version and exit");
  app.set_help_flag("-h,--help", "Print this help and exit");
  app.require_subcommand(1);
  app.failure_message(&UsageFailure);
  Parsed parsed;

  CLI::App* areas = app.add_subcommand("areas", "List every area: number, kind, listing and name");

  CLI::App* verify = app.add_subcommand(
      "verify", "Check listings against the disk: missing files, and sizes or dates on request");
  verify->add_option("AREAS", parsed.areas, "all, or numbers and ranges: 1-5,8")
      ->required()
      ->check(AreaListCheck());
  verify->add_flag("--sizes", parsed.verify.sizes, "Rewrite the size of every entry whose file is there");
  AddDatesOption(verify, parsed,
                 "Rewrite the date of every entry whose file is there: the file's own date or today's");
  CLI::Option* purge = verify->add_flag("--purge-missing", parsed.verify.purge_missing,
                                        "Purge the entries of missing files");
  CLI::Option* keep = verify->add_flag_function(
      "--keep-missing", [](int64_t) {}, "Keep the entries of missing files and report them (the default)");
  purge->excludes(keep);
  verify->add_flag("--dry-run", parsed.verify.dry_run, "Report what would change and change nothing");

  CLI::App* sort = app.add_subcommand("sort", "Sort listings by file name or date");
  sort->add_option("AREAS", parsed.areas, "all, or numbers and ranges: 1-5,8")
      ->required()
      ->check(AreaListCheck());
  sort->add_option("--by", parsed.by, "Sort key: name or date")
      ->required()
      ->check(CLI::IsMember({"name", "date"}));
  sort->add_flag("--descending", parsed.sort.descending, "Largest first instead of smallest first");
  sort->add_flag("--dry-run", parsed.sort.dry_run, "Report what would change and change nothing");

  CLI::App* add = app.add_subcommand(
      "add", "Add the files not yet listed whose .ZIP archive holds a FILE_ID.DIZ");
  add->add_option("AREAS", parsed.areas, "all, or numbers and ranges: 1-5,8")
      ->required()
      ->check(AreaListCheck());
  add->add_flag("--create", parsed.add.create, "Write a new listing with its header instead of appending");
  AddDatesOption(add, parsed, "The entries' dates: the file's own (the default) or today's");
  add->add_flag("--dry-run", parsed.add.dry_run, "Report what would be added and write nothing");

  CLI::App* history = AddHistoryCommand(app, parsed.areas, parsed.history, AreaListCheck());
  CLI::App* undo = AddUndoCommand(app, parsed.areas, parsed.undo, AreaListCheck());

  if (UnknownCommand(args, io.err)) return 2;
  std::vector<const char*> argv;
  for (const std::string& arg : args) argv.push_back(arg.c_str());
  try {
    app.parse(static_cast<int>(argv.size()), argv.data());
  } catch (const CLI::ParseError& e) {
    return app.exit(e, io.out, io.err) == 0 ? 0 : 2;
  }

  std::string problem = CheckStartingPlace();
  if (problem.empty()) {
    ui::ResetState();
    ReadBoardConfig(problem);
  }
  if (!problem.empty()) {
    io.err << "rozodedu: " << platform::Cp437ToUtf8(problem) << '\n';
    return 2;
  }
  const JournalRun journal_run(io);
  if (areas->parsed()) return AreasCommand(io);

  const std::optional<AreaSelection> selection = ParseAreaSelection(parsed.areas, problem);
  const std::vector<uint16_t> chosen = SelectedAreas(*selection, ui::State().AreaCount, problem);
  if (chosen.empty()) {
    io.err << "rozodedu: " << problem << '\n';
    return 2;
  }
  if (history->parsed()) return HistoryCommand(io, chosen, parsed.history);
  if (undo->parsed()) return UndoCommand(io, chosen, parsed.undo);
  if (verify->parsed()) {
    parsed.verify.dates = parsed.dates.has_value();
    parsed.verify.use_file_date = parsed.dates == "file";
    return VerifyCommand(io, chosen, parsed.verify);
  }
  if (sort->parsed()) {
    parsed.sort.by_date = parsed.by == "date";
    return SortCommand(io, chosen, parsed.sort);
  }
  parsed.add.use_file_date = parsed.dates.value_or("file") == "file";
  return AddCommand(io, chosen, parsed.add);
}

int RunCommandLine(int argc, char** argv) {
  std::vector<std::string> args(argv, argv + argc);
  CliIo io{std::cout, std::cerr, isatty(STDERR_FILENO) != 0};
  try {
    return RunCli(args, io);
  } catch (const std::exception& e) {
    std::cerr << "rozodedu: " << e.what() << '\n';
    return 1;
  }
}

}  // namespace shell::cli
