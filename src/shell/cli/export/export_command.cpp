#include "shell/cli/export/export_command.h"

#include <chrono>
#include <string>

#include "listing/entry_fields.h"
#include "listing/listing_lines.h"
#include "platform/console/cp437.h"
#include "platform/dos/dos.h"
#include "platform/host/spool.h"
#include "shell/cli/board_config.h"
#include "shell/cli/error_text.h"

namespace shell::cli {

namespace {

namespace chrono = std::chrono;
namespace host_files = platform::host_files;

// Pieces of this size go to the spool or the output.
constexpr size_t kPieceSize = 64 * 1024;

const ExportWriter& WriterOf(ExportFormat format) {
  switch (format) {
    case ExportFormat::Html: return HtmlWriter();
    case ExportFormat::Json: return JsonWriter();
    case ExportFormat::Text: break;
  }
  return TextWriter();
}

chrono::sys_days DayOf(const platform::CalendarDate& date) {
  return chrono::sys_days{chrono::year{date.year} / chrono::month{static_cast<unsigned>(date.month)} /
                          chrono::day{static_cast<unsigned>(date.day)}};
}

platform::CalendarDate CalendarDateOf(chrono::sys_days day) {
  const chrono::year_month_day date{day};
  return {static_cast<int>(date.year()), static_cast<int>(static_cast<unsigned>(date.month())),
          static_cast<int>(static_cast<unsigned>(date.day()))};
}

void Emit(ExportOutput& output, std::string_view bytes) {
  if (output.to_file) {
    host_files::WriteReplacement(output.file, bytes);
  } else {
    output.stream->write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
}

struct AreaExport {
  const ExportWriter& writer;
  const ExportedDocument& document;
  chrono::sys_days since;
  platform::Spool& spool;
  ExportOutput& output;
  ExportedArea area;
  ExportBody body;
  std::string piece;
  bool begun = false;     // the heading is out (a form that streams)
  bool in_entry = false;
  bool keeping = false;   // the entry being read is exported
};

// What the writers made so far: held back while the heading, which carries
// the counts, is still to come; otherwise straight out.
void PassOn(AreaExport& run) {
  if (run.writer.counts_in_heading) {
    platform::SpoolWrite(run.spool, run.piece);
  } else {
    Emit(run.output, run.piece);
  }
  run.piece.clear();
}

void BeginOnce(AreaExport& run) {
  if (run.begun) return;
  run.writer.begin_area(run.piece, run.area, run.body);
  run.begun = true;
}

bool Kept(const AreaExport& run, const listing::EntryFields& fields) {
  if (!run.document.new_only) return true;
  return fields.date && DayOf(*fields.date) >= run.since;
}

void TakeLine(AreaExport& run, listing::LineKind kind, const std::string& line) {
  if (!run.writer.counts_in_heading) BeginOnce(run);
  switch (kind) {
    case listing::LineKind::Header:
      // The listing's own header belongs to the whole list, not to new files.
      if (!run.document.new_only) run.writer.header_line(run.piece, run.body, line);
      break;
    case listing::LineKind::Entry: {
      if (run.in_entry) run.writer.end_entry(run.piece, run.body);
      const listing::EntryFields fields = listing::ReadEntryFields(line);
      run.keeping = Kept(run, fields);
      run.in_entry = run.keeping;
      if (run.keeping) {
        run.writer.entry(run.piece, run.body, fields, line);
        ++run.area.files;
        run.area.bytes += fields.size.value_or(0);
      }
      break;
    }
    case listing::LineKind::Continuation:
      if (run.keeping) run.writer.continuation(run.piece, run.body, line);
      break;
  }
  if (run.piece.size() >= kPieceSize) PassOn(run);
}

// The area's lines through the writers; false when its record or its
// listing cannot be read (or not to its end), with the reason in
// area.error and, naming the file, in `message`.
bool ReadArea(AreaExport& run, std::string& message) {
  ui::AreaRecord record;
  if (!ReadAreaRecord(run.area.number, record, run.area.error)) {
    message = run.area.error;
    return false;
  }
  run.area.name = record.AreaName;
  run.area.cd_rom = record.IsCdRom;
  const std::string listing_path = ListingPathOf(run.area.number, record);
  const uint16_t code = listing::ReadListingLines(
      listing_path, [&run](listing::LineKind kind, const std::string& line) { TakeLine(run, kind, line); });
  if (run.in_entry) run.writer.end_entry(run.piece, run.body);
  PassOn(run);
  if (code == 0) return true;
  run.area.error = "cannot read the listing: " + ErrorText(code);
  message = "cannot read " + listing_path + ": " + ErrorText(code);
  return false;
}

// An area chosen by a word or a pattern whose listing is not there yet has
// nothing to publish: it is passed over, as verify and sort pass it over.
bool NoListingYet(const ChosenArea& chosen) {
  if (chosen.by_number) return false;
  ui::AreaRecord record;
  std::string problem;
  if (!ReadAreaRecord(chosen.number, record, problem)) return false;
  platform::dos::SearchRec found;
  const uint16_t code = platform::dos::FindFirst(ListingPathOf(chosen.number, record),
                                                 platform::dos::kAttrAnyFile, found);
  return code == platform::dos::kFileNotFound || code == platform::dos::kPathNotFound;
}

// One area, heading to end. False when the held-back lines are lost.
bool ExportArea(AreaExport& run, CliIo& io) {
  std::string message;
  const bool read = ReadArea(run, message);
  if (!read) {
    io.err << "rozodedu: area " << run.area.number;
    if (!run.area.name.empty()) io.err << " \"" << platform::Cp437ToUtf8(run.area.name) << '"';
    io.err << ": " << platform::Cp437ToUtf8(message) << '\n';
  }
  if (run.writer.counts_in_heading) {
    // An area not read to its end is left out whole.
    if (!read) {
      platform::SpoolClear(run.spool);
      run.area.files = 0;
      run.area.bytes = 0;
    }
    if (!run.spool.problem.empty()) {
      io.err << "rozodedu: cannot hold area " << run.area.number << "'s lines back: " << run.spool.problem << '\n';
      return false;
    }
    BeginOnce(run);
    Emit(run.output, run.piece);
    run.piece.clear();
    if (!platform::SpoolDrain(run.spool, [&run](std::string_view bytes) { Emit(run.output, bytes); })) {
      io.err << "rozodedu: cannot read area " << run.area.number << "'s lines back\n";
      return false;
    }
  } else {
    BeginOnce(run);  // a listing without a line, or none at all
  }
  run.writer.end_area(run.piece, run.area, run.body);
  Emit(run.output, run.piece);
  run.piece.clear();
  return true;
}

}  // namespace

ExportFormat ExportFormatNamed(std::string_view name) {
  if (name == "html") return ExportFormat::Html;
  if (name == "json") return ExportFormat::Json;
  return ExportFormat::Text;
}

bool OpenExportOutput(const ExportOptions& options, CliIo& io, ExportOutput& output) {
  output.stream = &io.out;
  output.to_file = !options.output.empty();
  if (!output.to_file) return true;
  std::string problem;
  if (host_files::BeginReplacement(options.output, output.file, problem)) return true;
  io.err << "rozodedu: cannot write " << options.output << ": " << problem << '\n';
  return false;
}

int ExportCommand(CliIo& io, const std::vector<ChosenArea>& areas, const ExportOptions& options,
                  ExportOutput& output) {
  const ExportWriter& writer = WriterOf(options.format);
  ExportedDocument document;
  document.today = platform::Today();
  document.new_only = options.new_days.has_value();
  document.new_days = options.new_days.value_or(0);
  const chrono::sys_days since = DayOf(document.today) - chrono::days{document.new_days};
  document.since = CalendarDateOf(since);

  std::string piece;
  writer.begin_document(piece, document);
  Emit(output, piece);
  platform::Spool spool;
  bool attention = false;
  bool first = true;
  for (const ChosenArea& chosen : areas) {
    if (NoListingYet(chosen)) continue;
    AreaExport run{writer, document, since, spool, output, {}, {}, {}};
    run.area.first = first;
    run.area.number = chosen.number;
    if (!ExportArea(run, io)) {
      host_files::AbandonReplacement(output.file);
      return 1;
    }
    first = false;
    attention = attention || !run.area.error.empty();
    document.areas += run.area.error.empty() ? 1 : 0;
    document.files += run.area.files;
    document.bytes += run.area.bytes;
  }
  piece.clear();
  writer.end_document(piece, document);
  Emit(output, piece);

  if (output.to_file) {
    std::string problem;
    if (!host_files::CommitReplacement(output.file, problem)) {
      io.err << "rozodedu: cannot write " << options.output << ": " << problem << "; it keeps what it held\n";
      return 1;
    }
  } else if (!output.stream->flush()) {
    io.err << "rozodedu: cannot write the standard output\n";
    return 1;
  }
  return attention ? 1 : 0;
}

}  // namespace shell::cli
