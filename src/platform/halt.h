#pragma once
// Ending the run. Nothing below main calls exit: Halt and the run-time
// errors of strict I/O throw, and the entry point catches, runs the exit
// handler, restores the terminal and returns the code.
#include <cstdint>
#include <functional>
#include <string>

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

// Runs body the way the entry point does: a HaltRequest thrown inside ends
// it; then the exit handler runs once (after a normal return too). Returns
// the exit code: 0 after a normal return, the Halt code, or the run-time
// error number, in which case runtime_error_line is "Runtime error N"
// (else empty). A halt inside the exit handler replaces the outcome. Any
// other exception still runs the exit handler, then goes on up.
int RunGuarded(const std::function<void()>& body, std::string& runtime_error_line);

// A file-size limit (ulimit -f) must be a write that fails, which the
// passes report and recover from, not a signal that ends the run with the
// terminal raw and a half-made copy left. Set once at start; programs the
// run starts get the default handling back (their own limits are theirs).
void IgnoreFileSizeSignal();

}  // namespace platform
