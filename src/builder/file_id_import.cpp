/*
 * Gets a description out of an archive and shapes it into listing lines. IsArchiveToTry decides by
 * name and settings, ExtractFileId runs the unpacking command with a capture that collects the
 * members, and ImportedLines turns a member's text into lines. When there is no usable member, the
 * same captured result goes to NoFileIdReason, which words its outcome for the report. No state is
 * kept here between the calls.
 */
#include "builder/file_id_import.h"

#include "listing/listing_format.h"
#include "platform/console/console.h"
#include "platform/dos/dos.h"
#include "platform/archive/archive_format.h"
#include "platform/environment.h"
#include "ui/popup.h"
#include "ui/program_state.h"
#include "ui/settings.h"
#include "ui/text_helpers.h"

namespace builder {

namespace dos = platform::dos;
using platform::ExtractOutcome;

namespace {
constexpr std::string_view kFileIdName = "FILE_ID.DIZ";
constexpr size_t kLineCapacity = 255;

bool FileIdPresent() {
  dos::SearchRec found;
  // Directories and volume labels are masked out, so one of those bearing this name does not count
  // as a leftover file.
  return dos::FindFirst(kFileIdName, dos::kAttrAnyFile & ~dos::kAttrDirectory & ~dos::kAttrVolume,
                        found) == dos::kOk;
}

// Calls `each` with every line of the text: CR, CR LF and a lone LF end a
// line (archives made on Unix end theirs with LF), 1Ah ends the text.
template <class Each>
void ForEachLine(std::string_view text, Each each) {
  text = text.substr(0, text.find('\x1A'));
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find_first_of("\r\n", start);
    if (end == std::string_view::npos) end = text.size();
    each(text.substr(start, end - start));
    start = end + 1;
    // In "a", CR, LF, "b" the CR is at 1, so the start moves to 2, finds the LF there and goes on
    // to 3.
    if (end + 1 < text.size() && text[end] == '\r' && text[end + 1] == '\n') ++start;
  }
}
}  // namespace

bool RemoveStaleFileId() {
  // The delete's own result is not used: having had no file to delete is fine, and the search
  // afterwards decides.
  dos::DeleteFile(kFileIdName);
  return !FileIdPresent();
}

bool IsArchiveToTry(const std::string& name) {
  return platform::HasArchiveExtension(name, ui::CurrentSettings().zip_only);
}

std::optional<platform::CapturedMember> ExtractFileId(const std::string& archive_path) {
  // The cursor position is read before the popup opens, since ClosePopup needs it to put the
  // cursor back.
  int x = platform::WhereX();
  int y = platform::WhereY();
  ui::OpenPopup(1, 1, 80, 25, 0, "");
  platform::MemberCapture capture;
  capture.zip_only = ui::CurrentSettings().zip_only;
  std::optional<std::string> interpreter = platform::GetEnv("COMSPEC");
  if (interpreter) {
    // The order of the names matters: below, member 0 is taken to be FILE_ID.DIZ and member 1
    // DESC.SDI.
    const std::string members = capture.zip_only ? " FILE_ID.DIZ" : " FILE_ID.DIZ DESC.SDI";
    platform::Exec(*interpreter, "/C PKUNZIP " + archive_path + members + " -o", &capture);
  }
  ui::ClosePopup(x, y);
  if (capture.members.empty()) return std::nullopt;
  // DESC.SDI only where the archive holds no FILE_ID.DIZ at all.
  if (capture.members.size() > 1 && capture.members[0].member.outcome == ExtractOutcome::kNoMember &&
      capture.members[1].member.outcome == ExtractOutcome::kExtracted) {
    return std::move(capture.members[1]);
  }
  // The first member is returned even when its extraction failed, so that its outcome can be
  // reported. A damaged FILE_ID.DIZ is thus not replaced by DESC.SDI.
  return std::move(capture.members[0]);
}

std::vector<std::string> ImportedLines(std::string_view file_id, const std::string& head) {
  std::vector<std::string> lines;
  std::string prefix = head;
  ForEachLine(file_id, [&](std::string_view line) {
    // The limit of 255 applies before trimming: a line of 300 blanks followed by text comes out
    // empty and is skipped. The cut to 44 comes last, so it counts the trimmed text without the
    // prefix.
    std::string text = ui::Cut(ui::TrimBlanks(line.substr(0, kLineCapacity)), kImportedLineMax);
    if (text.empty()) return;
    lines.push_back(prefix + text);
    // Changed only after a line was stored, so empty lines at the top do not use up the head. A
    // text with no usable line gives an empty result, without the head.
    prefix = std::string(1, listing::kContinuationMarker);
  });
  return lines;
}

// An empty `taken` means that no member was captured at all, which is told apart from an archive
// that was read and lacks the member.
std::string_view NoFileIdReason(const std::optional<platform::CapturedMember>& taken) {
  if (!taken) return "no command interpreter to run PKUNZIP; needs a typed description";
  switch (taken->member.outcome) {
    case ExtractOutcome::kEncrypted:
      return "the archive is encrypted; needs a typed description";
    case ExtractOutcome::kDamaged:
      return "the archive is damaged or truncated; needs a typed description";
    case ExtractOutcome::kNotAnArchive:
      return "not an archive that can be read; needs a typed description";
    case ExtractOutcome::kNoReader:
      return "the program that reads it is not installed; needs a typed description";
    case ExtractOutcome::kTimedOut:
      return "reading the archive took too long; needs a typed description";
    case ExtractOutcome::kWriteFailed:
      return "no room for the archive reader's private directory (disk full?); needs a typed description";
    case ExtractOutcome::kExtracted:
    case ExtractOutcome::kNoMember:
      break;
  }
  return "no FILE_ID.DIZ in the archive; needs a typed description";
}

}  // namespace builder
