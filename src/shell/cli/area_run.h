#pragma once
// Running the passes for a list of areas with no screen and no operator:
// the seams are set for the run, and each area's work is fenced so that a
// pass stopping at a message ends that area only.
#include <cstdint>
#include <functional>
#include <vector>

#include "platform/console/console_backend.h"
#include "shell/cli/quiet_console.h"
#include "shell/cli/report.h"

namespace shell::cli {

// For its lifetime: the quiet console, the questions answered by policy
// (purge as asked, add yes, erase no: nothing is ever erased), the passes'
// events going to the report, no typed descriptions, the dry-run switch.
struct Session {
  Session(Report& report, bool purge_missing, bool dry_run);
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
void ForEachArea(Report& report, Session& session, const std::vector<uint16_t>& areas,
                 const std::function<void()>& work);

}  // namespace shell::cli
