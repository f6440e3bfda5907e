#pragma once
// Undo: a kept generation goes back in the listing's place, through the
// same crash-safe replace and sharing rules as the passes (a new copy
// beside the listing, committed, then moved over it), and the listing it
// replaces becomes a generation itself, so an undo can be undone.
//
// It refuses when the listing is no longer what the last change on record
// left (a board node appended, an editor changed it) unless forced, and
// always when the generation is damaged or cut short.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "listing/history/generations.h"

namespace listing {

struct UndoRequest {
  std::string listing_path;
  std::optional<uint32_t> to;  // a generation's id; none: the newest that differs
  bool force = false;          // put it back even though the listing changed
  bool dry_run = false;        // only say what would come back
};

enum class EntryChangeKind {
  Restored,  // in the generation only: it comes back
  Removed,   // in the listing only: it goes
  Reverted,  // in both, but comes back as the generation has it
};

struct EntryChange {
  EntryChangeKind kind = EntryChangeKind::Restored;
  std::string name;
};

enum class UndoOutcome { Done, NothingToUndo, ListingChanged, Damaged, Failed };

struct UndoResult {
  UndoOutcome outcome = UndoOutcome::Failed;
  std::string problem;          // why it did not happen
  GenerationInfo generation;    // the one put back (or that would be)
  uint32_t kept_id = 0;         // the generation holding the listing it replaced
  std::vector<EntryChange> changes;
  bool header_changes = false;  // the header lines differ
  bool order_changes = false;   // the entries come back in another order
};

UndoResult UndoListing(const UndoRequest& request);

}  // namespace listing
