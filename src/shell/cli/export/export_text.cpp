// The bulletin: the board's own bytes (code page 437, CR LF), each area's
// heading and then its lines exactly as its listing holds them.
#include <string>

#include "shell/cli/export/export_writers.h"

namespace shell::cli {

namespace {

constexpr size_t kRuleWidth = 79;  // one short of the screen, so no line wraps
constexpr char kDoubleRule = '\xCD';
constexpr char kSingleRule = '\xC4';

void Line(std::string& out, std::string_view text) {
  out.append(text);
  out.append("\r\n");
}

// An area name is one line of the bulletin whatever its record holds: a
// line end or an end-of-file mark in it would cut the bulletin short.
std::string OneLine(std::string_view name) {
  std::string text(name);
  for (char& c : text) {
    if (c == '\r' || c == '\n' || c == '\x1A' || c == '\0') c = ' ';
  }
  return text;
}

void BeginDocument(std::string& out, const ExportedDocument& document) {
  Line(out, document.new_only
                ? " New files from " + ListingDate(document.since) + " to " + ListingDate(document.today)
                : " All files as of " + ListingDate(document.today));
  Line(out, std::string(kRuleWidth, kDoubleRule));
  Line(out, "");
}

void CopyLine(std::string& out, ExportBody&, std::string_view line) { Line(out, line); }

void Entry(std::string& out, ExportBody&, const listing::EntryFields&, std::string_view line) {
  Line(out, line);
}

void EndEntry(std::string&, ExportBody&) {}

void BeginArea(std::string& out, const ExportedArea& area, ExportBody&) {
  if (!area.error.empty()) return;
  Line(out, " Area " + std::to_string(area.number) + ": " + OneLine(area.name));
  Line(out, " " + FilesAndBytes(area.files, area.bytes));
  Line(out, std::string(kRuleWidth, kSingleRule));
}

void EndArea(std::string& out, const ExportedArea& area, ExportBody&) {
  if (area.error.empty()) Line(out, "");
}

void EndDocument(std::string& out, const ExportedDocument& document) {
  Line(out, std::string(kRuleWidth, kDoubleRule));
  Line(out, " Total: " + FilesAndBytes(document.files, document.bytes) + " in " +
                std::to_string(document.areas) + (document.areas == 1 ? " area" : " areas"));
}

}  // namespace

const ExportWriter& TextWriter() {
  static const ExportWriter writer{
      .counts_in_heading = true,
      .begin_document = BeginDocument,
      .begin_area = BeginArea,
      .header_line = CopyLine,
      .entry = Entry,
      .continuation = CopyLine,
      .end_entry = EndEntry,
      .end_area = EndArea,
      .end_document = EndDocument,
  };
  return writer;
}

}  // namespace shell::cli
