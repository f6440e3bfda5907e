#pragma once
// Shared listing access: the listing opened with explicit DOS access and
// sharing modes (read deny-none, append read/write deny-none), so that board
// nodes keep their own access while a pass reads or extends it. The verify
// pass and Create/Append bind the listing this way.
#include <cstdint>
#include <string_view>

#include "listing/text_file/text_file.h"

namespace listing {

// Binding stores the path and sets the handlers; nothing is opened. A file
// that is still open is closed first (its pending output written out).
void BindShared(TextFile& file, std::string_view path);

// SharedError: the last DOS error the shared handlers saw.
uint16_t SharedError();

}  // namespace listing
