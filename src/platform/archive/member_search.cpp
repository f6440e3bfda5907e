/*
 * Matches stored paths against the wanted names and keeps each slot's state while a reader walks
 * the archive.
 */
#include "platform/archive/member_search.h"

#include "platform/archive/member_names.h"

namespace platform::detail {

MemberSlot* MemberSearch::Wants(std::string_view stored_path) {
  const std::string_view base = BaseName(stored_path);
  const bool top = IsTopLevel(stored_path);
  for (MemberSlot& slot : slots) {
    if (!EqualNoCase(base, slot.name)) continue;
    // With DOCS/A.TXT in the slot, a later A.TXT at the top still replaces it; after that, further
    // members of that name are refused.
    if (slot.found && (slot.top_level || !top)) return nullptr;
    slot.found = true;
    slot.top_level = top;
    slot.stored_name = std::string(stored_path);
    slot.member = {};
    slot.old_zip_method = false;
    return &slot;
  }
  return nullptr;
}

bool MemberSearch::Done() const {
  for (const MemberSlot& slot : slots) {
    if (!slot.found || !slot.top_level) return false;
  }
  return true;
}

void MemberSearch::Finish(ExtractOutcome unfound) {
  for (MemberSlot& slot : slots) {
    if (!slot.found) slot.member = {unfound, {}};
  }
}

}  // namespace platform::detail
