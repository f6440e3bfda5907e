#include "builder/file_id_import.h"

#include "listing/listing_format.h"
#include "listing/text_file/text_file.h"
#include "listing/text_file/plain_access.h"
#include "platform/console/console.h"
#include "platform/dos/dos.h"
#include "platform/environment.h"
#include "ui/popup.h"
#include "ui/program_state.h"
#include "ui/text_helpers.h"

namespace builder {

namespace dos = platform::dos;

namespace {
constexpr std::string_view kFileIdName = "FILE_ID.DIZ";

std::vector<std::string_view> SplitAtLineFeeds(std::string_view line) {
  std::vector<std::string_view> pieces;
  size_t start = 0;
  for (size_t lf = line.find('\n'); lf != std::string_view::npos; lf = line.find('\n', start)) {
    pieces.push_back(line.substr(start, lf - start));
    start = lf + 1;
  }
  pieces.push_back(line.substr(start));
  return pieces;
}

bool FileIdPresent() {
  dos::SearchRec found;
  return dos::FindFirst(kFileIdName, dos::kAttrAnyFile & ~dos::kAttrDirectory & ~dos::kAttrVolume,
                        found) == dos::kOk;
}
}  // namespace

bool RemoveStaleFileId() {
  dos::DeleteFile(kFileIdName);
  return !FileIdPresent();
}

void ExtractFileId(const std::string& archive_path) {
  int x = platform::WhereX();
  int y = platform::WhereY();
  ui::OpenPopup(1, 1, 80, 25, 0, "");
  std::optional<std::string> interpreter = platform::GetEnv("COMSPEC");
  if (interpreter) {
    platform::Exec(*interpreter, "/C PKUNZIP " + archive_path + " FILE_ID.DIZ -o");
  }
  ui::ClosePopup(x, y);
}

std::optional<std::vector<std::string>> ReadFileId(const std::string& head) {
  if (!FileIdPresent()) return std::nullopt;
  listing::TextFile file;
  listing::BindPlain(file, kFileIdName);
  if (listing::OpenForReading(file) != dos::kOk) return std::nullopt;
  std::vector<std::string> lines;
  std::string prefix = head;
  bool at_end = false;
  for (;;) {
    std::string line;
    // A description read only in part must not become the entry: the
    // file is then described as one without a FILE_ID.DIZ.
    const bool failed = listing::AtEnd(file, at_end) != dos::kOk ||
                        (!at_end && listing::ReadLine(file, line, 255) != dos::kOk);
    if (failed) {
      listing::Close(file);
      dos::DeleteFile(kFileIdName);
      return std::nullopt;
    }
    if (at_end) break;
    // Archives made on Unix end their lines with a lone LF; a listing line
    // must never carry one, so each LF ends a description line too.
    for (std::string_view piece : SplitAtLineFeeds(line)) {
      std::string text = ui::Cut(ui::TrimBlanks(piece), kImportedLineMax);
      if (text.empty()) continue;
      lines.push_back(prefix + text);
      prefix = std::string(1, listing::kContinuationMarker);
    }
  }
  listing::Close(file);
  dos::DeleteFile(kFileIdName);
  return lines;
}

}  // namespace builder
