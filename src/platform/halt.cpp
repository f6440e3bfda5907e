/*
 * Turns a request to stop the run into a HaltRequest exception that unwinds to RunGuarded, which
 * converts it into an exit code and, for run-time errors, a message line. The handler pointer and
 * its ran flag are shared by the whole process, and setting a handler arms it again.
 */
#include "platform/halt.h"

#include <csignal>

namespace platform {

namespace {
ExitHandlerFn exit_handler = nullptr;
bool exit_handler_ran = false;
}  // namespace

void Halt(int exit_code) { throw HaltRequest{exit_code, 0}; }

void RunError(int error_code) { throw HaltRequest{error_code, error_code}; }

void SetExitHandler(ExitHandlerFn handler) {
  exit_handler = handler;
  exit_handler_ran = false;
}

void RunExitHandlerOnce() {
  if (exit_handler == nullptr || exit_handler_ran) return;
  // Marked first: a handler that halts or throws is not entered again.
  exit_handler_ran = true;
  exit_handler();
}

void ResetExitHandler() {
  exit_handler = nullptr;
  exit_handler_ran = false;
}

int RunGuarded(const std::function<void()>& body, std::string& runtime_error_line) {
  runtime_error_line.clear();
  HaltRequest outcome;
  try {
    body();
  } catch (const HaltRequest& request) {
    outcome = request;
  } catch (...) {
    try {
      RunExitHandlerOnce();
    } catch (...) {
      // The first failure is the one worth reporting.
    }
    throw;
  }
  try {
    RunExitHandlerOnce();
  } catch (const HaltRequest& request) {
    outcome = request;
  }
  // RunError fills both fields, Halt only the exit code: RunError(5) gives "Runtime error 5" and
  // returns 5, while Halt(5) returns 5 and leaves the line empty.
  if (outcome.runtime_error != 0) {
    runtime_error_line = "Runtime error " + std::to_string(outcome.runtime_error);
    return outcome.runtime_error;
  }
  return outcome.exit_code;
}

void IgnoreFileSizeSignal() {
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGXFSZ, &ignore, nullptr);
}

}  // namespace platform
