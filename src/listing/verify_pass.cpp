#include "listing/verify_pass.h"

#include <string>
#include <string_view>

#include "listing/file_masks.h"
#include "listing/history/keep_refusal.h"
#include "listing/history/kept_replace.h"
#include "listing/listing_format.h"
#include "listing/replace/listing_hold.h"
#include "listing/replace/listing_target.h"
#include "listing/pass_events.h"
#include "listing/replace/replace_listing.h"
#include "listing/rewrite_report.h"
#include "listing/replace/scratch_claim.h"
#include "listing/text_file/text_file.h"
#include "listing/text_file/shared_access.h"
#include "platform/console/console.h"
#include "platform/dos/dos.h"
#include "ui/program_state.h"
#include "ui/questions.h"
#include "ui/status_line.h"
#include "ui/text_helpers.h"

namespace listing {
namespace {

constexpr size_t kLineCapacity = 255;
constexpr size_t kNameColumns = 12;
constexpr size_t kSizeField = 11;   // columns 13-23
constexpr size_t kDateColumn = 24;  // 1-based
constexpr size_t kDateField = 10;   // columns 24-33
constexpr int kMessageRow = 11;

constexpr std::string_view kScratchName = kVerifyScratchName;

constexpr std::string_view kCannotOpen =
    "Unable to perform file check! - Press any key to continue - ";
constexpr std::string_view kCannotCreate =
    "Unable to create new listing! - Press any key to continue - ";
constexpr std::string_view kCannotRead =
    "Unable to read listing! - Press any key to continue - ";
constexpr std::string_view kCannotWrite =
    "Unable to write new listing! - Press any key to continue - ";
constexpr std::string_view kCannotReplace =
    "Unable to replace listing! - Press any key to continue - ";
constexpr std::string_view kChangedMeanwhile =
    "Listing changed meanwhile, left as is! - Press any key to continue - ";

// The message line of the pass, a bell, then any one key. An extended key
// comes as 0 and its scan code, so the loop reads on to the scan code.
void TellAndWait(std::string_view text) {
  platform::WriteAt(1, kMessageRow, text);
  platform::WriteChar(platform::kBell);
  auto& state = ui::State();
  do {
    state.LastKey = 0;
    state.LastKey = platform::ReadKey();
    ui::ShowStatusLine();
  } while (state.LastKey == 0);
}

// A listing's name column is outside text: only a plain 8.3 name may reach
// the directory search, so a wildcard or a path in it cannot make the pass
// look at (and copy the size or date of) some other file.
bool IsPlainFileName(std::string_view name) {
  if (name.find_first_of("*?\\/:") != std::string_view::npos) return false;
  return platform::dos::IsDosName(name);
}

// The pass's own scratch file holds part of the new listing and lives
// only while the pass runs: an entry naming it lists no file of the area.
bool IsOwnScratchFile(std::string_view name, const std::string& path) {
  if (ui::UpperCaseText(name) != kScratchName) return false;
  const std::string host = platform::dos::HostPath(path);
  return !host.empty() && host == platform::dos::HostPath(ListingOut().path);
}

// One lookup of the entry's exact name in the area's directory. Ordinary
// and archive files only: hidden and system files count as missing.
bool FindEntryFile(std::string_view name, platform::dos::SearchRec& found) {
  if (!IsPlainFileName(name)) return false;
  const std::string path = ui::State().Area.AreaPath + std::string(name);
  if (IsOwnScratchFile(name, path)) return false;
  return platform::dos::FindFirst(path, platform::dos::kAttrArchive, found) ==
         platform::dos::kOk;
}

// The columns are rewritten in the line's head; a longer line's rest
// follows it unchanged, so nothing of the line is cut.
void RewriteSize(std::string& line, int32_t size) {
  std::string field = SizeText(size);
  if (field.size() < kSizeField) field.insert(0, kSizeField - field.size(), ' ');
  std::string rewritten = line.substr(0, kNameColumns) + field;
  if (line.size() > kNameColumns + kSizeField) rewritten += line.substr(kNameColumns + kSizeField);
  line = std::move(rewritten);
}

void RewriteDate(std::string& line, const platform::dos::SearchRec& found) {
  ui::State().FoundFile = found;
  const size_t at = kDateColumn - 1;
  if (line.size() > at) line.erase(at, kDateField);
  line.insert(at < line.size() ? at : line.size(), DateText());
}

void Tell(PassEventKind kind, std::string_view name, std::string_view before = {},
          std::string_view after = {}) {
  PassEvent event;
  event.kind = kind;
  event.name = name;
  event.before = before;
  event.after = after;
  ReportPassEvent(event);
}

// A column's text without its blanks, for telling what changed.
std::string Column(const std::string& line, size_t first, size_t width) {
  return line.size() > first ? ui::TrimBlanks(std::string_view(line).substr(first, width)) : std::string();
}

// The new listing is built in the scratch file; until it is complete and on
// the disk nothing touches the listing itself. On any failure the scratch
// file goes and the listing stays exactly as it was.
void DiscardScratch() {
  CloseListingOut();
  Erase(ListingOut());
}

enum class CopyResult { Done, ReadFailed, WriteFailed };

// The line's head as it stands now, then its rest as it comes from the
// listing, then CR LF.
CopyResult WriteWholeLine(std::string_view head, RewriteTally& tally, uint16_t& code) {
  TextFile& in = ListingIn();
  TextFile& out = ListingOut();
  if ((code = WriteText(out, head)) == 0 && (code = CopyLineRest(in, out)) == 0 &&
      (code = WriteText(out, "\r\n")) == 0) {
    CountLineEnd(tally, in);
    return CopyResult::Done;
  }
  return out.write_failed || code == platform::dos::kDiskWriteError ? CopyResult::WriteFailed
                                                                     : CopyResult::ReadFailed;
}

CopyResult CopyEntries(bool fix_sizes, bool fix_dates, RewriteTally& tally, uint16_t& code) {
  TextFile& in = ListingIn();
  std::string& line = ui::State().LineBuffer;
  bool purging = false;
  for (;;) {
    bool at_end = false;
    if ((code = AtEnd(in, at_end)) != 0) return CopyResult::ReadFailed;
    if (at_end) {
      NoteEndMark(tally, in);
      return CopyResult::Done;
    }
    // The tests look at the line's first 255 characters, as ever.
    if ((code = ReadLineHead(in, line, kLineCapacity)) != 0) return CopyResult::ReadFailed;

    if (IsEntryLine(line)) {
      purging = false;
      const std::string name = ui::TrimBlanks(std::string_view(line).substr(0, kNameColumns));
      if (!FileChosen(name)) {  // left out by the masks: copied as it stands, never purged
        Tell(PassEventKind::LeftOutByMasks, name);
        if (CopyResult r = WriteWholeLine(line, tally, code); r != CopyResult::Done) return r;
        continue;
      }
      platform::WriteAt(1, kMessageRow, "Checking " + name + " ...");
      platform::ClrEol();
      Tell(PassEventKind::EntryChecked, name);

      platform::dos::SearchRec found;
      if (!FindEntryFile(name, found)) {
        platform::WriteAt(1, kMessageRow, name + " not found! Purge from list? [y/n] ");
        if (ui::Ask(ui::Question::PurgeMissing, name) == 'Y') {
          Tell(PassEventKind::EntryPurged, name);
          purging = true;
          if ((code = SkipLineRest(in)) != 0) return CopyResult::ReadFailed;
          continue;
        }
        Tell(PassEventKind::EntryKeptMissing, name);
      } else {
        // A column counts as changed when any of its bytes does, blanks too.
        if (fix_sizes) {
          const std::string before = Column(line, kNameColumns, kSizeField);
          const std::string old = line;
          RewriteSize(line, found.size);
          const std::string after = Column(line, kNameColumns, kSizeField);
          if (line != old) Tell(PassEventKind::SizeChanged, name, before, after);
        }
        if (fix_dates) {
          const std::string before = Column(line, kDateColumn - 1, kDateField);
          const std::string old = line;
          RewriteDate(line, found);
          const std::string after = Column(line, kDateColumn - 1, kDateField);
          if (line != old) Tell(PassEventKind::DateChanged, name, before, after);
        }
      }
    } else if (purging) {
      if ((code = SkipLineRest(in)) != 0) return CopyResult::ReadFailed;
      continue;
    }

    if (CopyResult r = WriteWholeLine(line, tally, code); r != CopyResult::Done) return r;
  }
}

}  // namespace

void CheckListing(bool fix_sizes, bool fix_dates) {
  CloseListingIn();
  CloseListingOut();

  const auto& state = ui::State();
  const std::string listing_path = state.CurrentAreaPath + state.ListingName;
  // A listing that is a symbolic link: the new copy goes beside the file
  // it names, which it replaces at the end.
  std::string target;
  if (const uint16_t code = ListingTarget(listing_path, target); code != 0) {
    ReportPassError(listing_path, ListingTargetProblem(code), 0);
    TellAndWait(code == kDanglingLink ? kCannotOpen : kCannotCreate);
    return;
  }
  const std::string scratch_path = ScratchBeside(listing_path, target, state.CurrentAreaPath + std::string(kScratchName),
                                                 kScratchName);

  TextFile& in = ListingIn();
  TextFile& out = ListingOut();
  ReportListingEvent(PassEventKind::PassBegun, listing_path);
  BindShared(in, listing_path);
  if (const uint16_t code = OpenForReading(in); code != 0) {
    ReportPassError(listing_path, "cannot open the listing", code);
    TellAndWait(kCannotOpen);
    return;
  }
  // The new copy may take the listing's place only while it is this file.
  ListingIdentity read;
  RecordIdentity(in, read);

  // A scratch file left by a pass that died never held the only copy of
  // anything: the listing was not touched before the final move.
  BindShared(out, scratch_path);
  Erase(out);
  ScratchClaim claim;
  if (const uint16_t code = CreateForWriting(out); code != 0) {
    CloseListingIn();
    DiscardScratch();
    ReportPassError(scratch_path, "cannot create the new listing", code);
    TellAndWait(kCannotCreate);
    return;
  }
  // Another pass writing the same new copy keeps it; ours stops here.
  if (const uint16_t code = ClaimScratch(scratch_path, claim); code != 0) {
    CloseListingIn();
    CloseListingOut();
    ReportPassError(scratch_path, "another pass is writing the new listing", code);
    TellAndWait(kCannotCreate);
    return;
  }

  uint16_t code = 0;
  RewriteTally tally;
  const CopyResult copied = CopyEntries(fix_sizes, fix_dates, tally, code);
  if (copied != CopyResult::Done) {
    CloseListingIn();
    DiscardScratch();
    ReleaseScratch(claim);
    const bool read_failed = copied == CopyResult::ReadFailed;
    ReportPassError(read_failed ? listing_path : scratch_path,
              read_failed ? "cannot read the listing" : "cannot write the new listing", code);
    TellAndWait(read_failed ? kCannotRead : kCannotWrite);
    return;
  }
  // Only a new listing whose every byte is on the disk may take the name.
  if ((code = Commit(out)) != 0 || (code = Close(out)) != 0) {
    CloseListingIn();
    DiscardScratch();
    ReleaseScratch(claim);
    ReportPassError(scratch_path, "cannot write the new listing", code);
    TellAndWait(kCannotWrite);
    return;
  }
  CloseListingIn();
  ReportRewrite(scratch_path, listing_path, tally);
  // The claim holds until the copy has the listing's name: let go earlier,
  // and another pass could empty the finished copy first. What the listing
  // held is kept first; a change that could not be undone does not happen.
  KeepResult kept;
  code = ReplaceKeeping(scratch_path, listing_path, read,
                        fix_dates ? "set dates" : fix_sizes ? "verify sizes" : "purge check", kept);
  if (code != platform::dos::kOk) Erase(out);
  ReleaseScratch(claim);
  if (code == kNotKept) {
    TellNotKept(listing_path, kept.problem);
    return;
  }
  if (code == kListingChanged) {
    // Entries another copy appended, or its whole rewrite, stand.
    ReportPassError(listing_path, kListingChangedReport, 0);
    TellAndWait(kChangedMeanwhile);
    return;
  }
  if (code != platform::dos::kOk) {
    ReportPassError(listing_path, "cannot replace the listing with its new copy", code);
    TellAndWait(kCannotReplace);
    return;
  }
}

}  // namespace listing
