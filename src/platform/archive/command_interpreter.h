#pragma once
// The built-in command interpreter that COMSPEC names. It runs one command
// line given with /C and knows one external command, PKUNZIP; the line is
// split on blanks here, never handed to a host shell.
#include <string_view>

#include "platform/archive/member_capture.h"

namespace platform {

// Runs a command tail such as "/C PKUNZIP C:\FILES\A.ZIP FILE_ID.DIZ -o".
// A tail without /C would start an interactive session: it does nothing.
// With a capture, PKUNZIP hands the members to it and writes no file.
void RunCommandInterpreter(std::string_view command_tail, MemberCapture* capture = nullptr);

}  // namespace platform
