#pragma once
// A real terminal for end-to-end tests: a private tmux server with one
// 80 x 25 pane running a command, keys sent to it and its screen read back.
#include <chrono>
#include <string>
#include <string_view>
#include <vector>

namespace e2e {

class TmuxSession {
 public:
  // Runs `command` through /bin/sh in `cwd` with extra environment
  // assignments ("NAME=value"). After the command ends the pane shows
  // "[exit N]" and stays open.
  TmuxSession(const std::string& command, const std::string& cwd,
              const std::vector<std::string>& environment, int columns = 80, int rows = 25);
  ~TmuxSession();
  TmuxSession(const TmuxSession&) = delete;
  TmuxSession& operator=(const TmuxSession&) = delete;

  void Type(std::string_view text);     // literal characters
  void Press(std::string_view key);     // a tmux key name: Up, Enter, Escape, F1
  void Resize(int columns, int rows);

  std::string Screen() const;           // the pane as UTF-8 text, one line per row
  std::string ScreenWithColours() const;  // the same with SGR sequences
  // Waits until the screen contains `text`; false after the timeout.
  bool WaitFor(std::string_view text,
               std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;
  // The exit code once "[exit N]" shows, or -1 after the timeout.
  int WaitForExit(std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;
  // The process id of the program in the pane (the shell's child), 0 if none.
  int ProgramPid() const;

 private:
  std::string Tmux(const std::vector<std::string>& args) const;
  std::string socket_dir_;
  std::string socket_;
};

// Runs a program with arguments and no shell, its output thrown away;
// returns its exit code.
int RunQuiet(const std::vector<std::string>& argv);
// Runs a program with arguments and no shell; returns its stdout.
std::string RunCapture(const std::vector<std::string>& argv, int* exit_code = nullptr);

}  // namespace e2e
