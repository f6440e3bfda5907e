#pragma once
// The fields of an entry line as the listing's readers take them: the name
// from columns 1-12, the size column, the mm-dd-yy date column and the
// first description line; and the text of a continuation line. A field
// that does not read keeps its text, so nothing of a hand-edited line is
// lost.
#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/clock.h"

namespace listing {

struct EntryFields {
  std::string_view name;       // blanks removed at both ends
  std::string_view size_text;  // columns 13-21, blanks removed at both ends
  std::optional<int64_t> size; // nothing when the column holds no size
  std::string_view date_text;  // columns 24-31
  std::optional<platform::CalendarDate> date;  // nothing when no calendar day
  std::string_view description;  // after the date column and its two blanks
};

// For a line IsEntryLine takes; views into it.
EntryFields ReadEntryFields(std::string_view entry_line);

// The date of an mm-dd-yy column, each field by the listing's number
// conversion, 80-99 read as 1980-1999 and 00-79 as 2000-2079 as the date
// sort reads them. Nothing when a field does not convert or the three do
// not name a day of the calendar.
std::optional<platform::CalendarDate> ReadDateColumn(std::string_view column);

// A description line under an entry: the line without the continuation
// marker it begins with, if it does.
std::string_view ContinuationText(std::string_view line);

}  // namespace listing
