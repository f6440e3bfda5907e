#include "platform/environment.h"

#include <cstdlib>
#include <string>

#include "platform/archive/command_interpreter.h"
#include "platform/dos/dos.h"

namespace platform {
namespace {

constexpr std::string_view kBuiltInComspec = "C:\\COMMAND.COM";

std::string Upper(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

// Any path whose last component is COMMAND.COM names the built-in
// interpreter: there is no other program a DOS path could start here.
bool NamesBuiltInInterpreter(std::string_view program) {
  std::string name = Upper(program);
  size_t cut = name.find_last_of("\\:/");
  if (cut != std::string::npos) name.erase(0, cut + 1);
  return name == "COMMAND.COM";
}

}  // namespace

// The DOS environment. The host's own COMSPEC is a host path, not a DOS
// one, so COMSPEC is always our interpreter, "C:\COMMAND.COM", unless
// ROZODEDU_COMSPEC gives another DOS path (empty: COMSPEC is not set).
// Other names read the host environment; DOS names are upper case.
std::optional<std::string> GetEnv(std::string_view name) {
  std::string key = Upper(name);
  if (key.empty() || key.find('=') != std::string::npos) return std::nullopt;
  if (key == "COMSPEC") {
    const char* own = std::getenv("ROZODEDU_COMSPEC");
    if (own == nullptr) return std::string(kBuiltInComspec);
    if (*own == '\0') return std::nullopt;
    return std::string(own);
  }
  const char* value = std::getenv(key.c_str());
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

// Host programs are never started by a DOS name: only the built-in
// interpreter runs, and anything else is "file not found".
uint16_t Exec(std::string_view program, std::string_view command_tail, MemberCapture* capture) {
  if (!NamesBuiltInInterpreter(program)) return dos::kFileNotFound;
  RunCommandInterpreter(command_tail, capture);
  return dos::kOk;
}

}  // namespace platform
