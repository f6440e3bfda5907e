#pragma once
// The members looked for in one reading of an archive, one slot per name
// asked for: every reader offers each regular member it meets, and a slot
// takes the first one of its base name at the archive's top, else the
// first one in a folder.
#include <string>
#include <string_view>
#include <vector>

#include "platform/archive/extract_options.h"

namespace platform::detail {

struct MemberSlot {
  std::string name;  // as asked for
  bool found = false;
  bool top_level = false;
  std::string stored_name;  // the path the archive gives it
  ExtractedMember member;
  // A ZIP member in an old method (shrink, implode, deflate64): unzip's.
  bool old_zip_method = false;
  // The member's number in an external reader's listing.
  long reader_index = -1;
};

struct MemberSearch {
  std::vector<MemberSlot> slots;

  // The slot a member stored under this path should fill now, or none.
  MemberSlot* Wants(std::string_view stored_path);
  // Every slot has its member from the archive's top: no need to read on.
  bool Done() const;
  // The outcome of every slot still empty once the reading ended so.
  void Finish(ExtractOutcome unfound);
};

}  // namespace platform::detail
