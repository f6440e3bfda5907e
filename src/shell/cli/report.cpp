/*
 * Turns the events of a listing pass into the lines and summary of one area. A caller begins the
 * area, may announce how many items to expect, feeds in events and failures, and then ends the
 * area; the state they share is the one Report passed to each call. Events raise counts in the
 * area's tally and add finished lines, text and JSON side by side, but those lines are held back
 * until the area ends, because only then is it known whether the pass failed and whether what it
 * announced took place. Ending the area clears the progress bar, judges the outcome from the tally
 * and sends everything through Emit. Only unreadable lines of a list belonging to no area are
 * printed at once.
 */
#include "shell/cli/report.h"

#include <algorithm>

#include "shell/cli/error_text.h"

namespace shell::cli {

namespace {

using Clock = std::chrono::steady_clock;
using listing::PassEventKind;

// A pass that has run this long gets a bar; it is redrawn this often.
constexpr auto kLongPass = std::chrono::seconds(1);
constexpr auto kRedraw = std::chrono::milliseconds(100);
// Characters between the brackets of the bar. EndBar works out how much to blank from the same
// constant, so both follow a change here.
constexpr uint32_t kBarWidth = 30;

// Gives "PURGED 12 " for area 12. The blank at the end belongs to it: callers append the file name
// or the rest of the line directly.
std::string Head(const Report& report, std::string_view word) {
  return std::string(word) + " " + std::to_string(report.area.number) + " ";
}

// The fields every event about the current area begins with.
JsonObject Event(const Report& report, std::string_view event) {
  // JsonObject keeps fields in the order of the calls, so each event line opens with event,
  // command and area, and the caller's own fields follow. The area goes in with Raw because it is
  // an object already; Text would quote it into a string.
  const AreaTally& area = report.area;
  JsonObject object;
  object.Utf8("event", event).Utf8("command", report.output.command);
  object.Raw("area", JsonObject().Area(area.number, area.name, area.cd_rom).Json());
  return object;
}

// Detail lines reach no output but --verbose: held for nothing, 50,000
// files' worth would be megabytes.
bool Kept(const Report& report, LineKind kind) {
  return kind != LineKind::Detail || report.output.options.verbosity == Verbosity::Verbose;
}

// The object is turned into its string here and the text copied, so a held line keeps no tie to
// the event it came from. The Kept test stands here for callers that build their own object and
// come straight to Add.
void Add(Report& report, LineKind kind, std::string_view word, std::string_view rest, const JsonObject& json) {
  if (!Kept(report, kind)) return;
  report.area.lines.push_back({kind, Head(report, word) + std::string(rest), json.Json()});
}

// A file's event: its word, its name and what follows in the text.
void AddFileLine(Report& report, LineKind kind, std::string_view word, std::string_view event,
                 std::string_view name, std::string_view rest = {}) {
  // Tested before the object is built, although Add tests again: without --verbose a detail line
  // then costs no string work, and that is the path taken for every file looked at.
  if (!Kept(report, kind)) return;
  JsonObject json = Event(report, event);
  json.Text("file", name);
  Add(report, kind, word, std::string(name) + std::string(rest), json);
}

// Only 1 takes the singular, so zero reads "0 files". The words may end in a blank when more text
// follows directly, as the sort lines do with "entries ".
std::string Counted(uint32_t n, std::string_view one, std::string_view many) {
  return std::to_string(n) + " " + std::string(n == 1 ? one : many);
}

// Joins items with ", " and puts nothing before the first, so callers can leave out any item
// without minding the commas.
void Count(std::string& text, const std::string& counted) {
  if (!text.empty()) text += ", ";
  text += counted;
}

// Advances the bar by one item. The clock is read only when a bar may be drawn, so a run with no
// terminal or under --quiet pays for nothing but the count.
void Step(Report& report) {
  ProgressBar& bar = report.progress;
  ++bar.done;
  if (!bar.enabled) return;
  const auto now = Clock::now();
  if (now - bar.started < kLongPass) return;
  // The redraw interval applies only once a bar has been drawn; before that, bar.drawn holds no
  // time worth comparing with.
  if (bar.shown && now - bar.drawn < kRedraw) return;
  // Done is capped at the total so that filled stays within 0 to 30; above that, the unsigned
  // subtraction for the dashes would wrap to a huge length. With 50 of 200 done, 50 * 30 / 200
  // gives 7 marks and 23 dashes. A total of zero draws a full bar instead of dividing by it.
  const uint32_t filled =
      bar.total == 0 ? kBarWidth : std::min(bar.done, bar.total) * kBarWidth / bar.total;
  // The carriage return without a line feed redraws in place. Label and total stay the same and
  // done only grows, so a new drawing is never shorter than the last and leaves no remains of it.
  report.output.io->err << '\r' << bar.label << " [" << std::string(filled, '#')
                        << std::string(kBarWidth - filled, '-') << "] " << bar.done << '/' << bar.total
                        << std::flush;
  bar.shown = true;
  bar.drawn = now;
}

// The bar's line is blanked so that what follows starts on a clean line.
void EndBar(Report& report) {
  ProgressBar& bar = report.progress;
  if (bar.shown) {
    // The 26 covers what surrounds label and bar: " [" and "] " and "/" make 5, two 32-bit numbers
    // of up to 10 digits make 20, and one column is to spare.
    const size_t width = bar.label.size() + kBarWidth + 26;
    report.output.io->err << '\r' << std::string(width, ' ') << '\r' << std::flush;
  }
  // The reset also disables the bar, so a later Step draws nothing until ExpectItems arms it
  // again.
  bar = ProgressBar{};
}

// What is left of the files looked at once those added and skipped are taken off: 10 files, 3
// added and 2 skipped leave 5. The min holds the result at zero when added and skipped exceed
// files, where the unsigned subtraction would wrap.
uint32_t AlreadyListed(const AreaTally& area) {
  return area.files - std::min(area.files, area.added + area.skipped);
}

// How the area ended. Failed and NeedsAttention raise the run's attention flag in EndArea; the two
// passed-over outcomes are reported as plain summaries. A new value needs its words in both
// OutcomeText and OutcomeToken.
enum class Outcome { Ok, NeedsAttention, Failed, NoListing, DirectoryMissing };

// The order of the tests is the order of precedence: a failure outranks an area passed over, and
// either outranks counts that ask for attention. An area with 3 missing entries and an error is
// therefore Failed.
Outcome OutcomeOf(const AreaTally& area) {
  if (!area.error.empty()) return Outcome::Failed;
  if (area.passed_over == PassedOver::NoListing) return Outcome::NoListing;
  if (area.passed_over == PassedOver::DirectoryMissing) return Outcome::DirectoryMissing;
  // Text behind a 1Ah is gone from the listing for good: worth a look.
  if (area.missing + area.skipped + area.unreadable > 0 || area.after_mark > 0) return Outcome::NeedsAttention;
  return Outcome::Ok;
}

std::string_view OutcomeText(Outcome outcome) {
  switch (outcome) {
    case Outcome::Ok: return "ok";
    case Outcome::NeedsAttention: return "needs attention";
    case Outcome::Failed: return "failed";
    case Outcome::NoListing: return "no listing yet";
    case Outcome::DirectoryMissing: return "directory missing";
  }
  return "ok";
}

// The same outcomes for programs to read: lower case with underscores in place of blanks, kept
// apart from the wording so that the text can change without breaking scripts.
std::string_view OutcomeToken(Outcome outcome) {
  switch (outcome) {
    case Outcome::Ok: return "ok";
    case Outcome::NeedsAttention: return "needs_attention";
    case Outcome::Failed: return "failed";
    case Outcome::NoListing: return "no_listing_yet";
    case Outcome::DirectoryMissing: return "directory_missing";
  }
  return "ok";
}

// "the end-of-file mark and the 87 bytes after it"
std::string EndMarkText(uint32_t after_mark) {
  std::string text = "the end-of-file mark (1Ah)";
  if (after_mark > 0) text += " and the " + Counted(after_mark, "byte", "bytes") + " after it";
  return text;
}

// Changes to the listing's bytes besides its entries, for the summary.
void CountRewrite(std::string& counts, const AreaTally& area) {
  // Each part appears only when it happened, so a listing that needed no such repair adds nothing
  // to the summary.
  if (area.line_ends > 0) Count(counts, Counted(area.line_ends, "line end", "line ends") + " made CR LF");
  if (area.blank_lines > 0) Count(counts, Counted(area.blank_lines, "blank line", "blank lines") + " dropped");
  if (area.end_mark) Count(counts, EndMarkText(area.after_mark) + " dropped");
}

// Does the report name any change of the listing's bytes?
bool NamesAChange(const AreaTally& area) {
  // Must cover whatever the tally can hold as a reason for changed bytes; EndArea adds a REWRITTEN
  // line when the comparison found a difference and this returns false. A new kind of change left
  // out here would be reported twice, once by its own line and once as unexplained.
  return area.purged + area.sizes + area.dates + area.line_ends + area.blank_lines > 0 || area.end_mark ||
         area.order_changed;
}

// The part of the summary behind the outcome word. It is empty for an area passed over, and a
// failed undo, verify or sort gets one fixed sentence, since the counts gathered until then
// describe changes that did not happen.
std::string Counts(const Report& report, Outcome outcome) {
  const AreaTally& area = report.area;
  const std::string& command = report.output.command;
  std::string counts;
  if (outcome == Outcome::NoListing || outcome == Outcome::DirectoryMissing) return counts;
  if (command == "undo") {
    if (outcome == Outcome::Failed) return "the listing was not changed";
    // The text of generation_told leads the sentence, and restored, removed and reverted are given
    // even when zero, as in "3 entries restored, 0 removed, 1 reverted".
    counts = area.generation_told + (report.dry_run ? " would come back: " : " put back: ") +
             Counted(area.restored, "entry restored", "entries restored") + ", " + std::to_string(area.removed) +
             " removed, " + std::to_string(area.reverted) + " reverted";
    if (area.order_restored) counts += ", the entries' order restored";
    if (area.header_restored) counts += ", the header restored";
    // Zero stands for no generation kept, here and in SummaryJson, where it becomes null.
    if (area.kept_as != 0) counts += "; the listing it replaced is generation " + std::to_string(area.kept_as);
    return counts;
  }
  if (command == "verify") {
    if (outcome == Outcome::Failed) return "the listing was not changed";
    Count(counts, Counted(area.checked, "entry checked", "entries checked"));
    if (area.purged > 0) Count(counts, std::to_string(area.purged) + " purged");
    if (area.missing > 0) Count(counts, std::to_string(area.missing) + " missing and kept");
    if (area.sizes > 0) Count(counts, Counted(area.sizes, "size changed", "sizes changed"));
    if (area.dates > 0) Count(counts, Counted(area.dates, "date changed", "dates changed"));
    CountRewrite(counts, area);
  } else if (command == "sort") {
    if (outcome == Outcome::Failed) return "the listing was not changed";
    // Reads "120 entries by name, ascending, order changed": the blank inside "entries " parts the
    // count from what SortOrder returns.
    counts = Counted(area.sorted, "entry ", "entries ") + SortOrder(report) +
             (area.order_changed ? ", order changed" : ", already in order");
    CountRewrite(counts, area);
  } else {
    // An add that fails midway keeps the files it had added, so it gets the full counts; only a
    // failure before the first added file is told as nothing added.
    if (outcome == Outcome::Failed && area.added == 0) return "nothing was added";
    Count(counts, Counted(area.files, "file", "files"));
    Count(counts, std::to_string(area.added) + " added");
    if (area.skipped > 0) Count(counts, std::to_string(area.skipped) + " skipped");
    if (const uint32_t listed = AlreadyListed(area); listed > 0) Count(counts, std::to_string(listed) + " already listed");
    CountRewrite(counts, area);
  }
  // Reached by verify, sort and add alike; undo has returned above.
  if (area.excluded > 0) Count(counts, std::to_string(area.excluded) + " excluded");
  if (area.unreadable > 0) Count(counts, Counted(area.unreadable, "description line unreadable", "description lines unreadable"));
  if (area.invisible > 0) {
    counts += "; " + Counted(area.invisible, "host file has a name that is not an 8.3 name",
                             "host files have names that are not 8.3 names") +
              " and cannot be listed";
  }
  return counts;
}

// Builds a line such as: AREA 12 "Games" verify: ok; 40 entries checked. A dry run gets its remark
// in parentheses at the end.
std::string SummaryText(const Report& report, Outcome outcome) {
  const AreaTally& area = report.area;
  std::string text = "AREA " + std::to_string(area.number) + " \"" + area.name + "\" " +
                     report.output.command + ": " + std::string(OutcomeText(outcome));
  const std::string counts = Counts(report, outcome);
  if (!counts.empty()) text += "; " + counts;
  // True where a real run would have left the listing alone as well, so the dry run remark would
  // say nothing. A failed add is not among them, because files added before the failure would have
  // been written.
  const bool changes_nothing_anyway = outcome == Outcome::NoListing || outcome == Outcome::DirectoryMissing ||
                                      (outcome == Outcome::Failed && report.output.command != "add");
  // A dry run's verify or sort wrote its new copy and compared it with the
  // listing: "not changed" only when a real run leaves every byte as it is.
  if (report.dry_run && !changes_nothing_anyway) {
    if (report.output.command == "add") {
      text += " (dry run: nothing was written)";
    } else if (area.rewrite_known && !area.rewritten) {
      text += " (dry run: not changed; a real run leaves every byte as it is)";
    } else if (area.rewrite_known) {
      text += " (dry run: left as it is; a real run changes what is reported)";
    } else {
      // No comparison of the new copy was told for this area, so the text makes no claim about
      // what a real run would change.
      text += " (dry run: the listing was left as it is)";
    }
  }
  return text;
}

// Unlike the text, this writes counts that are zero too, so a command's summary has the same
// fields whatever the outcome, and a reader need not test for their presence.
std::string SummaryJson(const Report& report, Outcome outcome) {
  const AreaTally& area = report.area;
  const std::string& command = report.output.command;
  JsonObject json = Event(report, "area");
  json.Utf8("outcome", OutcomeToken(outcome)).Text("listing", area.listing).Bool("dry_run", report.dry_run);
  if (command == "undo") {
    json.Number("generation", area.generation).Number("restored", area.restored);
    json.Number("removed", area.removed).Number("reverted", area.reverted);
    json.Bool("order_restored", area.order_restored).Bool("header_restored", area.header_restored);
    if (area.kept_as != 0) {
      json.Number("kept_as", area.kept_as);
    } else {
      json.Null("kept_as");
    }
    return json.Json();
  }
  if (command == "verify") {
    json.Number("checked", area.checked).Number("purged", area.purged).Number("missing", area.missing);
    json.Number("sizes", area.sizes).Number("dates", area.dates).Number("excluded", area.excluded);
  } else if (command == "sort") {
    json.Number("entries", area.sorted).Utf8("by", report.sort_by);
    json.Utf8("order", report.descending ? "descending" : "ascending").Bool("changed", area.order_changed);
  } else {
    json.Number("files", area.files).Number("added", area.added).Number("skipped", area.skipped);
    json.Number("listed", AlreadyListed(area)).Number("excluded", area.excluded);
    json.Number("invisible", area.invisible);
  }
  if (command != "sort") json.Number("unreadable", area.unreadable);
  json.Number("line_ends", area.line_ends);
  if (command == "sort") json.Number("blank_lines", area.blank_lines);
  json.Bool("end_mark", area.end_mark).Number("bytes_after_mark", area.after_mark);
  // Three states: true or false once the pass has compared its new copy with the listing, null
  // when no comparison was told, as after a pass that failed early.
  if (command != "add") {
    if (area.rewrite_known) {
      json.Bool("rewritten", area.rewritten);
    } else {
      json.Null("rewritten");
    }
  }
  return json.Json();
}

// The words after an added file's name: where its description came from.
std::string_view AddedFrom(std::string_view origin) {
  // An origin not known here adds no words. That includes the empty one, which the JSON of an
  // added file calls "typed".
  if (origin == "descriptions_file") return " described by the descriptions file";
  if (origin == "descript_ion") return " described by DESCRIPT.ION";
  if (origin == "default") return " with the default description";
  return "";
}

}  // namespace

std::string SortOrder(const Report& report) {
  return "by " + report.sort_by + (report.descending ? ", descending" : ", ascending");
}

// Must come before the area's events: they add to the tally, and lines held from the area before
// would be printed again. Settings, output and the attention flag live outside the tally and carry
// over from area to area.
void BeginArea(Report& report, uint16_t number, bool by_number, std::string_view name, bool cd_rom,
               std::string_view listing) {
  report.area = AreaTally{};
  report.area.number = number;
  report.area.by_number = by_number;
  report.area.name = std::string(name);
  report.area.cd_rom = cd_rom;
  report.area.listing = std::string(listing);
  // A pass that stops for an operator is blamed on this file; it starts as the listing and holds
  // until something more exact is put in its place.
  report.area.context = std::string(listing);
  report.progress = ProgressBar{};
}

// Call it after BeginArea, which clears the bar and sets the number used in the label. The second
// that must pass before a bar appears is counted from this call.
void ExpectItems(Report& report, uint32_t items) {
  ProgressBar& bar = report.progress;
  bar.enabled = report.output.io->progress && report.output.options.verbosity != Verbosity::Quiet;
  bar.label = report.output.command + " area " + std::to_string(report.area.number);
  bar.total = items;
  bar.done = 0;
  bar.started = Clock::now();
}

// Counts first, then holds a line: the count rises even when Kept drops the line, so summaries are
// the same with and without --verbose. Only the two checked events move the bar, so the number
// given to ExpectItems should be of those.
void TellEvent(Report& report, const listing::PassEvent& event) {
  AreaTally& area = report.area;
  const std::string name(event.name);
  switch (event.kind) {
    case PassEventKind::EntryChecked:
      ++area.checked;
      AddFileLine(report, LineKind::Detail, "CHECKED", "checked", name);
      Step(report);
      break;
    case PassEventKind::EntryPurged:
      ++area.purged;
      AddFileLine(report, LineKind::Change, "PURGED", "purged", name);
      break;
    case PassEventKind::EntryKeptMissing:
      ++area.missing;
      AddFileLine(report, LineKind::Problem, "MISSING", "missing", name, " not found, kept in the listing");
      break;
    case PassEventKind::SizeChanged:
    case PassEventKind::DateChanged: {
      const bool size = event.kind == PassEventKind::SizeChanged;
      ++(size ? area.sizes : area.dates);
      JsonObject json = Event(report, size ? "size" : "date");
      json.Text("file", name).Text("before", event.before).Text("after", event.after);
      // The column's text may stay while its blanks move.
      Add(report, LineKind::Change, size ? "SIZE" : "DATE",
          name + " " + std::string(event.before) + " -> " + std::string(event.after) +
              (event.before == event.after ? " (blanks only)" : ""),
          json);
      break;
    }
    case PassEventKind::EntriesSorted: {
      // Set, not summed: a second sort event in the same area would replace the first, while line
      // ends and blank lines below add up over several events.
      area.sorted = event.count;
      area.order_changed = event.changed;
      JsonObject json = Event(report, "sorted");
      json.Number("entries", event.count).Utf8("by", report.sort_by);
      json.Utf8("order", report.descending ? "descending" : "ascending").Bool("changed", event.changed);
      // An order that stays is no change: only --verbose tells it line by line.
      Add(report, event.changed ? LineKind::Change : LineKind::Detail, "SORTED",
          Counted(event.count, "entry ", "entries ") + SortOrder(report) +
              (event.changed ? ", order changed" : ", already in order"),
          json);
      break;
    }
    case PassEventKind::FileChecked:
      ++area.files;
      AddFileLine(report, LineKind::Detail, "CHECKED", "checked", name);
      Step(report);
      break;
    case PassEventKind::FileAdded: {
      ++area.added;
      JsonObject json = Event(report, "added");
      json.Text("file", name).Utf8("description_from", event.detail.empty() ? "typed" : event.detail);
      Add(report, LineKind::Change, "ADDED", name + std::string(AddedFrom(event.detail)), json);
      break;
    }
    case PassEventKind::FileSkipped: {
      ++area.skipped;
      JsonObject json = Event(report, "skipped");
      json.Text("file", name).Text("reason", event.detail);
      Add(report, LineKind::Problem, "SKIPPED", name + " " + std::string(event.detail), json);
      break;
    }
    case PassEventKind::LeftOutByMasks:
      ++area.excluded;
      AddFileLine(report, LineKind::Detail, "EXCLUDED", "excluded", name);
      break;
    case PassEventKind::LineEndsRewritten: {
      area.line_ends += event.count;
      JsonObject json = Event(report, "line_ends");
      json.Text("listing", name).Number("count", event.count);
      Add(report, LineKind::Change, "ENDS",
          name + " " + Counted(event.count, "line end", "line ends") + " made CR LF", json);
      break;
    }
    case PassEventKind::BlankLinesDropped: {
      area.blank_lines += event.count;
      JsonObject json = Event(report, "blank_lines");
      json.Text("listing", name).Number("count", event.count);
      Add(report, LineKind::Change, "BLANKS",
          name + " " + Counted(event.count, "blank line", "blank lines") + " under entries dropped", json);
      break;
    }
    case PassEventKind::TailDropped: {
      area.end_mark = true;
      // OutcomeOf tests this count against zero just as the line below does, so a TAIL line told
      // as a problem always goes with an area that is not ok.
      area.after_mark = event.count;
      JsonObject json = Event(report, "tail");
      json.Text("listing", name).Number("bytes_after_mark", event.count);
      // A lone 1Ah at the end hides nothing; text behind one is lost.
      Add(report, event.count > 0 ? LineKind::Problem : LineKind::Change, "TAIL",
          name + " " + EndMarkText(event.count) + " dropped", json);
      break;
    }
    case PassEventKind::ListingRewritten:
      // Holds no line yet. Whether the difference needs one depends on the other events of the
      // area, so EndArea decides.
      area.rewrite_known = true;
      area.rewritten = event.changed;
      break;
    case PassEventKind::EntryRestored:
      ++area.restored;
      AddFileLine(report, LineKind::Change, "RESTORED", "restored", name);
      break;
    case PassEventKind::EntryRemoved:
      ++area.removed;
      AddFileLine(report, LineKind::Change, "REMOVED", "removed", name);
      break;
    case PassEventKind::EntryReverted:
      ++area.reverted;
      AddFileLine(report, LineKind::Change, "REVERTED", "reverted", name);
      break;
    case PassEventKind::PassBegun:
    case PassEventKind::ListingChanged:
    case PassEventKind::ListingCreated:
    case PassEventKind::ListingAppended:
    case PassEventKind::UploadErased:
    case PassEventKind::UndoDone:
      break;  // for the journal
    case PassEventKind::Error:
      // Only the first error counts, since later ones tend to follow from it. A code other than
      // zero adds the text ErrorText gives for it behind a colon.
      if (area.error.empty()) {
        std::string what(event.detail);
        if (event.code != 0) what += ": " + ErrorText(event.code);
        TellFailure(report, name, what);
      }
      break;
  }
}

// The fallback words matter: an empty message would leave the error empty, and the area would not
// count as failed.
void TellStopped(Report& report, std::string_view message) {
  TellFailure(report, report.area.context, message.empty() ? std::string_view("stopped for an operator") : message);
}

// A non-empty error is the sole mark of a failed area, so what must not be empty. The first call
// wins, which lets a caller report a general failure after the pass without hiding the exact one.
void TellFailure(Report& report, std::string_view file, std::string_view what) {
  if (!report.area.error.empty()) return;  // the pass has told what failed
  report.area.error_file = std::string(file);
  report.area.error = std::string(what);
}

void TellPassedOver(Report& report, PassedOver why) { report.area.passed_over = why; }

// With area true the problems are counted and held like other lines, and the count makes OutcomeOf
// ask for attention. With area false there is no tally to hold them and no EndArea to judge them,
// so each is printed at once and raises the flag itself.
void TellUnreadable(Report& report, bool area, std::string_view file_shown,
                    const std::vector<builder::ListProblem>& problems) {
  for (const builder::ListProblem& problem : problems) {
    std::string reason = problem.reason;
    if (problem.code != 0) reason += ": " + ErrorText(problem.code);
    const std::string where =
        std::string(file_shown) + (problem.line != 0 ? " line " + std::to_string(problem.line) + ":" : "");
    JsonObject json;
    if (area) {
      json = Event(report, "unreadable");
    } else {
      // Event is not used here because it would write an area with number 0 and no name.
      json.Utf8("event", "unreadable").Utf8("command", report.output.command);
    }
    json.Text("file", file_shown);
    if (problem.line != 0) {
      json.Number("line", problem.line);
    } else {
      json.Null("line");
    }
    json.Text("reason", reason);
    const std::string text = (area ? Head(report, "UNREADABLE") : std::string("UNREADABLE ")) + where + " " + reason;
    if (area) {
      ++report.area.unreadable;
      report.area.lines.push_back({LineKind::Problem, text, json.Json()});
    } else {
      Emit(report.output, LineKind::Problem, text, json.Json());
      report.attention = true;
    }
  }
}

// The bar goes first, as it may share the terminal with the lines that follow. A REWRITTEN line
// has to be added before the held lines are printed, and the summary comes last. The held lines
// are not cleared here; BeginArea does that.
void EndArea(Report& report) {
  EndBar(report);
  AreaTally& area = report.area;
  // Every changed byte is named: should the report hold no cause for a
  // difference the comparison found, it says so as it stands.
  if (area.rewrite_known && area.rewritten && !NamesAChange(area)) {
    JsonObject json = Event(report, "rewritten");
    json.Text("listing", area.listing);
    Add(report, LineKind::Change, "REWRITTEN", area.listing + " bytes changed beyond the lines above", json);
  }
  const Outcome outcome = OutcomeOf(area);
  const bool failed = outcome == Outcome::Failed;
  // A verify or sort that failed left the listing as it was: what it would
  // have changed did not happen. Files added before a failure are listed.
  if (!failed || report.output.command == "add") {
    // For a failed verify, sort or undo this is skipped whole, so MISSING and UNREADABLE lines are
    // left out too and the ERROR line stands alone before the summary.
    for (const ReportLine& line : area.lines) Emit(report.output, line.kind, line.text, line.json);
  }
  if (failed) {
    JsonObject json = Event(report, "error");
    json.Text("file", area.error_file).Text("reason", area.error);
    Emit(report.output, LineKind::Problem, Head(report, "ERROR") + area.error_file + " " + area.error, json.Json());
  }
  const bool attention = failed || outcome == Outcome::NeedsAttention;
  // The kind decides where the summary goes: a ProblemSummary is written to standard error as
  // well, a Summary is not.
  Emit(report.output, attention ? LineKind::ProblemSummary : LineKind::Summary, SummaryText(report, outcome),
       SummaryJson(report, outcome));
  report.output.io->out.flush();
  // Only ever raised, so one bad area marks the whole run however the later ones end.
  if (attention) report.attention = true;
}

}  // namespace shell::cli
