#pragma once
// Appending one entry to the area's listing while other copies of the
// program may append to it too. In Append mode the already-listed test is
// made again under the same hold as the append (listing_hold.h), after
// taking in whatever the others appended: of two copies adding one file,
// the second sees the first one's entry and passes the file by.
#include <cstdint>
#include <string_view>
#include <vector>

namespace builder {

class ListedNames;

// The walk's index while it runs in Append mode; none (nullptr) otherwise.
void SetAppendIndex(ListedNames* index);

// Refused: the listing's generation could not be kept before its first
// append (listing_keeper.h); nothing was written and the operator was told.
enum class EntryAppend { Written, ListedMeanwhile, WriteFailed, Refused };

// Appends the lines as one piece to ListingIn's listing (CurrentAreaPath +
// ListingName) and closes it, unless `name` got listed meanwhile. A
// listing that cannot be opened for appending ends the run with the
// run-time error, after an Error event; a failed write gives WriteFailed
// and its code in `error`. Empty lines: the listing is opened and closed.
// An append that began a new line after a last line without an end, or
// went over a 1Ah (and dropped what followed it), is told as such.
EntryAppend AppendEntry(std::string_view name, const std::vector<std::string>& lines, uint16_t& error);

// For a run that writes nothing: tells what the first append to the
// listing would mend or drop, as AppendEntry tells it.
void ForeseeAppend();

}  // namespace builder
