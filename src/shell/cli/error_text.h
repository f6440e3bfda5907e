#pragma once
// DOS and run-time error codes in words, for messages that name a reason.
#include <cstdint>
#include <string>

namespace shell::cli {

// "file not found (DOS error 2)", "disk write error (run-time error 101)".
std::string ErrorText(uint16_t code);

}  // namespace shell::cli
