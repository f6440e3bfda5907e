/*
 * Resetting the shared state also drops cached settings, which depend on StartDir.
 */
#include "ui/program_state.h"

#include "ui/settings.h"

namespace ui {

namespace {
ProgramState state;
}

ProgramState& State() { return state; }

void ResetState() {
  state = ProgramState{};
  ForgetSettings();
}

}  // namespace ui
