#include "ui/program_state.h"

namespace ui {

namespace {
ProgramState state;
}

ProgramState& State() { return state; }

void ResetState() { state = ProgramState{}; }

}  // namespace ui
