#pragma once
// The program's own settings, `.rozodedu/settings` in the board directory:
// a small text file of `key = value` lines; `#` starts a comment, blank
// lines are ignored, keys and the words on/off ignore case.
//
//   generations = 10      listing generations kept per listing; 0 or off:
//                         none (ROZODEDU_GENERATIONS=off does the same)
//   trash = off           on: an upload erased at the add prompt is moved to
//                         .rozodedu/trash/ instead of being erased
//   trash_days = 30       trash older than this many days is removed (0: kept)
//   journal_max_kib = 1024  the journal becomes journal.1 past this size (0: never)
//   archives = all        zip: FILE_ID.DIZ only from .ZIP archives
//
// A missing file gives the defaults. A line that cannot be read keeps the
// default for its key and is told once, with its line number.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ui {

struct Settings {
  uint32_t generations = 10;
  bool trash = false;
  uint32_t trash_days = 30;
  uint32_t journal_max_kib = 1024;
  bool zip_only = false;
  // "line 3: ..." for each line that could not be read; the file itself
  // when it exists but cannot be read.
  std::vector<std::string> problems;
};

Settings ParseSettings(std::string_view text);

// The settings of this run: read once from the start directory's
// `.rozodedu/settings`, then ROZODEDU_GENERATIONS=off applied.
const Settings& CurrentSettings();
// Tests set their own; ResetState forgets them, so the next run reads the
// board's file again.
void SetSettings(const Settings& settings);
void ForgetSettings();

}  // namespace ui
