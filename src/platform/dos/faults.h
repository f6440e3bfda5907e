#pragma once
// The fault hook's side that the services call.
#include <cstdint>

#include "platform/dos/dos.h"

namespace platform::dos::detail {

// Counts one operation of the kind; the code of a fault due now, else 0.
uint16_t TakeFault(FaultOp op);

}  // namespace platform::dos::detail
