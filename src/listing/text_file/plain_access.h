#pragma once
// Plain access, the sort's: reading in compatibility mode and DOS create,
// leaving the record-file open mode and SharedError alone.
#include <string_view>

#include "listing/text_file/text_file.h"

namespace listing {

// Binding stores the path and sets the handlers; nothing is opened. A file
// that is still open is closed first (its pending output written out).
void BindPlain(TextFile& file, std::string_view path);

}  // namespace listing
