#pragma once
// The three forms of an exported file list: the bulletin in the board's own
// bytes, a web page and a JSON document. Each form is a table of writers
// the export calls as the listings' lines go by; each writer appends to a
// text the export hands out in pieces.
//
// An area is its heading, its lines (header lines, then each entry and the
// lines under it) and its end. A form whose heading carries the counts of
// what was exported (the bulletin) has its lines made first and held back
// until the heading is made; the others stream, their counts at the end.
#include <cstdint>
#include <string>
#include <string_view>

#include "listing/entry_fields.h"
#include "platform/clock.h"
#include "shell/cli/export/html_text.h"

namespace shell::cli {

enum class ExportFormat { Text, Html, Json };

struct ExportedDocument {
  platform::CalendarDate today;
  bool new_only = false;           // --new-days given
  int new_days = 0;
  platform::CalendarDate since;    // with new_only: the first day kept
  // At the end: the areas exported and what they held.
  uint32_t areas = 0;
  uint32_t files = 0;
  int64_t bytes = 0;
};

struct ExportedArea {
  bool first = true;  // the document's first area
  uint16_t number = 0;
  std::string name;   // CP437
  bool cd_rom = false;
  uint32_t files = 0;
  int64_t bytes = 0;
  std::string error;  // why the listing could not be read (to its end); empty when it was
};

// What the writers keep while an area's lines go by.
struct ExportBody {
  uint32_t header_lines = 0;
  uint32_t entries = 0;
  // The web page's description cell: line breaks waiting for more text,
  // whether any text came yet, the colours in force.
  uint32_t pending_breaks = 0;
  bool text_written = false;
  AnsiColour colour;
  bool begun = false;  // the heading wrote something, so the end must too
};

struct ExportWriter {
  bool counts_in_heading;
  void (*begin_document)(std::string& out, const ExportedDocument& document);
  // With the counts when counts_in_heading. The error may be set here
  // already (nothing was read) or come only at the end.
  void (*begin_area)(std::string& out, const ExportedArea& area, ExportBody& body);
  void (*header_line)(std::string& out, ExportBody& body, std::string_view line);
  void (*entry)(std::string& out, ExportBody& body, const listing::EntryFields& fields,
                std::string_view line);
  void (*continuation)(std::string& out, ExportBody& body, std::string_view line);
  void (*end_entry)(std::string& out, ExportBody& body);
  void (*end_area)(std::string& out, const ExportedArea& area, ExportBody& body);
  void (*end_document)(std::string& out, const ExportedDocument& document);
};

const ExportWriter& TextWriter();
const ExportWriter& HtmlWriter();
const ExportWriter& JsonWriter();

// Shared wording: "12,345"; "3 files, 12,345 bytes"; 2026-12-22; 12-22-26.
std::string GroupedNumber(int64_t n);
std::string FilesAndBytes(uint32_t files, int64_t bytes);
std::string IsoDate(const platform::CalendarDate& date);
std::string ListingDate(const platform::CalendarDate& date);

}  // namespace shell::cli
