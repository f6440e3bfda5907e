#include "shell/cli/report.h"

#include <algorithm>

#include "platform/console/cp437.h"
#include "shell/cli/error_text.h"

namespace shell::cli {

namespace {

using Clock = std::chrono::steady_clock;
using listing::PassEventKind;

// A pass that has run this long gets a bar; it is redrawn this often.
constexpr auto kLongPass = std::chrono::seconds(1);
constexpr auto kRedraw = std::chrono::milliseconds(100);
constexpr uint32_t kBarWidth = 30;

void Print(std::ostream& out, std::string_view cp437_line) {
  out << platform::Cp437ToUtf8(cp437_line) << '\n';
}

std::string Head(const Report& report, std::string_view word) {
  return std::string(word) + " " + std::to_string(report.area.number) + " ";
}

void Add(Report& report, std::string_view word, std::string_view rest) {
  report.area.lines.push_back(Head(report, word) + std::string(rest));
}

void Count(std::string& text, uint32_t n, std::string_view what) {
  if (!text.empty()) text += ", ";
  text += std::to_string(n) + " " + std::string(what);
}

void Step(Report& report) {
  ProgressBar& bar = report.progress;
  ++bar.done;
  if (!bar.enabled) return;
  const auto now = Clock::now();
  if (now - bar.started < kLongPass) return;
  if (bar.shown && now - bar.drawn < kRedraw) return;
  const uint32_t filled =
      bar.total == 0 ? kBarWidth : std::min(bar.done, bar.total) * kBarWidth / bar.total;
  report.io->err << '\r' << bar.label << " [" << std::string(filled, '#')
                 << std::string(kBarWidth - filled, '-') << "] " << bar.done << '/' << bar.total
                 << std::flush;
  bar.shown = true;
  bar.drawn = now;
}

// The bar's line is blanked so that what follows starts on a clean line.
void EndBar(Report& report) {
  ProgressBar& bar = report.progress;
  if (bar.shown) {
    const size_t width = bar.label.size() + kBarWidth + 26;
    report.io->err << '\r' << std::string(width, ' ') << '\r' << std::flush;
  }
  bar = ProgressBar{};
}

std::string Summary(const Report& report) {
  const AreaTally& area = report.area;
  const bool failed = !area.error.empty();
  std::string counts;
  if (report.command == "undo") {
    counts = failed ? "the listing was not changed" : area.summary;
  } else if (report.command == "verify") {
    if (failed) {
      counts = "the listing was not changed";
    } else {
      Count(counts, area.checked, area.checked == 1 ? "entry checked" : "entries checked");
      if (area.purged > 0) Count(counts, area.purged, "purged");
      if (area.missing > 0) Count(counts, area.missing, "missing and kept");
      if (area.sizes > 0) Count(counts, area.sizes, area.sizes == 1 ? "size changed" : "sizes changed");
      if (area.dates > 0) Count(counts, area.dates, area.dates == 1 ? "date changed" : "dates changed");
    }
  } else if (report.command == "sort") {
    if (failed) {
      counts = "the listing was not changed";
    } else {
      counts = std::to_string(area.sorted) + (area.sorted == 1 ? " entry " : " entries ") +
               report.sort_order + (area.order_changed ? ", order changed" : ", already in order");
    }
  } else if (failed && area.added == 0) {
    counts = "nothing was added";
  } else {
    const uint32_t listed = area.files - std::min(area.files, area.added + area.skipped);
    Count(counts, area.files, area.files == 1 ? "file" : "files");
    Count(counts, area.added, "added");
    if (area.skipped > 0) Count(counts, area.skipped, "skipped");
    if (listed > 0) Count(counts, listed, "already listed");
  }
  std::string outcome = failed ? "failed" : area.missing + area.skipped > 0 ? "needs attention" : "ok";
  std::string text = "AREA " + std::to_string(area.number) + " \"" + area.name + "\" " +
                     report.command + ": " + outcome + "; " + counts;
  if (!area.note.empty()) text += "; " + area.note;
  if (report.dry_run && !(failed && report.command != "add")) text += report.command == "add" ? " (dry run: nothing was written)"
                                                      : " (dry run: the listing was not changed)";
  return text;
}

}  // namespace

void BeginArea(Report& report, uint16_t number, std::string_view name, std::string_view context) {
  report.area = AreaTally{};
  report.area.number = number;
  report.area.name = std::string(name);
  report.area.context = std::string(context);
  report.progress = ProgressBar{};
}

void ExpectItems(Report& report, uint32_t items) {
  ProgressBar& bar = report.progress;
  bar.enabled = report.io->progress;
  bar.label = report.command + " area " + std::to_string(report.area.number);
  bar.total = items;
  bar.done = 0;
  bar.started = Clock::now();
}

void TellEvent(Report& report, const listing::PassEvent& event) {
  AreaTally& area = report.area;
  const std::string name(event.name);
  switch (event.kind) {
    case PassEventKind::EntryChecked:
      ++area.checked;
      Step(report);
      break;
    case PassEventKind::EntryPurged:
      ++area.purged;
      Add(report, "PURGED", name);
      break;
    case PassEventKind::EntryKeptMissing:
      ++area.missing;
      Add(report, "MISSING", name + " not found, kept in the listing");
      break;
    case PassEventKind::SizeChanged:
      ++area.sizes;
      Add(report, "SIZE", name + " " + std::string(event.before) + " -> " + std::string(event.after));
      break;
    case PassEventKind::DateChanged:
      ++area.dates;
      Add(report, "DATE", name + " " + std::string(event.before) + " -> " + std::string(event.after));
      break;
    case PassEventKind::EntriesSorted:
      area.sorted = event.count;
      area.order_changed = event.changed;
      Add(report, "SORTED",
          std::to_string(event.count) + (event.count == 1 ? " entry " : " entries ") + report.sort_order +
              (event.changed ? ", order changed" : ", already in order"));
      break;
    case PassEventKind::FileChecked:
      ++area.files;
      Step(report);
      break;
    case PassEventKind::FileAdded:
      ++area.added;
      Add(report, "ADDED", name);
      break;
    case PassEventKind::FileSkipped:
      ++area.skipped;
      Add(report, "SKIPPED", name + " " + std::string(event.detail));
      break;
    case PassEventKind::PassBegun:
    case PassEventKind::ListingChanged:
    case PassEventKind::ListingCreated:
    case PassEventKind::ListingAppended:
    case PassEventKind::UploadErased:
    case PassEventKind::UndoDone:
      break;  // for the journal
    case PassEventKind::Error:
      if (area.error.empty()) {
        area.error = Head(report, "ERROR") + name + " " + std::string(event.detail);
        if (event.code != 0) area.error += ": " + ErrorText(event.code);
      }
      break;
  }
}

void TellStopped(Report& report, std::string_view message) {
  if (!report.area.error.empty()) return;  // the pass has told what failed
  report.area.error = Head(report, "ERROR") + report.area.context + " " +
                      (message.empty() ? std::string("stopped for an operator") : std::string(message));
}

void TellFailure(Report& report, std::string_view file, std::string_view what) {
  if (!report.area.error.empty()) return;
  report.area.error = Head(report, "ERROR") + std::string(file) + " " + std::string(what);
}

void EndArea(Report& report) {
  EndBar(report);
  AreaTally& area = report.area;
  const bool failed = !area.error.empty();
  // A verify or sort that failed left the listing as it was: what it would
  // have changed did not happen. Files added before a failure are listed.
  if (!failed || report.command == "add") {
    for (const std::string& line : area.lines) Print(report.io->out, line);
  }
  if (failed) Print(report.io->out, area.error);
  Print(report.io->out, Summary(report));
  report.io->out.flush();
  if (failed || area.missing > 0 || area.skipped > 0) report.attention = true;
}

}  // namespace shell::cli
