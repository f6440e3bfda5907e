#pragma once
// A host file replaced whole, for output that others read while it is made
// (a web server serving the file list): what is written goes to a new file
// beside it, which takes the file's name only once it is complete and on
// the disk, so a reader sees the old file or the new one, never half.
#include <string>
#include <string_view>

#include "platform/unique_fd.h"

namespace platform::host_files {

struct Replacement {
  Replacement() = default;
  ~Replacement();  // one never committed is abandoned: the old file stays
  Replacement(const Replacement&) = delete;
  Replacement& operator=(const Replacement&) = delete;

  std::string target;   // the file replaced; symbolic links followed
  std::string temp;     // the new file, until it takes the target's name
  unsigned mode = 0644; // the old file's permissions, 0644 without one
  Fd fd;
  std::string pending;  // written, not yet handed to the host
  std::string problem;  // the first failure; later writes are dropped
};

// Makes the new file beside the target. A path that is a symbolic link is
// followed to its target (which may not exist yet), so the link stays a
// link. Refused, with the reason, when the target is not a regular file or
// is read-only (no owner write bit: the same for root), or when no file can
// be made in its directory.
bool BeginReplacement(const std::string& path, Replacement& replacement, std::string& problem);

// Failures are kept for CommitReplacement to report.
void WriteReplacement(Replacement& replacement, std::string_view bytes);

// Writes out the rest, commits it to the disk and moves the new file over
// the target. False, with the reason, when any of it failed: the new file
// is removed and the target keeps its old bytes.
bool CommitReplacement(Replacement& replacement, std::string& problem);

// Removes the new file; the target keeps its old bytes.
void AbandonReplacement(Replacement& replacement);

}  // namespace platform::host_files
