#pragma once
// Which files a run works on: --only and --exclude masks of the command
// line, in the DOS wildcard rule without regard to case. The add walk
// leaves out the files they exclude; the verify pass copies the entries
// they exclude unchanged and never purges them. The menus set none, and
// then every file is worked on.
#include <string>
#include <string_view>
#include <vector>

namespace listing {

struct FileMasks {
  std::vector<std::string> only;     // empty: every file
  std::vector<std::string> exclude;  // wins over only
};

// A file is worked on when some --only mask matches it (or there is none)
// and no --exclude mask does.
bool MasksAdmit(const FileMasks& masks, std::string_view name);

// The masks of the run; nullptr: none. The caller keeps them alive.
void SetFileMasks(const FileMasks* masks);
bool FileChosen(std::string_view name);

}  // namespace listing
