// history: per area, the newest events the journal has on record for its
// listing, the generations kept of it and the uploads of its area in the
// trash. One line each, status word and area number first, then a summary
// line; with --json, one object a line.
#include <string>
#include <vector>

#include "listing/history/generations.h"
#include "listing/history/journal.h"
#include "platform/clock.h"
#include "platform/console/cp437.h"
#include "platform/host/own_folder.h"
#include "shell/cli/board_config.h"
#include "shell/cli/cli_commands.h"
#include "shell/cli/json.h"
#include "shell/cli/output.h"
#include "ui/program_state.h"

namespace shell::cli {

namespace folder = platform::own_folder;

namespace {

// TrashedBy knows an erase by these exact words, spaces included; if the journal's wording
// changes, these must change with it or the trash goes unlisted.
constexpr std::string_view kErased = "erased upload ";
constexpr std::string_view kTrashNote = " (moved to the trash as ";

// TrashedBy fills in all but the size, which HistoryCommand takes from the item found in the
// trash.
struct TrashedUpload {
  std::string file;       // as the journal names it (UTF-8)
  std::string stored_as;  // its name in the trash
  std::string time;       // when it was erased
  uint64_t size = 0;
};

// What TellArea needs for one area. The events are cut to the limit, while events_on_record keeps
// the full count for the summary.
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
  // Searching backwards from position 0 can match only there, so this tests how the text begins.
  if (line.what.rfind(kErased, 0) != 0) return std::nullopt;
  const size_t note = line.what.find(kTrashNote);
  // An erase without the note did not go to the trash under a known name, so it gives nothing.
  if (note == std::string::npos || line.what.back() != ')') return std::nullopt;
  TrashedUpload upload;
  upload.file = line.what.substr(kErased.size(), note - kErased.size());
  const size_t from = note + kTrashNote.size();
  // Leaves out the closing parenthesis: "erased upload A.ZIP (moved to the trash as B.ZIP)" gives
  // file A.ZIP and stored_as B.ZIP.
  upload.stored_as = line.what.substr(from, line.what.size() - 1 - from);
  upload.time = line.time;
  return upload;
}

// Only exactly one takes the singular, so zero reads "0 events".
std::string Counted(size_t n, std::string_view one, std::string_view many) {
  return std::to_string(n) + " " + std::string(n == 1 ? one : many);
}

// The fields every history line about an area begins with.
JsonObject Event(const AreaHistory& area, std::string_view event) {
  JsonObject object;
  object.Utf8("event", event).Utf8("command", "history");
  // Raw, because the nested object is JSON already and must not be quoted as a string.
  object.Raw("area", JsonObject().Area(area.number, area.record.AreaName, area.record.IsCdRom).Json());
  return object;
}

std::string Head(const AreaHistory& area, std::string_view word) {
  return std::string(word) + " " + std::to_string(area.number) + " ";
}

// The journal's texts are UTF-8 already; the lines go out as CP437.
std::string Cp437(std::string_view utf8) { return platform::Utf8ToCp437(utf8); }

// Writes the area's events, generations and trash in that order, then the summary, which comes
// even when all three are empty. Each Emit gets the same fact twice, as a text line and as a JSON
// object.
void TellArea(Output& output, const AreaHistory& area) {
  for (const listing::JournalLine& event : area.events) {
    JsonObject json = Event(area, "journal");
    json.Utf8("time", event.time).Utf8("mode", event.mode).Utf8("change", event.what);
    if (event.fingerprint) {
      const std::string fingerprint = listing::FingerprintText(*event.fingerprint);
      // The checksum is what follows the colon in the fingerprint's text. Without a colon, find
      // gives npos, adding 1 wraps it to 0, and the whole text is used.
      json.Number("size", static_cast<int64_t>(event.fingerprint->size))
          .Utf8("checksum", fingerprint.substr(fingerprint.find(':') + 1));
    } else {
      // Nulls keep the keys the same for every journal event, with or without a fingerprint.
      json.Null("size").Null("checksum");
    }
    Emit(output, LineKind::Change, Head(area, "EVENT") + event.time + " " + event.mode + " " + Cp437(event.what),
         json.Json());
  }
  for (const listing::GenerationInfo& generation : area.generations) {
    JsonObject json = Event(area, "generation");
    json.Number("id", generation.id).Bool("readable", generation.readable);
    std::string text = Head(area, "GENERATION") + std::to_string(generation.id) + " ";
    // A generation with an unreadable header is told by its id alone, and the rest of the list
    // still follows.
    if (!generation.readable) {
      Emit(output, LineKind::Problem, text + "damaged: its header cannot be read", json.Json());
      continue;
    }
    json.Utf8("time", generation.time)
        .Number("size", static_cast<int64_t>(generation.fingerprint.size))
        .Number("entries", generation.entries)
        .Text("kept_before", generation.before_what);
    // before_what is treated as CP437: it goes into the line unconverted and into the JSON through
    // Text, unlike the journal's texts.
    text += generation.time + " " + Counted(generation.fingerprint.size, "byte", "bytes") + ", " +
            Counted(generation.entries, "entry", "entries") + " (kept before " + generation.before_what + ")";
    Emit(output, LineKind::Change, text, json.Json());
  }
  for (const TrashedUpload& upload : area.trash) {
    JsonObject json = Event(area, "trash");
    json.Utf8("file", upload.file).Utf8("stored_as", upload.stored_as).Utf8("time", upload.time);
    json.Number("size", static_cast<int64_t>(upload.size));
    Emit(output, LineKind::Change,
         Head(area, "TRASH") + Cp437(upload.stored_as) + " " + Counted(upload.size, "byte", "bytes") +
             " (erased upload " + Cp437(upload.file) + " at " + upload.time + ")",
         json.Json());
  }
  std::string events = Counted(area.events_on_record, "event", "events") + " on record";
  // With 50 events on record and a limit of 20 this reads "50 events on record (the newest 20
  // shown)".
  if (area.events.size() < area.events_on_record) {
    events += " (the newest " + std::to_string(area.events.size()) + " shown)";
  }
  JsonObject json = Event(area, "area");
  json.Text("listing", area.listing)
      .Number("events", static_cast<int64_t>(area.events_on_record))
      .Number("events_shown", static_cast<int64_t>(area.events.size()))
      .Number("generations", static_cast<int64_t>(area.generations.size()))
      .Number("trash", static_cast<int64_t>(area.trash.size()));
  Emit(output, LineKind::Summary,
       "AREA " + std::to_string(area.number) + " \"" + area.record.AreaName + "\" history: " + events + ", " +
           Counted(area.generations.size(), "generation", "generations") + " kept, " +
           Counted(area.trash.size(), "upload", "uploads") + " in the trash",
       json.Json());
}

}  // namespace

