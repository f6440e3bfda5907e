#include "builder/create_append.h"

#include <string>
#include <vector>

#include "builder/already_listed.h"
#include "builder/area_directory.h"
#include "builder/description_entry.h"
#include "builder/description_sources.h"
#include "builder/entry_append.h"
#include "builder/erase_upload.h"
#include "builder/listing_keeper.h"
#include "listing/file_masks.h"
#include "listing/listing_format.h"
#include "listing/replace/listing_target.h"
#include "listing/pass_events.h"
#include "listing/replace/replace_listing.h"
#include "listing/replace/scratch_claim.h"
#include "listing/text_file/text_file.h"
#include "listing/text_file/shared_access.h"
#include "listing/verify_pass.h"
#include "platform/console/console.h"
#include "platform/dos/dos.h"
#include "platform/halt.h"
#include "ui/bar_menu.h"
#include "ui/popup.h"
#include "ui/program_state.h"
#include "ui/questions.h"
#include "ui/status_line.h"
#include "ui/text_helpers.h"

namespace builder {

namespace dos = platform::dos;

namespace {

constexpr std::string_view kProgramFile = "ROZODEDU.EXE";

// A yes/no prompt: Y, N or Esc, other keys ignored without echo.
char ReadYesNo(bool show_status_line) {
  ui::ProgramState& state = ui::State();
  for (;;) {
    state.LastKey = ui::UpperCaseChar(platform::ReadKey());
    if (show_status_line) ui::ShowStatusLine();
    if (state.LastKey == 'Y' || state.LastKey == 'N' || state.LastKey == platform::kEsc) {
      return state.LastKey;
    }
  }
}

void TellListingChanged() {
  const ui::ProgramState& state = ui::State();
  listing::ReportPassError(state.CurrentAreaPath + state.ListingName, listing::kListingChangedReport, 0);
  platform::WriteAt(1, 12, "Listing changed meanwhile, not created anew! - Press any key to continue - \a");
  platform::ClrEol();
  ui::WaitForFreshKey();
}

// A new listing with its header, in place of the one the caller found (or
// where it found none), under the listing's hold: another copy's entries
// appended since are never emptied away unseen, and the bytes the operator
// saw are kept first. WriteFailed when the listing is no longer the one
// found, Refused when it could not be kept (both told).
WalkEnd WriteNewListingHeader(const listing::ListingIdentity& found) {
  const ui::ProgramState& state = ui::State();
  listing::ListingHold hold;
  const uint16_t held = listing::HoldUnchanged(state.CurrentAreaPath + state.ListingName, found, hold);
  if (held == listing::kListingChanged) {
    TellListingChanged();
    return WalkEnd::WriteFailed;
  }
  if (held != 0) platform::RunError(held);
  if (!ReadyToWriteListing()) return WalkEnd::Refused;
  listing::TextFile& out = listing::ListingIn();
  const uint16_t created = found.present ? listing::CreateForWriting(out) : listing::CreateNewForWriting(out);
  if (created == dos::kFileExists) {
    TellListingChanged();
    return WalkEnd::WriteFailed;
  }
  if (created != 0) platform::RunError(created);
  const auto& header = listing::NewListingHeader();
  uint16_t error = listing::WriteLines(out, std::vector<std::string>(header.begin(), header.end()));
  if (error == 0) error = listing::Close(out);
  if (error != 0) platform::RunError(error);
  return WalkEnd::Done;
}

// The walk's index serves the appends' own test while the walk runs.
struct AppendIndexInUse {
  explicit AppendIndexInUse(ListedNames* index) { SetAppendIndex(index); }
  ~AppendIndexInUse() { SetAppendIndex(nullptr); }
};

void TellFileEvent(listing::PassEventKind kind, std::string_view name, std::string_view detail = {}) {
  listing::PassEvent event;
  event.kind = kind;
  event.name = name;
  event.detail = detail;
  listing::ReportPassEvent(event);
}

// The walk stops at a write that failed; what was written before stays
// whole, since every entry goes in as one piece.
// A failure with the listing, told at row 12 with a bell and a key wait.
void TellListingFailed(std::string_view what, std::string_view message, uint16_t error) {
  const ui::ProgramState& state = ui::State();
  listing::ReportPassError(state.CurrentAreaPath + state.ListingName, what, error);
  platform::GotoXY(1, 12);
  platform::Write(std::string(message) + " (error " + std::to_string(error) +
                  ")! - Press any key to continue - \a");
  platform::ClrEol();
  ui::WaitForFreshKey();
}

void TellWriteFailed(uint16_t error) {
  TellListingFailed("cannot write to the listing", "Unable to write to listing", error);
}

void TellOpenRefused(uint16_t error) {
  TellListingFailed("cannot open the listing", "Unable to open listing", error);
}

// Step through the download directory, offering every file not listed yet.
WalkEnd WalkDownloadDirectory(bool ask_each_file) {
  ui::ProgramState& state = ui::State();
  state.Area.AreaPath = ui::Cut(ui::NormalizeDir(state.Area.AreaPath), 60);
  ListedNames listed;
  AppendIndexInUse in_use(state.AppendMode ? &listed : nullptr);

  uint16_t found = dos::FindFirst(state.Area.AreaPath + "*.*", dos::kAttrArchive, state.FoundFile);
  state.AbortFlag = false;
  bool foreseen = false;  // a dry run has told what the first append would mend
  for (; found == dos::kOk && !state.AbortFlag; found = dos::FindNext(state.FoundFile)) {
    const std::string name = state.FoundFile.name;
    if (name == state.ListingName || name == kProgramFile) continue;
    // Another copy's pass writing the listing's new copy beside it.
    if (listing::IsScratchName(name) && listing::ScratchInProgress(state.Area.AreaPath + name)) continue;
    if (IsAreaDescriptionList(name)) continue;  // a source of descriptions, not an upload
    if (!listing::FileChosen(name)) {
      TellFileEvent(listing::PassEventKind::LeftOutByMasks, name);
      continue;
    }
    TellFileEvent(listing::PassEventKind::FileChecked, name);
    platform::WriteAt(1, 11, "Checking " + name + " ...");
    platform::ClrEol();
    state.LineBuffer = listing::EntryHead(name, state.FoundFile.size);
    if (state.AppendMode) listed.Refresh();
    state.NotInListing = !state.AppendMode || !listed.Contains(name);
    if (!state.NotInListing) continue;

    ui::ClearWorkArea();
    platform::WriteAt(1, 11, state.LineBuffer);
    char answer = 'Y';
    if (ask_each_file) {
      platform::Write("Do you wish to add " + name + "? [y/n] ");
      RecordListingChanges();
      answer = ui::Ask(ui::Question::AddFile, name);
      if (answer == platform::kEsc) return WalkEnd::Escaped;
    }
    if (answer == 'Y') {
      DescriptionLines lines;
      std::vector<std::string> imported;
      if (EnterDescription(lines, &imported)) {
        std::vector<std::string> entry = EntryLines(state.LineBuffer, lines);
        EntryAppend appended = EntryAppend::Written;
        if (listing::DryRun() && state.AppendMode && !foreseen) {
          ForeseeAppend();
          foreseen = true;
        }
        if (!listing::DryRun()) {
          uint16_t error = 0;
          appended = AppendEntry(name, entry, error);
          if (appended == EntryAppend::Refused) return WalkEnd::Refused;
          if (appended == EntryAppend::WriteFailed) {
            TellWriteFailed(error);
            return WalkEnd::WriteFailed;
          }
        }
        // Another copy listed it meanwhile: its entry stands, ours goes.
        if (appended == EntryAppend::Written) {
          TellFileEvent(listing::PassEventKind::FileAdded, name, LastDescriptionOrigin());
          if (!listing::DryRun()) EntryWritten(true);
          for (const std::string& line : entry) listed.Add(line);
        }
      } else if (ListingWriteRefused()) {
        return WalkEnd::Refused;
      }
      // An import wrote its own lines; they count as listed from now on. A
      // refused description or an empty FILE_ID.DIZ wrote nothing.
      for (const std::string& line : imported) listed.Add(line);
    } else {
      ui::ClearWorkArea();
      platform::WriteAt(1, 11, state.LineBuffer + "Do you wish to erase " + name + "? [y/n] ");
      RecordListingChanges();
      answer = ui::Ask(ui::Question::EraseFile, name);
      if (answer == platform::kEsc) return WalkEnd::Escaped;
      if (answer == 'Y' && EraseUpload(state.Area.AreaPath + name, name) != dos::kOk) {
        platform::Write("\a");
      }
    }
  }
  return WalkEnd::Done;
}

// One area, from the existence test to the end of the walk; false when the
// command is to return to the main menu at once.
bool BringListingUpToDate(const AreaServices& services) {
  ui::ProgramState& state = ui::State();
  if (!EnsureAreaDirectory()) return false;
  state.CurrentAreaPath = ui::NormalizeDir(state.Area.IsCdRom ? state.Node.CdListPath
                                                              : state.Area.AreaPath);
  platform::GotoXY(1, 10);
  platform::ClrEol();
  if (!ui::DateChoiceMenu()) return false;

  listing::BindShared(listing::ListingIn(), state.CurrentAreaPath + state.ListingName);
  const uint16_t opened = listing::OpenForReading(listing::ListingIn());
  listing::ListingIdentity found = listing::NoListingRead();
  if (opened == dos::kOk) {
    listing::RecordIdentity(listing::ListingIn(), found);
    if (!ui::AppendExistingMenu(state.AppendMode)) {
      listing::CloseListingIn();
      return false;
    }
  } else if (opened != dos::kFileNotFound && opened != dos::kPathNotFound) {
    // Only a missing listing is created afresh. One that is there but
    // cannot be read now (a board node holds it in a mode that shuts us
    // out) would be emptied under the node's feet.
    TellOpenRefused(opened);
    return false;
  }
  platform::WriteAt(1, 10, "Utilize FILE_ID.DIZ for description when found in .ZIP files? [y/n] ");
  char answer = ReadYesNo(false);
  if (answer == platform::kEsc) {
    listing::CloseListingIn();
    return false;
  }
  state.UseFileIdDiz = answer == 'Y';
  bool ask_each_file = true;
  if (state.UseFileIdDiz) {
    ui::ClearWorkArea();
    platform::WriteAt(1, 10, "Automatically add each file found? [y/n] ");
    answer = ReadYesNo(false);
    if (answer == platform::kEsc) {
      listing::CloseListingIn();
      return false;
    }
    ask_each_file = answer != 'Y';
  }
  for (int row : {10, 11}) {
    platform::GotoXY(1, row);
    platform::ClrEol();
  }
  WalkEnd end = AddNewFiles({state.AppendMode, state.UseFileDate, state.UseFileIdDiz, ask_each_file, found});
  if (end == WalkEnd::Escaped) return false;
  platform::GotoXY(1, 11);

  if (end == WalkEnd::Done && state.AppendMode && services.check_disk_space()) {
    ui::ClearWorkArea();
    platform::WriteAt(1, 11, "Would you like to check files against listing? [y/n]? ");
    platform::ClrEol();
    answer = ReadYesNo(true);
    platform::WriteLn();
    if (answer == 'Y') listing::CheckListing(false, false);
  }
  return true;
}

}  // namespace

WalkEnd AddNewFiles(const WalkChoices& choices) {
  ui::ProgramState& state = ui::State();
  state.AppendMode = choices.append;
  state.UseFileDate = choices.use_file_date;
  state.UseFileIdDiz = choices.use_file_id_diz;
  // Binding again closes the listing if the caller left it open.
  const std::string listing_path = state.CurrentAreaPath + state.ListingName;
  listing::BindShared(listing::ListingIn(), listing_path);
  // A link that points nowhere is not followed into making a file there.
  std::string target;
  if (listing::ListingTarget(listing_path, target) == listing::kDanglingLink) {
    TellListingFailed(listing::ListingTargetProblem(listing::kDanglingLink), "Unable to open listing",
                      dos::kFileNotFound);
    return WalkEnd::WriteFailed;
  }
  BeginListingPass(listing_path, state.AppendMode);
  if (!state.AppendMode && !listing::DryRun()) {
    if (const WalkEnd header = WriteNewListingHeader(choices.listing_read); header != WalkEnd::Done) {
      listing::CloseListingIn();
      EndListingPass(false);
      return header;
    }
  }
  WalkEnd end = WalkDownloadDirectory(choices.ask_each_file);
  // The last entries written are still in the buffer: a failure to write
  // them out is told like any other.
  listing::TextFile& listing_file = listing::ListingIn();
  bool written = true;
  if (listing_file.state == listing::FileState::Output) {
    const uint16_t error = listing::Close(listing_file);
    written = error == 0;
    if (error != 0 && end != WalkEnd::WriteFailed) {
      TellWriteFailed(error);
      if (end == WalkEnd::Done) end = WalkEnd::WriteFailed;
    }
  }
  listing::CloseListingIn();
  if (!listing::DryRun()) EndListingPass(written);
  return end;
}

void CreateAppendCommand(const AreaServices& services) {
  ui::ProgramState& state = ui::State();
  for (;;) {
    state.CurrentArea = services.pick_file_area();
    state.AbortFlag = state.CurrentArea == 0;
    if (state.AbortFlag) return;
    if (!BringListingUpToDate(services)) return;

    ui::ClearWorkArea();
    uint32_t invisible = InvisibleFileCount(state.Area.AreaPath);
    if (invisible > 0) {
      platform::GotoXY(1, 13);
      platform::Write(std::to_string(invisible) +
                      " file(s) here have host names that are not 8.3 names; not offered.");
    }
    platform::WriteAt(1, 11, "Do another? [y/n]? ");
    platform::ClrEol();
    if (ReadYesNo(true) != 'Y') return;
    state.AbortFlag = false;
  }
}

}  // namespace builder
