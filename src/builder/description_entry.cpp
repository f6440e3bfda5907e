/*
 * Finds a description for the file in state.FoundFile, trying its archive's FILE_ID.DIZ first,
 * then the other description sources, then the keyboard. An imported FILE_ID.DIZ is appended to
 * the listing here, while a sourced or typed description is handed back for the caller to turn
 * into an entry with EntryLines and write. Description lines are counted from 1, and an empty
 * first line means there is no description.
 */
#include "builder/description_entry.h"

#include <algorithm>
#include <utility>

#include "builder/description_layout.h"
#include "builder/description_sources.h"
#include "builder/entry_append.h"
#include "builder/file_id_import.h"
#include "builder/listing_keeper.h"
#include "listing/listing_format.h"
#include "listing/pass_events.h"
#include "listing/replace/replace_listing.h"
#include "listing/text_file/text_file.h"
#include "platform/console/console.h"
#include "platform/halt.h"
#include "ui/line_editor.h"
#include "ui/popup.h"
#include "ui/program_state.h"
#include "ui/settings.h"
#include "ui/text_helpers.h"

namespace builder {

namespace {

constexpr std::string_view kRuler = "1---|---10----|---20----|---30----|---40----|";
constexpr uint8_t kFieldMax = 44;
constexpr size_t kFullTypedLine = 43;
constexpr size_t kMinimumFirstLine = 10;

// When false, EnterDescription reports the file as skipped, with a reason, instead of waiting at
// the keyboard.
bool typing_allowed = true;

void TellFileEvent(listing::PassEventKind kind, std::string_view name, std::string_view detail = {}) {
  listing::PassEvent event;
  event.kind = kind;
  event.name = name;
  event.detail = detail;
  listing::ReportPassEvent(event);
}

// Writes an imported entry: the listing is reopened for appending and the
// entry goes in as one piece. A dry run writes nothing.
// False when another copy listed the file meanwhile (its entry stands), or
// when the listing's generation could not be kept first (nothing written).
bool WriteImportedEntry(const std::vector<std::string>& lines) {
  if (listing::DryRun()) return true;
  uint16_t error = 0;
  const EntryAppend appended = AppendEntry(ui::State().FoundFile.name, lines, error);
  // A failed write ends the run here, so callers only have to tell a written entry from one that
  // was not.
  if (appended == EntryAppend::WriteFailed) platform::RunError(error);
  return appended == EntryAppend::Written;
}

// One pass of typing: fills `lines` from line 1 on.
void TypeDescription(DescriptionLines& lines, size_t allowed) {
  ui::ProgramState& state = ui::State();
  platform::GotoXY(32, 11);
  platform::ClrEol();
  platform::GotoXY(1, 10);
  platform::ClrEol();
  platform::GotoXY(34, 10);
  platform::WriteLn("Please enter a description for " +
                    ui::TrimBlanks(state.LineBuffer.substr(0, 12)) + ".");
  lines.fill({});
  platform::GotoXY(34, 11);
  platform::WriteLn(kRuler);

  std::string carried;
  size_t n = 1;
  while (n <= allowed) {
    // Every line but the last lets the editor finish by itself when the field is full.
    bool auto_finish = n != allowed;
    platform::WriteAt(21, platform::WhereY(), "Line No. " + ui::IntToText(static_cast<int32_t>(n)) + " = ");
    int field_x = platform::WhereX();
    int field_y = platform::WhereY();
    std::string text = ui::EditLine(kFieldMax, carried, auto_finish);
    size_t typed_length = text.size();
    // Has to be read before the trimming below, which would remove the blank that shows the line
    // ended between words.
    bool ends_in_blank = !text.empty() && text.back() == ' ';

    std::string next_carried;
    if (typed_length == kFullTypedLine && !ends_in_blank) {
      // Cut inside a word: the word moves on to the next line.
      std::string trimmed = ui::TrimBlanks(text);
      // If the 43 characters end in "progr", that piece leaves this line and is offered as the
      // start of the next field. After the last allowed line there is no next field, so it is
      // dropped.
      ui::SplitLastWord(trimmed, next_carried);
      text = trimmed;
    }
    text = ui::TrimBlanks(text);
    carried = next_carried;

    if (!carried.empty()) {
      // On the last line the editor has already ended the screen line, so
      // go back to the field's end before rubbing the word out.
      platform::GotoXY(field_x + static_cast<int>(typed_length), field_y);
      for (size_t i = 0; i < carried.size(); ++i) platform::Write("\b \b");
    }
    platform::WriteLn();

    // A blank line ends the description early and is not stored.
    if (text.empty()) break;
    if (state.System.DescConversion) text = ui::CapitalizeWords(text);
    lines[n] = ui::Cut(text, kDescriptionLineMax);
    ++n;
  }
}

}  // namespace

void SetTypingAllowed(bool allowed) { typing_allowed = allowed; }

bool TypingAllowed() { return typing_allowed; }

std::vector<std::string> EntryLines(const std::string& head, const DescriptionLines& lines) {
  std::vector<std::string> out{head + lines[1]};
  for (size_t n = 2; n <= kDescriptionLines; ++n) {
    if (!lines[n].empty()) out.push_back(std::string(1, listing::kContinuationMarker) + lines[n]);
  }
  return out;
}

// True means `lines` holds a description the caller still has to write. False means the entry was
// already imported, another copy listed the file, or nothing was written; `imported` then holds
// the lines taken from a FILE_ID.DIZ, if there were any.
bool EnterDescription(DescriptionLines& lines, std::vector<std::string>* imported) {
  ui::ProgramState& state = ui::State();
  lines.fill({});
  if (imported) imported->clear();
  NoteDescriptionOrigin(DescriptionOrigin::Typed);
  // A FILE_ID.DIZ that cannot be removed is someone else's: it must never
  // become this file's description.
  bool stale_file_id = !RemoveStaleFileId();
  const std::string& name = state.FoundFile.name;
  const bool archive = IsArchiveToTry(name);
  std::optional<platform::CapturedMember> taken;
  if (state.UseFileIdDiz && archive) taken = ExtractFileId(state.Area.AreaPath + name);
  bool empty_file_id = false;
  if (!stale_file_id && taken && taken->member.outcome == platform::ExtractOutcome::kExtracted) {
    std::vector<std::string> file_id = ImportedLines(taken->member.data, state.LineBuffer);
    // Where other sources are installed, an empty description file counts as none.
    empty_file_id = file_id.empty() && InstalledDescriptionSources() != nullptr;
    if (!empty_file_id) {
      const bool written = WriteImportedEntry(file_id);
      if (file_id.empty()) {
        TellFileEvent(listing::PassEventKind::FileSkipped, name, "its " + taken->name + " holds no text");
      } else if (written) {
        NoteDescriptionOrigin(DescriptionOrigin::FileId);
        TellFileEvent(listing::PassEventKind::FileAdded, name, LastDescriptionOrigin());
        if (!listing::DryRun()) EntryWritten(true);
      }
      // The move comes last because the event above still tests file_id for being empty.
      if (imported) *imported = std::move(file_id);
      return false;
    }
  }
  DescriptionOrigin origin = DescriptionOrigin::Typed;
  if (std::optional<std::string> text = SourcedDescription(name, origin)) {
    lines = LayOutDescription(*text, state.System.DescLinesAllowed, state.System.DescConversion);
    // Text that lays out to nothing is passed over, and the origin stays Typed as noted at the
    // start.
    if (!lines[1].empty()) {
      NoteDescriptionOrigin(origin);
      return true;
    }
  }
  if (!typing_allowed) {
    std::string why = "needs a typed description";
    if (stale_file_id) {
      why = "a FILE_ID.DIZ in the start directory cannot be removed; needs a typed description";
    } else if (empty_file_id) {
      why = "its " + taken->name + " holds no text; needs a typed description";
    } else if (state.UseFileIdDiz && archive) {
      why = NoFileIdReason(taken);
    } else if (state.UseFileIdDiz) {
      why = ui::CurrentSettings().zip_only ? "not a .ZIP archive; needs a typed description"
                                           : "not an archive; needs a typed description";
    }
    TellFileEvent(listing::PassEventKind::FileSkipped, name, why);
    return false;
  }

  // A setting of 0 still gives one line, and a large one cannot run past the last description
  // line.
  size_t allowed = std::clamp<size_t>(state.System.DescLinesAllowed, 1, kDescriptionLines);
  // A first line of 9 characters, counted after trimming, starts the typing over from empty
  // fields, without a message; a second short one gets the message and the file is given up.
  for (int pass = 1; pass <= 2; ++pass) {
    RecordListingChanges();
    TypeDescription(lines, allowed);
    if (lines[1].size() >= kMinimumFirstLine) break;
    if (pass == 2) {
      platform::WriteLn("The description must be at least 10 characters.");
      platform::Write(ui::kPressAnyKey);
      ui::WaitForFreshKey();
      platform::WriteLn();
    }
  }
  bool accepted = lines[1].size() >= kMinimumFirstLine;
  ui::ClearWorkArea();
  return accepted;
}

}  // namespace builder
