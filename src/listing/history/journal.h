#pragma once
// The journal of changes, `.rozodedu/journal` in the board directory: one
// UTF-8 text line per event, from the menus and the command line alike:
//
//   TIME MODE AREA LISTING FINGERPRINT WHAT
//   2026-12-22T10:15:04+01:00 menu 1 C:\FILES\NEW\ZUVEDEV.BBS 2258:f3a9c2e01b7d4c55 purged OLD.ZIP
//
// TIME is ISO 8601 local time, MODE `menu` or `command`, AREA the area's
// number then, LISTING the listing's DOS path (its one spelling, see
// ListingKey), FINGERPRINT the listing's size and checksum after the
// change ("-" for an event that changed no listing), WHAT the event:
// added NAME (typed | FILE_ID.DIZ | descriptions file | DESCRIPT.ION |
// default description), purged NAME, size NAME old→new,
// date NAME old→new, sorted by name|date ascending|descending (N entries,
// order changed | already in order), created listing, overwritten
// listing, appended listing (N entries), erased upload NAME [(moved to the
// trash as NAME.1)], undo to generation ID. Names are written through the
// program's CP437 table.
//
// What a pass tells before its listing changes is written when the change
// has happened, with the fingerprint it left; a pass that fails, or a dry
// run, writes nothing. Each line is one append-mode write, so two copies
// at once never interleave. The file is rotated to journal.1 past the
// setting `journal_max_kib`. A journal that cannot be written stops no
// work; the run tells it once.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "listing/history/listing_bytes.h"
#include "listing/pass_events.h"

namespace listing {

enum class JournalMode { Menu, CommandLine };

// A run begins: nothing pending, nothing told yet.
void StartJournal(JournalMode mode);
// Every pass event comes here (pass_events.cpp).
void HearInJournal(const PassEvent& event);
// Why the journal could not be written, the first time this run; empty
// once it has been taken, and when all went well.
std::string TakeJournalTrouble();

struct JournalLine {
  std::string time;
  std::string mode;
  uint16_t area = 0;
  std::string listing;  // UTF-8
  std::optional<Fingerprint> fingerprint;
  std::string what;     // UTF-8
};
std::optional<JournalLine> ParseJournalLine(std::string_view line);

// Every line on record, oldest first (journal.1, then journal).
std::vector<std::string> ReadJournal(std::string& problem);

}  // namespace listing
