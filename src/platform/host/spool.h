#pragma once
// Bytes held back to be given out later in the same order: the first
// megabytes in memory, the rest in an unnamed temporary file, so holding
// back a large piece of output costs no more memory than a small one.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/unique_fd.h"

namespace platform {

struct Spool {
  std::string memory;
  Fd file;              // the temporary file, once memory has been full
  uint64_t in_file = 0; // bytes of this round in it; the file is kept for the next
  std::string problem;  // the first failure; later writes are dropped
};

constexpr size_t kSpoolMemory = 4 * 1024 * 1024;

// False once the spool has failed (no room for the temporary file).
bool SpoolWrite(Spool& spool, std::string_view bytes);

// Everything written, in order, in pieces; the spool is empty afterwards
// and can be used again. False, with nothing more given, when reading the
// temporary file back fails.
bool SpoolDrain(Spool& spool, const std::function<void(std::string_view)>& piece);

// Empties the spool without giving anything out.
void SpoolClear(Spool& spool);

}  // namespace platform
