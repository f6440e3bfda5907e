/*
 * Starts the journal in command-line mode when a command begins and collects its write trouble
 * when the command ends, so the object must live until the command's last change is made.
 */
#include "shell/cli/journal_run.h"

#include "listing/history/journal.h"
#include "ui/settings.h"

namespace shell::cli {

JournalRun::JournalRun(CliIo& out) : io(out) {
  listing::StartJournal(listing::JournalMode::CommandLine);
  for (const std::string& problem : ui::CurrentSettings().problems) {
    io.err << "rozodedu: .rozodedu/settings, " << problem << '\n';
  }
}

JournalRun::~JournalRun() {
  const std::string trouble = listing::TakeJournalTrouble();
  if (!trouble.empty()) {
    io.err << "rozodedu: the journal of changes cannot be written (" << trouble
           << "); the work went on but is not on record\n";
  }
}

}  // namespace shell::cli
