#pragma once
// Members that PKUNZIP hands to the program that ran it, in memory, instead
// of writing them into the current directory: so that copies of the
// program running at once never share one extracted file.
#include <string>
#include <vector>

#include "platform/archive/extract_options.h"

namespace platform {

struct CapturedMember {
  std::string name;  // as named on the command line, upper case
  ExtractedMember member;
};

struct MemberCapture {
  // Given by the caller: PKUNZIP as it was, reading ZIP archives only;
  // otherwise every format the archive's own signature shows.
  bool zip_only = false;
  // Filled by the run: one per member named, in order. Empty when nothing
  // was run (no PKUNZIP, no archive, an unmapped drive).
  std::vector<CapturedMember> members;
};

}  // namespace platform
