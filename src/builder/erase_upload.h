#pragma once
// The erase prompt's Y: the upload goes from the disk, or, with the
// setting `trash` on, into `.rozodedu/trash/` of the board directory,
// where it stays for `trash_days` days. Either way the journal hears of it.
#include <cstdint>
#include <string>

namespace builder {

// The DOS error code: not 0 when the file is still where it was.
uint16_t EraseUpload(const std::string& dos_path, const std::string& name);

}  // namespace builder
