// The JSON document: every area with its number, name and kind, counts,
// header lines and entries; texts as UTF-8 through the program's glyph
// table. The man page gives the schema.
#include <string>

#include "shell/cli/export/export_writers.h"
#include "shell/cli/json.h"

namespace shell::cli {

namespace {

// Writes the key unescaped, so pass only literals that need no escaping.
void Field(std::string& out, std::string_view key) {
  out += '"';
  out.append(key);
  out += "\":";
}

void BeginDocument(std::string& out, const ExportedDocument& document) {
  out += "{";
  Field(out, "generated");
  out += "\"" + IsoDate(document.today) + "\",";
  Field(out, "new_days");
  // Null tells a full export from a new-files export of 0 days, which writes 0.
  out += document.new_only ? std::to_string(document.new_days) : "null";
  out += ',';
  Field(out, "since");
  out += document.new_only ? "\"" + IsoDate(document.since) + "\"" : "null";
  out += ',';
  Field(out, "areas");
  out += "[\n";
}

// The first header line also opens the array, which stays open until the first entry or the area's
// end closes it.
void HeaderLine(std::string& out, ExportBody& body, std::string_view line) {
  out += body.header_lines == 0 ? "\"header\":[\n" : ",\n";
  AppendJsonText(out, line);
  ++body.header_lines;
}

// The first entry settles the header array, closing it or writing it empty, as in a new-files
// export, where no header line arrives. The object is left open inside its description array for
// continuation lines; EndEntry closes both.
void Entry(std::string& out, ExportBody& body, const listing::EntryFields& fields, std::string_view) {
  if (body.entries == 0) {
    out += body.header_lines == 0 ? "\"header\":[],\"entries\":[\n" : "],\"entries\":[\n";
  } else {
    out += ",\n";
  }
  ++body.entries;
  out += "{\"name\":";
  AppendJsonText(out, fields.name);
  if (fields.size) {
    out += ",\"size\":";
    out += std::to_string(*fields.size);
  } else {
    // A size that could not be read keeps its original text beside the null, and adds 0 to the
    // area's bytes.
    out += ",\"size\":null,\"size_text\":";
    AppendJsonText(out, fields.size_text);
  }
  if (fields.date) {
    out += ",\"date\":\"";
    out += IsoDate(*fields.date);
    out += '"';
  } else {
    out += ",\"date\":null,\"date_text\":";
    AppendJsonText(out, fields.date_text);
  }
  out += ",\"description\":[";
  AppendJsonText(out, fields.description);
}

void Continuation(std::string& out, ExportBody&, std::string_view line) {
  out += ',';
  AppendJsonText(out, listing::ContinuationText(line));
}

void EndEntry(std::string& out, ExportBody&) { out += "]}"; }

// Runs before the lines are read, so the counts are not known yet. The comma depends on
// area.first, as a failed area also gets an object here.
void BeginArea(std::string& out, const ExportedArea& area, ExportBody& body) {
  if (!area.first) out += ",\n";
  JsonObject head;
  head.Area(area.number, area.name, area.cd_rom);
  out += head.Json();
  out.back() = ',';  // the header lines and entries follow inside the object
  body.begun = true;
}

// The counts come after the entries, which went out as they were read.
void EndArea(std::string& out, const ExportedArea& area, ExportBody& body) {
  // Without entries their array was never opened, so it is written empty, after closing the header
  // array if one was begun.
  if (body.entries == 0) {
    out += body.header_lines == 0 ? "\"header\":[],\"entries\":[]" : "],\"entries\":[]";
  } else {
    out += ']';
  }
  JsonObject tail;
  tail.Number("files", area.files).Number("bytes", area.bytes);
  // A read that fails midway is known only now, so the error stands beside the entries already
  // written.
  if (!area.error.empty()) tail.Utf8("error", area.error);
  out += ',';
  out += tail.body;
  out += '}';
}

// Closes the areas array. The totals include files from a partly read area, since its entries are
// already out.
void EndDocument(std::string& out, const ExportedDocument& document) {
  out += "\n],";
  Field(out, "files");
  out += std::to_string(document.files) + ",";
  Field(out, "bytes");
  out += std::to_string(document.bytes) + "}\n";
}

}  // namespace

const ExportWriter& JsonWriter() {
  static const ExportWriter writer{
      .counts_in_heading = false,
      .begin_document = BeginDocument,
      .begin_area = BeginArea,
      .header_line = HeaderLine,
      .entry = Entry,
      .continuation = Continuation,
      .end_entry = EndEntry,
      .end_area = EndArea,
      .end_document = EndDocument,
  };
  return writer;
}

}  // namespace shell::cli
