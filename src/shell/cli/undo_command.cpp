#include <string>

#include "listing/undo.h"
#include "shell/cli/area_run.h"
#include "shell/cli/cli_commands.h"
#include "shell/cli/history_undo_options.h"

namespace shell::cli {

namespace {

std::string Counted(uint32_t n, std::string_view one, std::string_view many) {
  return std::to_string(n) + " " + std::string(n == 1 ? one : many);
}

// What comes back, for the summary line.
std::string WhatComesBack(const listing::UndoResult& result, bool dry_run) {
  uint32_t restored = 0, removed = 0, reverted = 0;
  for (const listing::EntryChange& change : result.changes) {
    switch (change.kind) {
      case listing::EntryChangeKind::Restored: ++restored; break;
      case listing::EntryChangeKind::Removed: ++removed; break;
      case listing::EntryChangeKind::Reverted: ++reverted; break;
    }
  }
  const listing::GenerationInfo& generation = result.generation;
  std::string text = "generation " + std::to_string(generation.id) + " of " + generation.time + " (kept before " +
                     generation.before_what + ", " +
                     Counted(generation.entries, "entry", "entries") + ") " +
                     (dry_run ? "would come back" : "put back") + ": " +
                     Counted(restored, "entry restored", "entries restored") + ", " +
                     std::to_string(removed) + " removed, " + std::to_string(reverted) + " reverted";
  if (result.order_changes) text += ", the entries' order restored";
  if (result.header_changes) text += ", the header restored";
  if (!dry_run && result.kept_id != 0) {
    text += "; the listing it replaced is generation " + std::to_string(result.kept_id);
  }
  return text;
}

const char* StatusWord(listing::EntryChangeKind kind) {
  switch (kind) {
    case listing::EntryChangeKind::Restored: return "RESTORED";
    case listing::EntryChangeKind::Removed: return "REMOVED";
    case listing::EntryChangeKind::Reverted: return "REVERTED";
  }
  return "?";
}

}  // namespace

CLI::App* AddUndoCommand(CLI::App& app, std::string& areas, UndoOptions& options,
                         const CLI::Validator& area_check) {
  CLI::App* undo = app.add_subcommand(
      "undo", "Put a kept generation of one area's listing back: the newest, or the one --to names");
  undo->add_option("AREA", areas, "The area's number")->required()->check(area_check);
  undo->add_option("--to", options.to, "The generation's id, as history shows it")
      ->check(CLI::PositiveNumber);
  undo->add_flag("--force", options.force,
                 "Put it back even though the listing changed since the last change on record");
  undo->add_flag("--dry-run", options.dry_run, "Show what would come back and change nothing");
  return undo;
}

int UndoCommand(CliIo& io, const std::vector<uint16_t>& areas, const UndoOptions& options) {
  if (areas.size() != 1) {
    io.err << "rozodedu: undo takes one area, not " << areas.size() << "\nRun 'rozodedu undo --help' for more.\n";
    return 2;
  }
  Report report;
  report.io = &io;
  report.command = "undo";
  report.dry_run = options.dry_run;
  Session session(report, false, options.dry_run);
  ForEachArea(report, session, areas, [&] {
    const std::string listing_path = report.area.context;
    const listing::UndoResult result =
        listing::UndoListing({listing_path, options.to, options.force, options.dry_run});
    if (result.outcome != listing::UndoOutcome::Done) {
      TellFailure(report, listing_path, result.problem);
      return;
    }
    for (const listing::EntryChange& change : result.changes) {
      report.area.lines.push_back(std::string(StatusWord(change.kind)) + " " + std::to_string(report.area.number) +
                                  " " + change.name);
    }
    report.area.summary = WhatComesBack(result, options.dry_run);
  });
  return report.attention ? 1 : 0;
}

}  // namespace shell::cli
