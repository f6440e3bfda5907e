#pragma once
// The DOS environment and program execution. COMSPEC names our built-in
// command interpreter unless the host sets it; the interpreter's one
// external command is PKUNZIP (archive, member, -o), which extracts that
// member into the current directory, or hands it to the caller in memory.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/archive/member_capture.h"

namespace platform {

// The value of a DOS environment variable (names without regard to case).
// COMSPEC is "C:\COMMAND.COM", our built-in interpreter, unless the host
// sets ROZODEDU_COMSPEC to another DOS path (set but empty: COMSPEC is not
// set); the host's own COMSPEC is never used. Other names are read from
// the host environment.
std::optional<std::string> GetEnv(std::string_view name);

// Runs a program with a command tail and waits for it (DOS 4Bh). Returns
// the DOS error of the start; the program's own result is not reported.
// Only the built-in interpreter runs (any path whose last component is
// COMMAND.COM, without regard to case); every other program gives 2, file
// not found: no host program is ever started by a DOS name. A caller that
// gives a capture takes PKUNZIP's members in memory: no file is written.
uint16_t Exec(std::string_view program, std::string_view command_tail, MemberCapture* capture = nullptr);

}  // namespace platform
