// history: per area, the newest events the journal has on record for its
// listing, the generations kept of it and the uploads of its area in the
// trash. One line each, status word and area number first, then a summary
// line; with --json, one object a line.
#include <string>
#include <vector>

#include "listing/generations.h"
#include "listing/journal.h"
#include "platform/clock.h"
#include "platform/console/cp437.h"
#include "platform/own_folder.h"
#include "shell/cli/board_config.h"
#include "shell/cli/cli_commands.h"
#include "shell/cli/history_undo_options.h"
#include "shell/cli/json.h"
#include "ui/program_state.h"

namespace shell::cli {

namespace folder = platform::own_folder;

namespace {

constexpr std::string_view kErased = "erased upload ";
constexpr std::string_view kTrashNote = " (moved to the trash as ";

struct TrashedUpload {
  std::string file;       // as the journal names it (UTF-8)
  std::string stored_as;  // its name in the trash
  std::string time;       // when it was erased
  uint64_t size = 0;
};

struct AreaHistory {
  uint16_t number = 0;
  ui::AreaRecord record;
  std::string listing;  // the listing's DOS path (CP437)
  std::vector<listing::JournalLine> events;
  size_t events_on_record = 0;
  std::vector<listing::GenerationInfo> generations;
  std::vector<TrashedUpload> trash;
};

// An erase that moved the upload into the trash, if this line tells one.
std::optional<TrashedUpload> TrashedBy(const listing::JournalLine& line) {
  if (line.what.rfind(kErased, 0) != 0) return std::nullopt;
  const size_t note = line.what.find(kTrashNote);
  if (note == std::string::npos || line.what.back() != ')') return std::nullopt;
  TrashedUpload upload;
  upload.file = line.what.substr(kErased.size(), note - kErased.size());
  const size_t from = note + kTrashNote.size();
  upload.stored_as = line.what.substr(from, line.what.size() - 1 - from);
  upload.time = line.time;
  return upload;
}

std::string Counted(size_t n, std::string_view one, std::string_view many) {
  return std::to_string(n) + " " + std::string(n == 1 ? one : many);
}

void PrintText(CliIo& io, const AreaHistory& area) {
  const std::string number = std::to_string(area.number);
  for (const listing::JournalLine& event : area.events) {
    io.out << "EVENT " << number << " " << event.time << " " << event.mode << " " << event.what << '\n';
  }
  for (const listing::GenerationInfo& generation : area.generations) {
    io.out << "GENERATION " << number << " " << generation.id << " ";
    if (!generation.readable) {
      io.out << "damaged: its header cannot be read\n";
      continue;
    }
    io.out << generation.time << " " << Counted(generation.fingerprint.size, "byte", "bytes") << ", "
           << Counted(generation.entries, "entry", "entries") << " (kept before "
           << platform::Cp437ToUtf8(generation.before_what) << ")\n";
  }
  for (const TrashedUpload& upload : area.trash) {
    io.out << "TRASH " << number << " " << upload.stored_as << " " << Counted(upload.size, "byte", "bytes")
           << " (erased upload " << upload.file << " at " << upload.time << ")\n";
  }
  std::string events = Counted(area.events_on_record, "event", "events") + " on record";
  if (area.events.size() < area.events_on_record) events += " (the newest " + std::to_string(area.events.size()) + " shown)";
  io.out << platform::Cp437ToUtf8("AREA " + number + " \"" + area.record.AreaName + "\" history: ") << events << ", "
         << Counted(area.generations.size(), "generation", "generations") << " kept, "
         << Counted(area.trash.size(), "upload", "uploads") << " in the trash\n";
}

JsonObject AreaObject(const AreaHistory& area, std::string_view type) {
  JsonObject object;
  object.Utf8("type", type).Area(area.number, area.record.AreaName, area.record.IsCdRom).Text("listing", area.listing);
  return object;
}

void PrintJson(CliIo& io, const AreaHistory& area) {
  for (const listing::JournalLine& event : area.events) {
    JsonObject object = AreaObject(area, "event");
    object.Utf8("time", event.time).Utf8("mode", event.mode).Utf8("event", event.what);
    if (event.fingerprint) {
      const std::string fingerprint = listing::FingerprintText(*event.fingerprint);
      object.Number("size", static_cast<int64_t>(event.fingerprint->size))
          .Utf8("checksum", fingerprint.substr(fingerprint.find(':') + 1));
    } else {
      object.Null("size").Null("checksum");
    }
    io.out << object.Json() << '\n';
  }
  for (const listing::GenerationInfo& generation : area.generations) {
    JsonObject object = AreaObject(area, "generation");
    object.Number("id", generation.id).Bool("readable", generation.readable);
    if (generation.readable) {
      object.Utf8("time", generation.time)
          .Number("size", static_cast<int64_t>(generation.fingerprint.size))
          .Number("entries", generation.entries)
          .Text("kept_before", generation.before_what);
    }
    io.out << object.Json() << '\n';
  }
  for (const TrashedUpload& upload : area.trash) {
    JsonObject object = AreaObject(area, "trash");
    object.Utf8("file", upload.file).Utf8("stored_as", upload.stored_as).Utf8("time", upload.time)
        .Number("size", static_cast<int64_t>(upload.size));
    io.out << object.Json() << '\n';
  }
  JsonObject summary = AreaObject(area, "area");
  summary.Number("events", static_cast<int64_t>(area.events_on_record))
      .Number("events_shown", static_cast<int64_t>(area.events.size()))
      .Number("generations", static_cast<int64_t>(area.generations.size()))
      .Number("trash", static_cast<int64_t>(area.trash.size()));
  io.out << summary.Json() << '\n';
}

}  // namespace

CLI::App* AddHistoryCommand(CLI::App& app, std::string& areas, HistoryOptions& options,
                            const CLI::Validator& area_check) {
  CLI::App* history = app.add_subcommand(
      "history", "Show what the journal has on record for each area, its kept generations and its trash");
  history->add_option("AREAS", areas, "all, or numbers and ranges: 1-5,8")->required()->check(area_check);
  history->add_option("--limit", options.limit, "The newest events shown per area (10 unless given)")
      ->check(CLI::NonNegativeNumber);
  history->add_flag("--json", options.json, "One JSON object a line instead of text");
  return history;
}

int HistoryCommand(CliIo& io, const std::vector<uint16_t>& areas, const HistoryOptions& options) {
  int code = 0;
  std::string problem;
  std::vector<listing::JournalLine> journal;
  for (const std::string& text : listing::ReadJournal(problem)) {
    if (auto line = listing::ParseJournalLine(text)) journal.push_back(std::move(*line));
  }
  if (!problem.empty()) {
    io.err << "rozodedu: the journal cannot be read: " << problem << '\n';
    code = 1;
  }
  std::string trash_problem;
  const std::string trash_dir =
      folder::Subfolder(folder::Locate(ui::State().StartDir), "trash", false, trash_problem);
  const std::vector<folder::TrashItem> in_trash = folder::TrashItems(trash_dir);

  for (uint16_t number : areas) {
    AreaHistory area;
    area.number = number;
    if (!ReadAreaRecord(number, area.record, problem)) {
      io.out << "ERROR " << number << " KDFAREA.DAT " << platform::Cp437ToUtf8(problem) << '\n';
      code = 1;
      continue;
    }
    area.listing = ListingPathOf(number, area.record);
    const std::string key = platform::Cp437ToUtf8(listing::ListingKey(area.listing));
    std::vector<listing::JournalLine> on_record;
    for (const listing::JournalLine& line : journal) {
      if (line.listing != key) continue;
      on_record.push_back(line);
      if (auto upload = TrashedBy(line)) {
        for (const folder::TrashItem& item : in_trash) {
          if (item.name != upload->stored_as) continue;
          upload->size = item.size;
          area.trash.push_back(*upload);
        }
      }
    }
    area.events_on_record = on_record.size();
    const size_t shown = std::min<size_t>(on_record.size(), options.limit);
    area.events.assign(on_record.end() - static_cast<std::ptrdiff_t>(shown), on_record.end());
    area.generations = listing::ListGenerations(area.listing, problem);
    if (!problem.empty()) {
      io.out << "ERROR " << number << " " << platform::Cp437ToUtf8(area.listing) << " generations cannot be read: "
             << problem << '\n';
      code = 1;
    }
    if (options.json) {
      PrintJson(io, area);
    } else {
      PrintText(io, area);
    }
  }
  return code;
}

}  // namespace shell::cli
