#pragma once
// Ending the run. Nothing below main calls exit: Halt and the run-time
// errors of strict I/O throw, and the entry point catches, runs the exit
// handler, restores the terminal and returns the code.
#include <cstdint>

namespace platform {

struct HaltRequest {
  int exit_code = 0;
  int runtime_error = 0;  // nonzero: "Runtime error N" is written
};

[[noreturn]] void Halt(int exit_code);
[[noreturn]] void RunError(int error_code);

// The handler the entry point runs on every way out, once.
using ExitHandlerFn = void (*)();
void SetExitHandler(ExitHandlerFn handler);
void RunExitHandlerOnce();
void ResetExitHandler();

}  // namespace platform
