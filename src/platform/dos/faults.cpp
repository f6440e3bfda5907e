/*
 * Counts operations by kind and keeps the faults planned against those counts. InjectFault stores
 * an absolute count, and TakeFault advances the counter and removes what is due.
 */
#include "platform/dos/faults.h"

#include <array>
#include <vector>

namespace platform::dos {
namespace {

// Replace must stay the last FaultOp, or the counter array is too short.
constexpr size_t kOpKinds = static_cast<size_t>(FaultOp::Replace) + 1;

struct Fault {
  FaultOp op;
  uint64_t due;  // the operation count of its kind at which it fires
  uint16_t code;
};

struct FaultState {
  std::array<uint64_t, kOpKinds> seen{};
  std::vector<Fault> pending;
};

FaultState& Faults() {
  static FaultState state;
  return state;
}

}  // namespace

void InjectFault(FaultOp op, int nth, uint16_t code) {
  if (nth < 1) return;
  FaultState& state = Faults();
  const uint64_t now = state.seen[static_cast<size_t>(op)];
  // With 4 writes seen, nth 2 is due at count 6.
  state.pending.push_back({op, now + static_cast<uint64_t>(nth), code});
}

void ClearFaults() { Faults().pending.clear(); }

namespace detail {

uint16_t TakeFault(FaultOp op) {
  FaultState& state = Faults();
  const uint64_t count = ++state.seen[static_cast<size_t>(op)];
  uint16_t code = kOk;
  for (auto it = state.pending.begin(); it != state.pending.end();) {
    if (it->op == op && it->due == count) {
      // When several fall due together, the first injected gives the code and all are used up.
      if (code == kOk) code = it->code;
      it = state.pending.erase(it);
    } else {
      ++it;
    }
  }
  return code;
}

}  // namespace detail
}  // namespace platform::dos
