/*
 * Gives both run helpers of ShellTest their call into the shell.
 */
#include "shell_fixture.h"

#include "shell/program.h"

namespace shell_tests {

void ShellTest::RunProgramBody() { shell::RunProgram(); }

}  // namespace shell_tests
