/*
 * Takes an upload out of its directory, by deleting it or by moving it to the trash folder, and
 * reports an event when that worked.
 */
#include "builder/erase_upload.h"

#include "listing/pass_events.h"
#include "platform/dos/dos.h"
#include "platform/host/own_folder.h"
#include "ui/program_state.h"
#include "ui/settings.h"

namespace builder {

namespace folder = platform::own_folder;

uint16_t EraseUpload(const std::string& dos_path, const std::string& name) {
  const ui::Settings& settings = ui::CurrentSettings();
  std::string stored_as;
  uint16_t code = platform::dos::kOk;
  if (!settings.trash) {
    code = platform::dos::DeleteFile(dos_path);
  } else {
    std::string problem;
    const std::string trash = folder::Subfolder(folder::Locate(ui::State().StartDir), "trash", true, problem);
    // No trash to take it: the upload stays, as after a failed erase.
    if (trash.empty()) return platform::dos::kAccessDenied;
    code = folder::MoveToTrash(dos_path, trash, stored_as, problem);
    // The sweep runs whether or not the move worked, and leaves `code` alone, so the result still
    // speaks of this upload.
    folder::EmptyTrashOlderThan(trash, settings.trash_days);
  }
  if (code == platform::dos::kOk) {
    listing::PassEvent event;
    event.kind = listing::PassEventKind::UploadErased;
    event.name = name;
    // After a plain delete `stored_as` is still empty, so the event carries no detail.
    event.detail = stored_as;
    listing::ReportPassEvent(event);
  }
  return code;
}

}  // namespace builder
