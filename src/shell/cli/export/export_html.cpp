// The web page: one self-contained file (no external file, script or font),
// a section per area with a table of name, size, date and description, and
// a small filter box. Every text of the board is escaped; the page's
// content policy runs no script but its own, whose hash it names.
#include <string>

#include "shell/cli/export/export_writers.h"

namespace shell::cli {

namespace {

constexpr std::string_view kStyle =
    ":root{color-scheme:dark}*{box-sizing:border-box}"
    "html{-webkit-text-size-adjust:100%}"
    "body{margin:0;background:#000;color:#aaa;"
    "font:15px/1.45 \"DejaVu Sans Mono\",\"Liberation Mono\",Menlo,Consolas,monospace}"
    "header,main,footer{max-width:78rem;margin:0 auto;padding:0 .75rem}"
    "h1{font-size:1.5rem;color:#fff;margin:.9rem 0 .2rem}"
    "h2{font-size:1.15rem;color:#ff5;margin:1.6rem 0 .1rem}"
    "h1,h2,p{overflow-wrap:anywhere}"
    ".as-of,.totals{margin:.1rem 0 .5rem;color:#5ff}.error{color:#f55}"
    "#filter{width:100%;max-width:24rem;font:inherit;padding:.35rem .5rem;background:#111;"
    "color:#fff;border:1px solid #555;border-radius:3px}"
    "#shown{display:inline-block;margin:.3rem .6rem}"
    "pre.listing-header{margin:.4rem 0;overflow-x:auto;max-width:100%;line-height:1.2}"
    "table{width:100%;border-collapse:collapse;margin:.4rem 0}"
    "th{text-align:left;color:#fff;border-bottom:1px solid #555;padding:.25rem .5rem}"
    "td{vertical-align:top;padding:.25rem .5rem;border-bottom:1px solid #222}"
    ".name{color:#fff;white-space:nowrap}"
    ".size{text-align:right;white-space:nowrap;color:#5f5}"
    ".date{white-space:nowrap;color:#5ff}"
    ".desc{width:100%;white-space:pre-wrap;overflow-wrap:anywhere}"
    "[hidden]{display:none!important}"
    "@media (max-width:40rem){body{font-size:14px}table,tbody{display:block}thead{display:none}"
    "tr{display:flex;flex-wrap:wrap;gap:0 .8rem;padding:.35rem 0;border-bottom:1px solid #333}"
    "td{padding:0;border:0}td.desc{flex-basis:100%}}";

// Shows the filter box (the page is whole without it) and hides the rows,
// and the areas, that do not hold what is typed.
constexpr std::string_view kFilterScript =
    "(function(){"
    "var box=document.getElementById(\"filter\"),shown=document.getElementById(\"shown\");"
    "var rows=Array.prototype.slice.call(document.querySelectorAll(\"tbody tr\"));"
    "var areas=document.querySelectorAll(\"section.area\"),texts=null;"
    "box.hidden=false;"
    "box.addEventListener(\"input\",function(){"
    "if(!texts)texts=rows.map(function(r){return r.textContent.toLowerCase();});"
    "var q=box.value.trim().toLowerCase(),n=0;"
    "for(var i=0;i<rows.length;i++){var hit=texts[i].indexOf(q)>=0;rows[i].hidden=!hit;if(hit)n++;}"
    "for(var j=0;j<areas.length;j++)"
    "areas[j].hidden=q!==\"\"&&!areas[j].querySelector(\"tbody tr:not([hidden])\");"
    "shown.textContent=q?n+\" of \"+rows.length+\" files\":\"\";"
    "});"
    "})();";

// SHA-256 of kFilterScript, base64: the one script the content policy runs.
// After a change to the script, the page test prints the new value.
constexpr std::string_view kFilterScriptHash = "sha256-RYWG2sME2ZN8GNaPgp/etq2RoLkiBPSicMkxRxIBmtQ=";

bool IsBlank(std::string_view text) { return text.find_first_not_of(' ') == std::string_view::npos; }

// A line of the description cell. Breaks go in only between lines with
// text, so blank lines at an entry's end leave no empty space.
void DescriptionLine(std::string& out, ExportBody& body, std::string_view text) {
  if (IsBlank(text)) {
    if (body.text_written) ++body.pending_breaks;
    return;
  }
  if (body.text_written) out.append(body.pending_breaks + 1, '\n');
  body.pending_breaks = 0;
  body.text_written = true;
  AppendHtmlAnsi(out, text, body.colour);
}

void CloseListingHeader(std::string& out, ExportBody& body) {
  if (body.header_lines == 0 || body.entries != 0) return;
  EndColour(out, body.colour);
  out += "</pre>\n";
}

void BeginDocument(std::string& out, const ExportedDocument& document) {
  const std::string title = document.new_only ? "New files" : "All files";
  const std::string when = document.new_only
                               ? "From " + IsoDate(document.since) + " to " + IsoDate(document.today)
                               : "As of " + IsoDate(document.today);
  out += "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
         "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
         "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; "
         "style-src 'unsafe-inline'; script-src '";
  out.append(kFilterScriptHash);
  out += "'; base-uri 'none'; form-action 'none'\">\n<title>" + title + " &middot; " +
         (document.new_only ? IsoDate(document.since) + " to " : std::string()) + IsoDate(document.today) +
         "</title>\n<style>";
  out.append(kStyle);
  out.append(AnsiColourStyle());
  out += "</style>\n</head>\n<body>\n<header>\n<h1>" + title + "</h1>\n<p class=\"as-of\">" + when +
         "</p>\n<p><input type=\"search\" id=\"filter\" placeholder=\"Filter by name or description\" "
         "aria-label=\"Filter the files\" autocomplete=\"off\" hidden>"
         "<span id=\"shown\" aria-live=\"polite\"></span></p>\n</header>\n<main>\n";
}

void HeaderLine(std::string& out, ExportBody& body, std::string_view line) {
  if (body.header_lines == 0) out += "<pre class=\"listing-header\">";
  ++body.header_lines;
  AppendHtmlAnsi(out, line, body.colour);
  out += '\n';
}

void Entry(std::string& out, ExportBody& body, const listing::EntryFields& fields, std::string_view) {
  CloseListingHeader(out, body);
  if (body.entries == 0) {
    out += "<table>\n<thead><tr><th>Name</th><th>Size</th><th>Date</th><th>Description</th></tr></thead>\n"
           "<tbody>\n";
  }
  ++body.entries;
  body.colour = AnsiColour{};
  body.pending_breaks = 0;
  body.text_written = false;
  out += "<tr><td class=\"name\">";
  AppendHtmlText(out, fields.name);
  out += "</td><td class=\"size\">";
  AppendHtmlText(out, fields.size_text);
  out += "</td><td class=\"date\">";
  if (fields.date) {
    const std::string iso = IsoDate(*fields.date);
    out += "<time datetime=\"";
    out += iso;
    out += "\">";
    out += iso;
    out += "</time>";
  } else {
    AppendHtmlText(out, fields.date_text);
  }
  out += "</td><td class=\"desc\">";
  DescriptionLine(out, body, fields.description);
}

void Continuation(std::string& out, ExportBody& body, std::string_view line) {
  DescriptionLine(out, body, listing::ContinuationText(line));
}

void EndEntry(std::string& out, ExportBody& body) {
  EndColour(out, body.colour);
  out += "</td></tr>\n";
}

void BeginArea(std::string& out, const ExportedArea& area, ExportBody& body) {
  if (!area.error.empty()) return;  // its listing could not be opened: left out
  const std::string number = std::to_string(area.number);
  out += "<section class=\"area\" id=\"area-" + number + "\">\n<h2>Area " + number + ": ";
  AppendHtmlText(out, area.name);
  out += "</h2>\n";
  body.begun = true;
}

// The counts come under the table, whose rows went out as they were read.
void EndArea(std::string& out, const ExportedArea& area, ExportBody& body) {
  if (!body.begun) return;
  if (body.entries != 0) {
    out += "</tbody>\n</table>\n";
  } else {
    CloseListingHeader(out, body);
    out += "<p class=\"empty\">No files.</p>\n";
  }
  out += "<p class=\"totals\">" + FilesAndBytes(area.files, area.bytes) + "</p>\n";
  if (!area.error.empty()) out += "<p class=\"error\">The rest of this area's listing could not be read.</p>\n";
  out += "</section>\n";
}

void EndDocument(std::string& out, const ExportedDocument& document) {
  out += "</main>\n<footer>\n<p>Total: " + FilesAndBytes(document.files, document.bytes) + " in " +
         std::to_string(document.areas) + (document.areas == 1 ? " area" : " areas") +
         ".</p>\n</footer>\n<script>";
  out.append(kFilterScript);
  out += "</script>\n</body>\n</html>\n";
}

}  // namespace

const ExportWriter& HtmlWriter() {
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
