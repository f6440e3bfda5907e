#pragma once
// The program's run on the terminal it was started from: ncurses set up
// around it, the terminal restored on every way out, and the closing
// screen left on the normal screen with the shell's prompt below it.
#include <functional>

namespace platform {

// Runs program with the terminal console installed and returns the exit
// code: what program returns, or the code of a Halt / run-time error
// (whose "Runtime error N" line is printed after the closing screen). The
// exit handler runs once on every way out (see RunGuarded).
//
// Refuses with one line on stderr and exit code 1, before anything is sent
// to the terminal, when standard input or output is not a terminal, or the
// terminal type cannot be used (unknown, or unable to address the cursor or
// clear the screen). The locale decides how glyphs go out (see GlyphSet).
// Keyboard signals do not end the run (raw mode; SIGINT, SIGQUIT and
// SIGTSTP ignored). SIGTERM and SIGHUP end it with code 128 + signal at
// the next key wait or pause, through the exit handler; a second one ends
// the process at once, restoring the terminal from the signal handler.
// An exception that escapes program restores the terminal too, is reported
// on stderr and gives exit code 70.
int RunOnTerminal(const std::function<int()>& program);

}  // namespace platform
