/*
 * Turns a command line into one run of a command and its exit code. The CLI11 parser fills a
 * Parsed; what it cannot place is left over on purpose, so that unknown words and options are
 * refused in the program's own words. The values are then checked and turned into each command's
 * options, the named files are tried, the board is read into the program state, and the areas are
 * chosen against it. Only then does the command run. Usage and configuration trouble ends with 2
 * before that point.
 */
#include "shell/cli/cli_main.h"

#include <unistd.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <exception>
#include <iostream>
#include <optional>
#include <regex>
#include <string_view>

#include "builder/description_list.h"
#include "platform/console/cp437.h"
#include "platform/dos/dos.h"
#include "platform/host/host_files.h"
#include "platform/locale_text.h"
#include "shell/cli/area_selection.h"
#include "shell/cli/board_config.h"
#include "shell/cli/cli_commands.h"
#include "shell/cli/export/export_command.h"
#include "shell/cli/journal_run.h"
#include "shell/program.h"
#include "ui/program_state.h"
#include "ui/text_helpers.h"

namespace shell::cli {

namespace {

constexpr const char* kVersion = "rozodedu 2.55";

// Wrapped by hand: the help prints it as it stands.
constexpr const char* kDescription =
    "Keeps the file listings of a KELDORIN board. Started without arguments it is\n"
    "the interactive program; with a command it runs the same passes without a\n"
    "screen, for the board's nightly event. Run it in the board directory (where\n"
    "KDNODE.DAT lies) with the drive map in ROZODEDU_DRIVES.";

constexpr const char* kAreasText =
    "AREAS is one or more of: all, disk, cd-rom; area numbers and ranges (1-5,8);\n"
    "area names or name patterns with * and ? (\"Games*\"), without regard to case.\n";

constexpr const char* kExitText =
    "Exit status: 0 all went well, 1 some area failed or needs attention,\n"
    "2 bad usage or configuration. See rozodedu(1).";

// The descriptions file is read whole; a list of descriptions is far smaller.
constexpr size_t kDescriptionsLimit = 16u << 20;

// The parser writes straight into these fields through the references bound in RunCli, so the
// object has to outlive the parse. Commands share fields where they share options: --dates of
// verify and of add both land in `dates`, and FinishOptions gives each its own meaning.
struct Parsed {
  std::vector<std::string> areas;
  std::string dates;  // checked by ourselves, so that messages are ours
  std::string by;
  // Gives the flag a place to land; CheckOptions asks the parser itself whether --keep-missing was
  // given.
  bool keep_missing = false;
  std::vector<std::string> only, exclude;
  // Optional, so that a text given but blank can be refused while an option left out means no
  // default.
  std::optional<std::string> default_description;
  std::string descriptions_path;
  bool quiet = false, verbose = false, json = false;
  std::string log_path;
  VerifyOptions verify;
  SortOptions sort;
  AddOptions add;
  ExportOptions exporting;
  std::string format = "text";
  HistoryOptions history;
  UndoOptions undo;
};

// The command line could not be used; nothing has been looked at yet.
struct Usage {
  std::string problem;
  // Stands when the trouble cannot be tied to one command; otherwise the command's own help is
  // named.
  std::string help = "rozodedu --help";
};

CLI::App* AddCommandTo(CLI::App& app, const char* name, const char* description, bool takes_areas,
                       Parsed& parsed) {
  CLI::App* command = app.add_subcommand(name, description);
  command->group("Commands");
  // Words and options the command does not know are kept in remaining() instead of ending the
  // parse, and UnknownArgument words the refusal.
  command->allow_extras();
  command->footer(std::string(takes_areas ? kAreasText : "") + kExitText);
  if (takes_areas) {
    // Zero areas are accepted here so that CheckOptions can name the forms AREAS takes when none
    // is given.
    command->add_option("AREAS", parsed.areas, "The areas to work on (below)")->expected(0, -1)->type_name("");
  }
  return command;
}

void AddOutputOptions(CLI::App* command, Parsed& parsed) {
  command->add_flag("--quiet", parsed.quiet, "Print only changes and problems");
  command->add_flag("--verbose", parsed.verbose, "Print every file looked at, too");
  command->add_flag("--json", parsed.json, "One JSON object a line instead of text");
  command->add_option("--log", parsed.log_path, "Append every line printed to FILE")->type_name("FILE");
}

// An option bound to a vector would otherwise swallow the words after its value. With
// allow_extra_args(false) each --only or --exclude takes one mask, so in "verify --only *.ZIP 3"
// the 3 is still an area; several masks need the option repeated.
void AddMaskOptions(CLI::App* command, Parsed& parsed) {
  command->add_option("--only", parsed.only, "Work only on files matching MASK")
      ->type_name("MASK")
      ->allow_extra_args(false);
  command->add_option("--exclude", parsed.exclude, "Leave out files matching MASK")
      ->type_name("MASK")
      ->allow_extra_args(false);
}

void AddDatesOption(CLI::App* command, Parsed& parsed, const char* help) {
  command->add_option("--dates", parsed.dates, help)->type_name("file|today");
}

// A lone "-" counts as a word, not as an option.
bool LooksLikeOption(std::string_view argument) {
  return argument.size() > 1 && argument[0] == '-';
}

std::string Quoted(std::string_view text) { return "'" + std::string(text) + "'"; }

// The option a parsing failure is about, as the parser's message names it.
std::string OptionIn(const std::string& message) {
  // Takes the first thing in the message that looks like an option, such as --limit, and stops at
  // the first character that is neither a letter nor a dash. Static, so the pattern is built once.
  static const std::regex kOption("(--?[A-Za-z][-A-Za-z]*)");
  std::smatch found;
  return std::regex_search(message, found, kOption) ? found.str(1) : std::string();
}

// A parsing failure in the program's own words.
std::string ParseFailure(const CLI::ParseError& error) {
  const std::string option = OptionIn(error.what());
  // The kind of failure shows only in the exception's class. A failure of another kind, or a bad
  // value whose option the message does not name, falls through to the general sentence.
  if (dynamic_cast<const CLI::ArgumentMismatch*>(&error) != nullptr) {
    return option.empty() ? "an option is missing its value" : "option " + option + " needs a value";
  }
  if (dynamic_cast<const CLI::ConversionError*>(&error) != nullptr && !option.empty()) {
    return "option " + option + " takes no such value";
  }
  return "the command line cannot be read";
}

// Options of any command, for telling where a misplaced one belongs.
std::optional<std::string> CommandWithOption(const CLI::App& app, const std::string& option) {
  // Given "--by=date", the value is cut off and the dashes are skipped, so "by" is compared with
  // the long names. An argument made of dashes alone belongs to no command.
  const std::string name = option.substr(0, option.find('='));
  const size_t letters = name.find_first_not_of('-');
  if (letters == std::string::npos) return std::nullopt;
  // An empty filter yields every command defined, whereas get_subcommands() without an argument
  // yields those found on the command line. With an option several commands share, the first one
  // defined is named.
  for (const CLI::App* command : app.get_subcommands({})) {
    for (const CLI::Option* known : command->get_options()) {
      if (known->check_lname(name.substr(letters))) return command->get_name();
    }
  }
  return std::nullopt;
}

// "areas, verify, sort and add": the commands as they were defined.
std::string CommandNames(const CLI::App& app, std::string_view last_joiner) {
  const std::vector<const CLI::App*> commands = app.get_subcommands({});
  std::string names;
  for (size_t i = 0; i < commands.size(); ++i) {
    // The joiner goes before the last name and commas between the others: three names with "or"
    // read "a, b or c".
    if (i > 0) names += i + 1 == commands.size() ? " " + std::string(last_joiner) + " " : ", ";
    names += commands[i]->get_name();
  }
  return names;
}

// What the program's own words were given that it does not know.
std::optional<Usage> UnknownTopLevel(const CLI::App& app, bool command_given) {
  const std::vector<std::string> extras = app.remaining();
  if (extras.empty()) {
    // With no command given this function always returns a Usage, either here or below;
    // UnknownArgument relies on that.
    if (command_given) return std::nullopt;
    return Usage{"a command is needed: " + CommandNames(app, "or")};
  }
  const std::string& first = extras.front();
  if (!LooksLikeOption(first)) {
    return Usage{"unknown command " + Quoted(first) + "; the commands are " + CommandNames(app, "and")};
  }
  std::string problem = "unknown option " + Quoted(first);
  // For "rozodedu --by=date sort 1" the message goes on to say that the option belongs after its
  // command: rozodedu sort ... --by=date.
  if (const std::optional<std::string> owner = CommandWithOption(app, first)) {
    problem += "; it goes after its command: rozodedu " + *owner + " ... " + first;
  }
  return Usage{problem};
}

std::optional<Usage> UnknownArgument(const CLI::App& app, const CLI::App* command) {
  // Must stay in front: it returns a refusal whenever `command` is null, which makes the use of
  // `command` below valid.
  if (std::optional<Usage> bad = UnknownTopLevel(app, command != nullptr)) return bad;
  const std::vector<std::string> extras = command->remaining();
  if (extras.empty()) return std::nullopt;
  const std::string help = "rozodedu " + command->get_name() + " --help";
  const std::string& first = extras.front();
  if (LooksLikeOption(first)) {
    return Usage{"unknown option " + Quoted(first) + " for " + command->get_name(), help};
  }
  // A leftover plain word points to a command without AREAS, since AREAS takes any number of
  // words.
  return Usage{command->get_name() + " takes no arguments: " + Quoted(first), help};
}

// The help to point to: the command's own when one was named.
std::string HelpFor(const CLI::App& app, const std::vector<std::string>& args) {
  // Goes by the raw arguments, because after a failed parse the parser need not have recorded the
  // command. The first argument that equals a command's name decides; args[0] is the program
  // itself.
  for (size_t i = 1; i < args.size(); ++i) {
    for (const CLI::App* command : app.get_subcommands({})) {
      if (args[i] == command->get_name()) return "rozodedu " + args[i] + " --help";
    }
  }
  return "rozodedu --help";
}

// Stops at the first mask that is no DOS pattern. It runs before FinishOptions hands the lists to
// the commands.
std::optional<Usage> CheckMasks(const Parsed& parsed, const std::string& help) {
  for (const auto* masks : {&parsed.only, &parsed.exclude}) {
    for (const std::string& mask : *masks) {
      if (!platform::dos::IsWildcardPattern(mask)) {
        return Usage{Quoted(mask) + " is no DOS file mask: write a name with * and ?, such as *.GIF", help};
      }
    }
  }
  return std::nullopt;
}

// False also for an option the command does not have, so a check can ask about any option without
// knowing the command. Takes answers the other question, whether the command has the option at
// all.
bool Given(const CLI::App* command, const char* option) {
  const CLI::Option* found = command->get_option_no_throw(option);
  return found != nullptr && found->count() > 0;
}

bool Takes(const CLI::App* command, const char* option) {
  return command->get_option_no_throw(option) != nullptr;
}

// What the parser leaves to us: values, pairs that exclude each other,
// what a command must have. Each check goes by the options the command
// has, so that a new command gets the checks of the options it takes.
std::optional<Usage> CheckOptions(const CLI::App* command, Parsed& parsed) {
  const std::string name = command->get_name();
  const std::string help = "rozodedu " + name + " --help";
  // The checks run in order and the first that fails is the one reported.
  if (Takes(command, "AREAS") && parsed.areas.empty()) {
    return Usage{name + " needs AREAS: all, disk, cd-rom, numbers such as 1-5,8, or area names", help};
  }
  if (parsed.quiet && parsed.verbose) return Usage{"--quiet and --verbose exclude each other", help};
  // Asks whether the option was given, not whether the text is empty: leaving --dates out is fine,
  // but an empty value is refused.
  if (Given(command, "--dates") && parsed.dates != "file" && parsed.dates != "today") {
    return Usage{"--dates takes file or today, not " + Quoted(parsed.dates), help};
  }
  if (Given(command, "--purge-missing") && Given(command, "--keep-missing")) {
    return Usage{"--purge-missing and --keep-missing exclude each other", help};
  }
  // Takes, not Given, because a command with --by must be told its key; there is no default order.
  if (Takes(command, "--by")) {
    if (!Given(command, "--by")) return Usage{name + " needs --by=name or --by=date", help};
    if (parsed.by != "name" && parsed.by != "date") {
      return Usage{"--by takes name or date, not " + Quoted(parsed.by), help};
    }
  }
  if (Given(command, "--format") && parsed.format != "text" && parsed.format != "html" &&
      parsed.format != "json") {
    return Usage{"--format takes text, html or json, not " + Quoted(parsed.format), help};
  }
  // Both ends are allowed, so 0 passes and -1 is refused. Without the option the optional is empty
  // and the check is skipped.
  if (parsed.exporting.new_days && (*parsed.exporting.new_days < 0 || *parsed.exporting.new_days > kMaxNewDays)) {
    return Usage{"--new-days takes a number of days from 0 to " + std::to_string(kMaxNewDays), help};
  }
  // An empty optional does not equal 0, so this catches a 0 that was typed and not a missing --to.
  if (Given(command, "--to") && parsed.undo.to == 0u) {
    return Usage{"--to takes the id of a generation, as history shows it", help};
  }
  if (std::optional<Usage> bad = CheckMasks(parsed, help)) return bad;
  // Tested after the same conversion and trimming that FinishOptions applies. A text of blanks
  // would otherwise end up empty, which AddOptions reads as no default.
  if (parsed.default_description &&
      ui::TrimBlanks(platform::LocaleTextToCp437(*parsed.default_description)).empty()) {
    return Usage{"--default-description needs a text", help};
  }
  return std::nullopt;
}

// The files the options name: the log must take lines and the list of
// descriptions must be there before anything changes.
std::optional<std::string> OpenNamedFiles(Parsed& parsed) {
  std::string why;
  // This only tries whether the log can be appended to; the lines themselves are written later,
  // through the path in the output options.
  if (!parsed.log_path.empty() && !platform::host_files::CanAppend(parsed.log_path, why)) {
    return "cannot write to the log " + parsed.log_path + ": " + why;
  }
  if (!parsed.descriptions_path.empty()) {
    std::optional<std::string> bytes =
        platform::host_files::ReadWhole(parsed.descriptions_path, kDescriptionsLimit, why);
    if (!bytes) return "cannot read the descriptions file " + parsed.descriptions_path + ": " + why;
    // Faulty lines in the list do not stop the run here: they travel with the list in `problems`
    // to the add command.
    GivenDescriptions given;
    given.path = parsed.descriptions_path;
    given.list = builder::ParseDescriptionList(*bytes, given.problems);
    parsed.add.descriptions = std::move(given);
  }
  return std::nullopt;
}

int Refuse(CliIo& io, const Usage& usage) {
  io.err << "rozodedu: " << usage.problem << "\nRun '" << usage.help << "' for more.\n";
  return 2;
}

// Runs after CheckOptions, so the words compared here are known to be valid. A missing --dates
// means different things: verify then leaves dates alone, while add uses the file's own date. With
// --dates=today, verify.dates is true and use_file_date is false for both.
void FinishOptions(Parsed& parsed) {
  parsed.verify.dates = !parsed.dates.empty();
  parsed.verify.use_file_date = parsed.dates == "file";
  parsed.verify.masks = {parsed.only, parsed.exclude};
  parsed.sort.by_date = parsed.by == "date";
  parsed.add.use_file_date = parsed.dates != "today";
  parsed.add.masks = {parsed.only, parsed.exclude};
  if (parsed.default_description) {
    parsed.add.default_description = ui::TrimBlanks(platform::LocaleTextToCp437(*parsed.default_description));
  }
}

}  // namespace

// Expects the program name in args[0], as main gets it. The steps go from cheap to costly: the
// command line alone, then the files it names, then the board, then the areas. A new check belongs
// as early as its input allows, so that a run that cannot work is refused before a command has
// begun.
int RunCli(const std::vector<std::string>& args, CliIo& io) {
  CLI::App app{kDescription, "rozodedu"};
  app.footer(std::string(kAreasText) + kExitText);
  app.set_version_flag("--version", kVersion, "Print the version and exit");
  app.set_help_flag("-h,--help", "Print this help and exit");
  app.allow_extras();
  app.get_formatter()->column_width(26);
  // The help in the program's own words; subcommands share the formatter.
  app.get_formatter()->label("SUBCOMMAND", "COMMAND");
  app.get_formatter()->label("SUBCOMMANDS", "COMMAND");
  app.get_formatter()->label("Positionals", "Arguments");
  Parsed parsed;

  CLI::App* areas = AddCommandTo(app, "areas", "List every area: number, kind, listing, name", false, parsed);
  // Added by itself, because AddOutputOptions would also bring --quiet, --verbose and --log, which
  // this command does not offer.
  areas->add_flag("--json", parsed.json, "One JSON object a line instead of text");

  CLI::App* verify = AddCommandTo(app, "verify", "Check listings against the disk", true, parsed);
  verify->add_flag("--sizes", parsed.verify.sizes, "Rewrite the size of every entry found");
  AddDatesOption(verify, parsed, "Rewrite dates: the file's own or today's");
  verify->add_flag("--purge-missing", parsed.verify.purge_missing, "Purge the entries of missing files");
  verify->add_flag("--keep-missing", parsed.keep_missing, "Keep and report them (the default)");
  AddMaskOptions(verify, parsed);
  verify->add_flag("--dry-run", parsed.verify.dry_run, "Report what would change, change nothing");
  AddOutputOptions(verify, parsed);

  CLI::App* sort = AddCommandTo(app, "sort", "Sort listings by file name or date", true, parsed);
  sort->add_option("--by", parsed.by, "Sort key")->type_name("name|date");
  sort->add_flag("--descending", parsed.sort.descending, "Largest first");
  sort->add_flag("--dry-run", parsed.sort.dry_run, "Report what would change, change nothing");
  AddOutputOptions(sort, parsed);

  CLI::App* add = AddCommandTo(app, "add", "Add the files not yet listed", true, parsed);
  add->add_flag("--create", parsed.add.create, "Write a new listing instead of appending");
  AddDatesOption(add, parsed, "The entries' dates: the file's own or today's");
  add->add_option("--default-description", parsed.default_description, "For files with no other")
      ->type_name("TEXT");
  add->add_option("--descriptions", parsed.descriptions_path, "DESCRIPT.ION or FILES.BBS list")
      ->type_name("FILE");
  AddMaskOptions(add, parsed);
  add->add_flag("--dry-run", parsed.add.dry_run, "Report what would be added, write nothing");
  AddOutputOptions(add, parsed);

  // Left without AddOutputOptions: the export writes to its own output and takes its form from
  // --format.
  CLI::App* export_list =
      AddCommandTo(app, "export", "Publish listings: a bulletin, a web page or JSON", true, parsed);
  export_list->add_option("--new-days", parsed.exporting.new_days, "Only entries dated today - N or later")
      ->type_name("N");
  export_list->add_option("--format", parsed.format, "text (the default), html or json")
      ->type_name("FORMAT");
  export_list->add_option("--output", parsed.exporting.output, "The file to write, replaced whole")
      ->type_name("FILE");

  CLI::App* history =
      AddCommandTo(app, "history", "What is on record: events, generations, trash", true, parsed);
  history->add_option("--limit", parsed.history.limit, "The newest N events of each area (10)")->type_name("N");
  AddOutputOptions(history, parsed);

  CLI::App* undo = AddCommandTo(app, "undo", "Put a kept generation of a listing back", true, parsed);
  undo->add_option("--to", parsed.undo.to, "The generation history shows as ID")->type_name("ID");
  undo->add_flag("--force", parsed.undo.force, "Even over a listing changed since");
  undo->add_flag("--dry-run", parsed.undo.dry_run, "Show what would come back, change nothing");
  AddOutputOptions(undo, parsed);

  std::vector<const char*> argv;
  // The pointers lead into the strings of `args`, which must stay unchanged until the parse is
  // over.
  for (const std::string& arg : args) argv.push_back(arg.c_str());
  try {
    // CLI11 reports --help and --version by throwing as well. Their class, Success, derives from
    // ParseError, so it has to be caught first or asking for help would be refused as bad usage.
    app.parse(static_cast<int>(argv.size()), argv.data());
  } catch (const CLI::Success& done) {
    return app.exit(done, io.out, io.err);  // --help, --version
  } catch (const CLI::ParseError& error) {
    return Refuse(io, Usage{ParseFailure(error), HelpFor(app, args)});
  }
  const std::vector<CLI::App*> chosen = app.get_subcommands();
  const CLI::App* command = chosen.empty() ? nullptr : chosen.front();
  if (std::optional<Usage> bad = UnknownArgument(app, command)) return Refuse(io, *bad);
  // `command` cannot be null from here on: UnknownArgument has refused a line without a command.
  if (std::optional<Usage> bad = CheckOptions(command, parsed)) return Refuse(io, *bad);
  FinishOptions(parsed);

  // The export's output is made beside its place at once, so that a path
  // that cannot be written is refused before any listing is read.
  parsed.exporting.format = ExportFormatNamed(parsed.format);
  // Lives until RunCli returns, because ExportCommand at the end writes to what is opened here.
  ExportOutput export_output;
  if (command == export_list && !OpenExportOutput(parsed.exporting, io, export_output)) return 2;

  std::optional<std::string> problem = OpenNamedFiles(parsed);
  if (!problem) {
    std::string config_problem = CheckStartingPlace();
    if (config_problem.empty()) {
      // Clears the state before the board is read, so that nothing set earlier in the process
      // carries over into this run.
      ui::ResetState();
      // The result can be passed over because each failing path of ReadBoardConfig fills in
      // config_problem, which is tested next.
      ReadBoardConfig(config_problem);
    }
    // Configuration messages are in CP437 and are converted here; those of OpenNamedFiles go out
    // as they are.
    if (!config_problem.empty()) problem = platform::Cp437ToUtf8(config_problem);
  }
  if (problem) {
    io.err << "rozodedu: " << *problem << '\n';
    return 2;
  }

  Output output;
  output.io = &io;
  output.options.verbosity = parsed.quiet ? Verbosity::Quiet : parsed.verbose ? Verbosity::Verbose : Verbosity::Normal;
  output.options.json = parsed.json;
  output.options.log_path = parsed.log_path;
  // Needs a name: an unnamed object would end with this statement, while this one lasts until the
  // command has returned.
  const JournalRun journal_run(io);
  // Has to leave before ChooseAreas, since this command takes no AREAS and the list would be
  // empty.
  if (command == areas) return AreasCommand(output);

  std::string choice_problem;
  // Resolved only now because words, names and number ranges are matched against the board just
  // read into the state.
  const std::optional<std::vector<ChosenArea>> areas_chosen = ChooseAreas(parsed.areas, choice_problem);
  if (!areas_chosen) {
    io.err << "rozodedu: " << choice_problem << '\n';
    return 2;
  }
  if (command == history) return HistoryCommand(output, *areas_chosen, parsed.history);
  if (command == undo) return UndoCommand(output, *areas_chosen, parsed.undo);
  if (command == verify) return VerifyCommand(output, *areas_chosen, parsed.verify);
  if (command == sort) return SortCommand(output, *areas_chosen, parsed.sort);
  if (command == export_list) {
    return ExportCommand(io, *areas_chosen, parsed.exporting, export_output);
  }
  // What is left is add. A new command needs its own line above this one, or it would run as add.
  return AddCommand(output, *areas_chosen, parsed.add);
}

int RunCommandLine(int argc, char** argv) {
  std::vector<std::string> args(argv, argv + argc);
  CliIo io{std::cout, std::cerr, isatty(STDERR_FILENO) != 0};
  try {
    // An exception that gets out of a command becomes one line on the error stream and exit code
    // 1, rather than ending the process abruptly.
    return RunCli(args, io);
  } catch (const std::exception& e) {
    std::cerr << "rozodedu: " << e.what() << '\n';
    return 1;
  }
}

}  // namespace shell::cli
