#pragma once
// One command's run, as far as the journal and the settings go: the
// journal hears the passes as the command line's, and what could not be
// read from `.rozodedu/settings` or written to the journal is told on
// standard error once (the work goes on).
#include "shell/cli/output.h"

namespace shell::cli {

struct JournalRun {
  explicit JournalRun(CliIo& io);
  ~JournalRun();
  JournalRun(const JournalRun&) = delete;
  JournalRun& operator=(const JournalRun&) = delete;

  CliIo& io;
};

}  // namespace shell::cli
