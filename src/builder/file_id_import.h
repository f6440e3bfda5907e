#pragma once
// Taking a description from the FILE_ID.DIZ inside an archive. PKUNZIP
// runs through the command interpreter as ever, but hands the member over
// in memory: no copy of the program writes FILE_ID.DIZ anywhere, so copies
// running at once never take each other's descriptions.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/archive/member_capture.h"

namespace builder {

constexpr size_t kImportedLineMax = 44;

// Removes a FILE_ID.DIZ left in the current directory. False when one is
// still there afterwards (it could not be deleted).
bool RemoveStaleFileId();

// Whether a file of this name is tried for a description: .ZIP only, or
// every archive type read here, as the settings say.
bool IsArchiveToTry(const std::string& name);

// Runs PKUNZIP through the command interpreter for the archive's
// FILE_ID.DIZ (and DESC.SDI, the older name, taken when there is no
// FILE_ID.DIZ), the screen saved and cleared around the run. Nothing when
// nothing ran: no COMSPEC, or an interpreter that does not start.
std::optional<platform::CapturedMember> ExtractFileId(const std::string& archive_path);

// The listing lines a FILE_ID.DIZ gives after `head`. CR, CR LF and a lone
// LF each end a line, 1Ah ends the text; each line is read up to 255
// characters, trimmed of blanks and cut to 44; empty ones are skipped. The
// first completes the entry line, the others follow behind the
// continuation marker.
std::vector<std::string> ImportedLines(std::string_view file_id, const std::string& head);

// Why an archive gave no description, for the command line's report.
std::string_view NoFileIdReason(const std::optional<platform::CapturedMember>& taken);

}  // namespace builder
