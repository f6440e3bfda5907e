/*
 * Turns pass events into journal lines and reads such lines back. Most recorded events only queue
 * their text; ListingChanged then fingerprints the listing and writes every queued text with that
 * result, while PassBegun and Error throw the queue away. An erased upload is written at once.
 * Queue, mode and first write failure live in one shared state, which StartJournal must reset
 * before a run's events arrive.
 */
#include "listing/history/journal.h"

#include <charconv>

#include "listing/history/generations.h"
#include "listing/replace/replace_listing.h"
#include "platform/clock.h"
#include "platform/console/cp437.h"
#include "platform/host/own_folder.h"
#include "ui/program_state.h"
#include "ui/settings.h"

namespace listing {

namespace folder = platform::own_folder;

namespace {

constexpr std::string_view kJournal = "journal";
constexpr size_t kLargestJournal = 256u * 1024 * 1024;
// Lines handed to the own folder at a time: one lock of the journal each.
constexpr size_t kLinesAWrite = 1024;

struct JournalState {
  JournalMode mode = JournalMode::Menu;
  // The WHAT texts awaiting their change, each ended by LF: one string, so
  // that a pass over a big listing holds little more than their text.
  std::string pending;
  // The first write failure of the run; later ones do not replace it.
  std::string trouble;
  bool trouble_taken = false;
};

JournalState& Journal() {
  static JournalState state;
  return state;
}

std::string Utf8(std::string_view cp437) { return platform::Cp437ToUtf8(cp437); }

std::string Plural(uint32_t n, std::string_view one, std::string_view many) {
  return std::to_string(n) + " " + std::string(n == 1 ? one : many);
}

std::string Folder() { return folder::Locate(ui::State().StartDir); }

void Append(const std::vector<std::string>& lines) {
  JournalState& journal = Journal();
  std::string problem;
  // Widened before multiplying: 4194304 KiB times 1024 is 2^32, which would wrap to 0 in 32 bits.
  const uint64_t rotate_at = uint64_t{ui::CurrentSettings().journal_max_kib} * 1024;
  // The write comes first in the condition, so it is tried each time even after an earlier
  // failure.
  if (!folder::AppendLines(Folder(), kJournal, lines, rotate_at, problem) && journal.trouble.empty()) {
    journal.trouble = problem.empty() ? std::string(".rozodedu/journal cannot be written") : problem;
  }
}

// The fixed fields of a line about the listing.
std::string Head(std::string_view listing_path, std::string_view fingerprint) {
  // Single blanks separate the fields, and ParseJournalLine splits on them. ListingKey removes
  // blanks from the path, so it stays one field.
  return platform::LocalTimeStamp() + " " +
         (Journal().mode == JournalMode::Menu ? "menu" : "command") + " " +
         std::to_string(ui::State().CurrentArea) + " " + Utf8(ListingKey(listing_path)) + " " +
         std::string(fingerprint);
}

// The change has happened: what led to it goes on record with the
// fingerprint it left.
void WriteChange(std::string_view listing_path) {
  JournalState& journal = Journal();
  bool missing = false;
  std::string problem;
  // Taken once for the whole batch, so its lines share time and fingerprint. If the listing cannot
  // be read the lines are still written, with "-" in its place.
  const std::optional<Fingerprint> after = FingerprintOfListing(listing_path, missing, problem);
  const std::string head = Head(listing_path, after ? FingerprintText(*after) : "-");
  std::string_view rest = journal.pending;
  std::vector<std::string> lines;
  while (!rest.empty()) {
    // Pend ends each text with LF, so one is found on every round and lf + 1 stays in range.
    const size_t lf = rest.find('\n');
    lines.push_back(head + " " + std::string(rest.substr(0, lf)));
    rest.remove_prefix(lf + 1);
    // Writes full batches and then the remainder: 2500 texts go out as 1024, 1024 and 452.
    if (lines.size() == kLinesAWrite || rest.empty()) {
      Append(lines);
      lines.clear();
    }
  }
  // Only now, because rest is a view into this string while the loop runs.
  journal.pending.clear();
  journal.pending.shrink_to_fit();
  // Undo's record does not depend on the journal: it is updated even when Append failed or nothing
  // was pending.
  if (after) RecordLastChange(listing_path, *after);
}

// The text must hold no LF of its own, or WriteChange would split it into two lines.
void Pend(const std::string& what) { Journal().pending += what + "\n"; }

// Where an added file's description came from, as the event tells it.
std::string DescribedBy(std::string_view origin) {
  if (origin.empty() || origin == "typed") return "typed";
  if (origin == "file_id_diz") return "FILE_ID.DIZ";
  if (origin == "descriptions_file") return "descriptions file";
  if (origin == "descript_ion") return "DESCRIPT.ION";
  if (origin == "default") return "default description";
  return Utf8(origin);
}

}  // namespace

void StartJournal(JournalMode mode) {
  // Replacing the whole state also allows a new failure to be told again.
  Journal() = JournalState{};
  Journal().mode = mode;
}

void HearInJournal(const PassEvent& event) {
  if (DryRun()) return;  // a dry run changes nothing and records nothing
  const std::string name = Utf8(event.name);
  switch (event.kind) {
    case PassEventKind::PassBegun:
    case PassEventKind::Error:
      // Texts from a pass that failed or ended without changing its listing must not be written
      // with the next change.
      Journal().pending.clear();
      break;
    case PassEventKind::EntryPurged:
      Pend("purged " + name);
      break;
    case PassEventKind::SizeChanged:
      Pend("size " + name + " " + Utf8(event.before) + "→" + Utf8(event.after));
      break;
    case PassEventKind::DateChanged:
      Pend("date " + name + " " + Utf8(event.before) + "→" + Utf8(event.after));
      break;
    case PassEventKind::EntriesSorted:
      Pend("sorted " + std::string(event.detail) + " (" + Plural(event.count, "entry", "entries") +
           (event.changed ? ", order changed)" : ", already in order)"));
      break;
    case PassEventKind::FileAdded:
      Pend("added " + name + " (" + DescribedBy(event.detail) + ")");
      break;
    case PassEventKind::ListingCreated:
      Pend(event.changed ? "overwritten listing" : "created listing");
      break;
    case PassEventKind::ListingAppended:
      Pend("appended listing (" + Plural(event.count, "entry", "entries") + ")");
      break;
    case PassEventKind::UndoDone:
      Pend("undo to generation " + std::to_string(event.count));
      break;
    case PassEventKind::LineEndsRewritten:
      Pend("line ends " + std::to_string(event.count) + " made CR LF");
      break;
    case PassEventKind::BlankLinesDropped:
      Pend("blank lines " + std::to_string(event.count) + " dropped");
      break;
    case PassEventKind::TailDropped:
      Pend("end-of-file mark dropped with " + Plural(event.count, "byte", "bytes") + " after it");
      break;
    case PassEventKind::ListingChanged:
      // Here event.name is the listing's path, passed on unconverted because the file is opened by
      // it.
      WriteChange(event.name);
      break;
    case PassEventKind::UploadErased: {
      const ui::ProgramState& state = ui::State();
      std::string what = "erased upload " + name;
      if (!event.detail.empty()) what += " (moved to the trash as " + Utf8(event.detail) + ")";
      // No listing changes, so there is nothing to wait for and no fingerprint. The event names
      // the upload, so the listing's path comes from the program state; queued texts stay as they
      // are.
      Append({Head(state.CurrentAreaPath + state.ListingName, "-") + " " + what});
      break;
    }
    // These kinds leave no line. With no default label, a compiler that warns about unhandled enum
    // values will point out a newly added kind.
    case PassEventKind::EntryChecked:
    case PassEventKind::EntryKeptMissing:
    case PassEventKind::FileChecked:
    case PassEventKind::FileSkipped:
    case PassEventKind::LeftOutByMasks:
    case PassEventKind::EntryRestored:
    case PassEventKind::EntryRemoved:
    case PassEventKind::EntryReverted:
    case PassEventKind::ListingRewritten:
      break;
  }
}

std::string TakeJournalTrouble() {
  JournalState& journal = Journal();
  if (journal.trouble_taken) return {};
  // Set only when there is something to tell, so an early call that finds no trouble does not use
  // up the one report.
  if (!journal.trouble.empty()) journal.trouble_taken = true;
  return journal.trouble;
}

// Cuts five fields at single blanks and takes the remainder as WHAT, which may hold blanks itself,
// as in "purged OLD.ZIP".
std::optional<JournalLine> ParseJournalLine(std::string_view line) {
  std::string_view fields[5];
  for (std::string_view& field : fields) {
    const size_t blank = line.find(' ');
    // A blank at position 0 means an empty field, as two blanks in a row would give, and the line
    // is refused.
    if (blank == std::string_view::npos || blank == 0) return std::nullopt;
    field = line.substr(0, blank);
    line.remove_prefix(blank + 1);
  }
  JournalLine parsed;
  parsed.time = std::string(fields[0]);
  parsed.mode = std::string(fields[1]);
  const auto [end, error] = std::from_chars(fields[2].data(), fields[2].data() + fields[2].size(), parsed.area);
  // Refuses 70000, which does not fit the 16-bit area, and 1x, where the conversion stops before
  // the end.
  if (error != std::errc() || end != fields[2].data() + fields[2].size()) return std::nullopt;
  parsed.listing = std::string(fields[3]);
  // "-" is valid and leaves the fingerprint empty; other text that does not parse spoils the line.
  if (fields[4] != "-") {
    parsed.fingerprint = ParseFingerprint(fields[4]);
    if (!parsed.fingerprint) return std::nullopt;
  }
  if (line.empty()) return std::nullopt;
  parsed.what = std::string(line);
  return parsed;
}

std::vector<std::string> ReadJournal(std::string& problem) {
  std::vector<std::string> lines;
  problem.clear();
  const std::string dir = folder::Subfolder(Folder(), "", false, problem);
  if (dir.empty()) return lines;
  for (const std::string& name : {std::string(kJournal) + ".1", std::string(kJournal)}) {
    std::string why;
    if (!folder::ReadFileStart(dir, name, 0, why)) continue;  // not there
    const auto text = folder::ReadFile(dir, name, kLargestJournal, why);
    if (!text) {
      // Reading goes on with the other file, so the caller can receive lines and a problem
      // together.
      problem = why;
      continue;
    }
    std::string_view rest = *text;
    while (!rest.empty()) {
      const size_t lf = rest.find('\n');
      const std::string_view line = rest.substr(0, lf);
      if (!line.empty()) lines.emplace_back(line);
      // A last line without LF is kept. It needs its own case, since npos + 1 wraps to 0 and the
      // loop would never end.
      rest = lf == std::string_view::npos ? std::string_view{} : rest.substr(lf + 1);
    }
  }
  return lines;
}

}  // namespace listing
