// The JSON document: every area with its number, name and kind, counts,
// header lines and entries; texts as UTF-8 through the program's glyph
// table. The man page gives the schema.
#include <string>

#include "shell/cli/export_writers.h"
#include "shell/cli/json.h"

namespace shell::cli {

namespace {

// The key goes out as it stands, without escaping, so it must hold no quote or backslash; the
// callers here pass plain literals.
void Field(std::string& out, std::string_view key) {
  out += '"';
  out.append(key);
  out += "\":";
}

// Leaves the document object and its "areas" array open for the areas to follow; EndDocument
// closes both.
void BeginDocument(std::string& out, const ExportedDocument& document) {
  out += "{";
  Field(out, "generated");
  out += "\"" + IsoDate(document.today) + "\",";
  Field(out, "new_days");
  out += document.new_only ? std::to_string(document.new_days) : "null";
  out += ',';
  Field(out, "since");
  out += document.new_only ? "\"" + IsoDate(document.since) + "\"" : "null";
  out += ',';
  Field(out, "areas");
  out += "[\n";
}

// The first line opens the array and later ones put a comma before themselves, so no trailing
// comma is left. The array stays open until the first entry or EndArea closes it.
void HeaderLine(std::string& out, ExportBody& body, std::string_view line) {
  out += body.header_lines == 0 ? "\"header\":[\n" : ",\n";
  AppendJsonText(out, line);
  ++body.header_lines;
}

// Leaves the entry's object and its description array open, so that Continuation can add lines
// until EndEntry closes both.
void Entry(std::string& out, ExportBody& body, const listing::EntryFields& fields, std::string_view) {
  if (body.entries == 0) {
    // The first entry closes the header array, or writes an empty one when no header line came.
    out += body.header_lines == 0 ? "\"header\":[],\"entries\":[\n" : "],\"entries\":[\n";
  } else {
    out += ",\n";
  }
  ++body.entries;
  out += '{';
  Field(out, "name");
  AppendJsonText(out, fields.name);
  out += ',';
  Field(out, "size");
  if (fields.size) {
    out += std::to_string(*fields.size);
  } else {
    // A size that did not parse is null, with the listing's own text beside it, so nothing is
    // lost; the date below does the same.
    out += "null,";
    Field(out, "size_text");
    AppendJsonText(out, fields.size_text);
  }
  out += ',';
  Field(out, "date");
  if (fields.date) {
    out += "\"" + IsoDate(*fields.date) + "\"";
  } else {
    out += "null,";
    Field(out, "date_text");
    AppendJsonText(out, fields.date_text);
  }
  out += ',';
  Field(out, "description");
  out += '[';
  AppendJsonText(out, fields.description);
}

// The comma needs no test: Entry has already put the description's first line in the array.
void Continuation(std::string& out, ExportBody&, std::string_view line) {
  out += ',';
  AppendJsonText(out, listing::ContinuationText(line));
}

void EndEntry(std::string& out, ExportBody&) { out += "]}"; }

void BeginArea(std::string& out, const ExportedArea& area) {
  if (!area.first) out += ",\n";
  JsonObject head;
  head.Area(area.number, area.name, area.cd_rom).Number("files", area.files).Number("bytes", area.bytes);
  if (!area.error.empty()) head.Utf8("error", area.error);
  out += head.Json();
  // Json() ends in the closing brace, which is taken off here and written again by EndArea.
  out.pop_back();  // the header lines and entries follow inside the object
  out += ',';
}

void EndArea(std::string& out, const ExportedArea&, ExportBody& body) {
  // With no entry the arrays still have to be completed, so that every area has both keys.
  if (body.entries == 0) {
    out += body.header_lines == 0 ? "\"header\":[],\"entries\":[]" : "],\"entries\":[]";
  } else {
    out += ']';
  }
  out += '}';
}

void EndDocument(std::string& out, const ExportedDocument& document) {
  out += "\n],";
  Field(out, "files");
  out += std::to_string(document.files) + ",";
  Field(out, "bytes");
  out += std::to_string(document.bytes) + "}\n";
}

}  // namespace

const ExportWriter& JsonWriter() {
  // Filled by position: the order must be that of ExportWriter's fields.
  static const ExportWriter writer{BeginDocument, HeaderLine, Entry,   Continuation,
                                   EndEntry,      BeginArea,  EndArea, EndDocument};
  return writer;
}

}  // namespace shell::cli
