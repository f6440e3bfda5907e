#pragma once
// Running the passes for a list of areas with no screen and no operator:
// the seams are set for the run, and each area's work is fenced so that a
// pass stopping at a message ends that area only.
#include <cstdint>
#include <functional>
#include <vector>

#include "builder/description_sources.h"
#include "listing/file_masks.h"
#include "platform/console/console_backend.h"
#include "shell/cli/area_selection.h"
#include "shell/cli/quiet_console.h"
#include "shell/cli/report.h"

namespace shell::cli {

// For its lifetime: the quiet console, the questions answered by policy
// (purge as asked, add yes, erase no: nothing is ever erased), the passes'
// events going to the report, no typed descriptions, the dry-run switch,
// and, when given, the file masks and the description sources.
struct Session {
  Session(Report& report, bool purge_missing, bool dry_run, const listing::FileMasks* masks = nullptr,
          const builder::DescriptionSources* sources = nullptr);
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  QuietConsole console;
  platform::ConsoleBackend* previous = nullptr;
};

// For each area: selects it as the picker would, runs `work`, and prints
// its lines and summary. A message a pass stops at, or a run-time error,
// ends the area with an ERROR line; after every area the listings are
// closed, no box is open and the start directory is current again.
void ForEachArea(Report& report, Session& session, const std::vector<ChosenArea>& areas,
                 const std::function<void()>& work);
// Every area as if named by its number.
void ForEachArea(Report& report, Session& session, const std::vector<uint16_t>& areas,
                 const std::function<void()>& work);

// Whether the selected area's directory (and, when `needs_listing`, its
// listing) is there for the pass to work on. An area chosen by a word or a
// pattern without them is passed over ("directory missing", "no listing
// yet") and the run goes on; one chosen by its number fails on a missing
// directory and lets the pass fail on a missing listing, as it always has.
bool AreaReady(Report& report, bool needs_listing);

}  // namespace shell::cli