// Reads the journal and the trash once, then picks out each area's share. A failure is reported
// and turns the result to 1, but the remaining areas are still told.
int HistoryCommand(Output& given, const std::vector<ChosenArea>& areas, const HistoryOptions& options) {
  // A copy, so that the command's name is set for this run only; log_failed has to be handed back
  // at the end.
  Output output = given;
  output.command = "history";
  CliIo& io = *output.io;
  int code = 0;
  std::string problem;
  std::vector<listing::JournalLine> journal;
  for (const std::string& text : listing::ReadJournal(problem)) {
    // Lines that do not parse are passed over without a message.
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

  for (const ChosenArea& chosen : areas) {
    AreaHistory area;
    area.number = chosen.number;
    if (!ReadAreaRecord(chosen.number, area.record, problem)) {
      JsonObject json;
      json.Utf8("event", "error").Utf8("command", "history").Utf8("file", "KDFAREA.DAT").Text("reason", problem);
      Emit(output, LineKind::Problem, Head(area, "ERROR") + "KDFAREA.DAT " + problem, json.Json());
      code = 1;
      continue;
    }
    area.listing = ListingPathOf(chosen.number, area.record);
    // The journal's texts are UTF-8, so the CP437 key is converted before the two are compared.
    const std::string key = platform::Cp437ToUtf8(listing::ListingKey(area.listing));
    std::vector<listing::JournalLine> on_record;
    for (const listing::JournalLine& line : journal) {
      if (line.listing != key) continue;
      on_record.push_back(line);
      // Every event of the listing is looked at, not just those within the limit, so an upload
      // erased long ago is still listed while it is in the trash.
      if (auto upload = TrashedBy(line)) {
        for (const folder::TrashItem& item : in_trash) {
          // The journal line alone is not enough: an upload no longer in the trash under that name
          // is left out.
          if (item.name != upload->stored_as) continue;
          upload->size = item.size;
          area.trash.push_back(*upload);
        }
      }
    }
    area.events_on_record = on_record.size();
    const size_t shown = std::min<size_t>(on_record.size(), options.limit);
    // Takes the tail, as the newest events are the last: of 50 with a limit of 20, those from
    // index 30 on. A limit of 0 shows none.
    area.events.assign(on_record.end() - static_cast<std::ptrdiff_t>(shown), on_record.end());
    area.generations = listing::ListGenerations(area.listing, problem);
    if (!problem.empty()) {
      JsonObject json = Event(area, "error");
      json.Text("file", area.listing).Utf8("reason", "generations cannot be read: " + problem);
      Emit(output, LineKind::Problem, Head(area, "ERROR") + area.listing + " generations cannot be read: " + problem,
           json.Json());
      // The area is still told after this, with its events, its trash and whatever generations
      // were returned.
      code = 1;
    }
    TellArea(output, area);
  }
  // Emit worked on the copy, so the caller would not learn of a failed log without this.
  given.log_failed = output.log_failed;
  return code != 0 || output.log_failed ? 1 : 0;
}

}  // namespace shell::cli
