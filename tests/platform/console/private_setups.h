#pragma once
// A Latin-1 locale and terminal descriptions of our own, each made once per
// test program in a private directory (localedef, tic), so that the tests
// need nothing installed for the whole machine. The directories go when
// the test program ends.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "terminal_output.h"

extern char** environ;

namespace terminal_tests {

// Runs a program with arguments and no shell, its output thrown away;
// true when it exits with 0.
inline bool RunTool(const std::vector<std::string>& argv) {
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return false;
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

class PrivateDirectory {
 public:
  explicit PrivateDirectory(const char* what) {
    std::string pattern = std::string("/tmp/rozodedu-") + what + "-XXXXXX";
    if (mkdtemp(pattern.data()) != nullptr) path_ = pattern;
  }
  ~PrivateDirectory() {
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  }
  PrivateDirectory(const PrivateDirectory&) = delete;
  PrivateDirectory& operator=(const PrivateDirectory&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

constexpr const char* kLatin1Locale = "en_US.ISO-8859-1";

// The directory to give as LOCPATH for kLatin1Locale; empty when localedef
// could not make it.
inline const std::string& Latin1LocaleDir() {
  static const PrivateDirectory dir("locale");
  static const bool made = [] {
    if (dir.path().empty()) return false;
    const std::string target = dir.path() + "/" + kLatin1Locale;
    RunTool({"localedef", "-i", "en_US", "-f", "ISO-8859-1", target});
    return std::filesystem::exists(target + "/LC_CTYPE");
  }();
  static const std::string none;
  return made ? dir.path() : none;
}

// The environment of a child (see PtyChild) that runs in a locale of the
// charset: C.UTF-8, the Latin-1 locale, C.
inline std::vector<std::string> LocaleEnvironment(Charset charset) {
  switch (charset) {
    case Charset::Utf8: return {"LANG=C.UTF-8"};
    case Charset::Latin1: return {std::string("LANG=") + kLatin1Locale, "LOCPATH=" + Latin1LocaleDir()};
    case Charset::Ascii: return {"LANG=C"};
  }
  return {};
}

inline const char* CharsetName(Charset charset) {
  switch (charset) {
    case Charset::Utf8: return "UTF-8";
    case Charset::Latin1: return "Latin-1";
    case Charset::Ascii: return "ASCII";
  }
  return "?";
}

// Two terminal types of our own, for TERMINFO: rz-no-cup has everything
// but cursor addressing, rz-no-clear everything but clearing the screen.
// Empty when tic could not compile them.
inline const std::string& OwnTerminfoDir() {
  static const PrivateDirectory dir("terminfo");
  static const bool made = [] {
    if (dir.path().empty()) return false;
    const std::string source = dir.path() + "/own.src";
    std::ofstream(source) << "rz-no-cup|a terminal without cursor addressing,\n"
                             "\tam, cols#80, lines#25,\n"
                             "\tbel=^G, clear=\\E[H\\E[2J, cr=\\r, cub1=^H, cud1=\\n, cuf1=\\E[C, cuu1=\\E[A,\n"
                             "\tel=\\E[K, home=\\E[H, ind=\\n,\n"
                             "rz-no-clear|a terminal that cannot clear the screen,\n"
                             "\tam, cols#80, lines#25,\n"
                             "\tbel=^G, cr=\\r, cub1=^H, cud1=\\n, cup=\\E[%i%p1%d;%p2%dH, el=\\E[K, ind=\\n,\n";
    RunTool({"tic", "-o", dir.path(), source});
    return std::filesystem::exists(dir.path() + "/r/rz-no-cup") && std::filesystem::exists(dir.path() + "/r/rz-no-clear");
  }();
  static const std::string none;
  return made ? dir.path() : none;
}

}  // namespace terminal_tests
