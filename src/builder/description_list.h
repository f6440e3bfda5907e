#pragma once
// Descriptions kept in a plain list beside the files, for the files that
// carry none of their own: one "NAME description" a line (the DESCRIPT.ION
// form, a quoted long name allowed), or the FILES.BBS form of other boards,
// whose further lines of a description begin with blanks or '|'.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace builder {

struct DescriptionList {
  // Upper-case name -> the description as one text (CP437): a description's
  // lines joined with blanks, to be laid out again as typed lines are.
  std::map<std::string, std::string, std::less<>> by_name;
};

// A line the list could not use; the rest of the list still is.
struct ListProblem {
  uint32_t line = 0;  // from 1; 0: the whole file
  std::string reason;
  uint16_t code = 0;  // the DOS error that kept the file from being read
};

// Lines end at CR LF, LF or CR; a 1Ah byte ends the list. Blank lines are
// passed over and end the description before them. A name that is no DOS
// name, a further line with no name before it and a second description of
// a name are reported; a quoted long name is accepted and never matches.
DescriptionList ParseDescriptionList(std::string_view bytes, std::vector<ListProblem>& problems);

// The description of a file (its name in any case); nothing when the list
// has none or only an empty one.
std::optional<std::string_view> FindDescription(const DescriptionList& list, std::string_view name);

}  // namespace builder
