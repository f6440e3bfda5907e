#pragma once
// Taking a description from the FILE_ID.DIZ inside a .ZIP archive.
#include <optional>
#include <string>
#include <vector>

namespace builder {

constexpr size_t kImportedLineMax = 44;

// Removes a FILE_ID.DIZ left in the current directory. False when one is
// still there afterwards (it could not be deleted).
bool RemoveStaleFileId();

// Runs PKUNZIP through the command interpreter to extract the archive's
// FILE_ID.DIZ into the current directory, the screen saved around the run.
void ExtractFileId(const std::string& archive_path);

// The listing lines an extracted FILE_ID.DIZ gives after `head`: each
// non-empty trimmed line cut to 44 characters, the first completing the
// entry line, the others behind the continuation marker. Nothing when no
// FILE_ID.DIZ is there or it cannot be opened; the file is deleted after
// it has been read.
std::optional<std::vector<std::string>> ReadFileId(const std::string& head);

}  // namespace builder
