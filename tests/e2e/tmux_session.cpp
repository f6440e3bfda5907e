/*
 * Drives a program inside a detached tmux server by running one short tmux command after another.
 * Each session has its own temporary directory and socket, and every later command finds the
 * server through that socket. Keys go in with send-keys; the screen comes back as captured text,
 * which the waiting methods poll until a string or the shell's exit line appears. The destructor
 * stops the server and removes the directory.
 */
#include "e2e/tmux_session.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <stdexcept>
#include <thread>

// Children inherit the test's own environment; a session's extra assignments travel in its shell
// script instead.
extern char** environ;

namespace e2e {

namespace {

// Starts argv[0] found on PATH with the file actions given (and destroys
// them); -1 when it cannot be started.
pid_t Spawn(const std::vector<std::string>& argv, posix_spawn_file_actions_t& actions) {
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = 0;
  // posix_spawnp returns an error number, 0 for success, so rc decides and not pid.
  int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  return rc == 0 ? pid : -1;
}

}  // namespace

int RunQuiet(const std::vector<std::string>& argv) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t pid = Spawn(argv, actions);
  if (pid < 0) throw std::runtime_error("cannot start " + argv[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string RunCapture(const std::vector<std::string>& argv, int* exit_code) {
  int out[2];
  if (pipe(out) != 0) throw std::runtime_error("pipe failed");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  // The child has no use for the read end.
  posix_spawn_file_actions_addclose(&actions, out[0]);
  pid_t pid = Spawn(argv, actions);
  // While the parent holds a write end, the read loop below would never see the end of the output.
  close(out[1]);
  if (pid < 0) {
    close(out[0]);
    throw std::runtime_error("cannot start " + argv[0]);
  }
  // Drained before waitpid: a child that writes more than the pipe holds would block and never
  // exit.
  std::string text;
  char buffer[4096];
  ssize_t n = 0;
  while ((n = read(out[0], buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<size_t>(n));
  close(out[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  if (exit_code) *exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return text;
}

TmuxSession::TmuxSession(const std::string& command, const std::string& cwd,
                         const std::vector<std::string>& environment, int columns, int rows) {
  // mkdtemp writes the final name over the X's, so this must be a writable array.
  char pattern[] = "/tmp/rozodedu-tmux-XXXXXX";
  if (mkdtemp(pattern) == nullptr) throw std::runtime_error("mkdtemp failed");
  socket_dir_ = pattern;
  socket_ = socket_dir_ + "/socket";
  // Glyphs go out as the locale says: UTF-8 unless the test sets LANG.
  std::string script = "unset LC_ALL LC_CTYPE; export LANG=C.UTF-8; ";
  // These follow the default, so a test's LANG=C replaces C.UTF-8. Each assignment stands in
  // single quotes and must hold none itself.
  for (const std::string& assignment : environment) script += "export '" + assignment + "'; ";
  // $? must be read right after the command. A program ending with 1 leaves "[exit 1]", and the
  // sleep keeps the pane for ten minutes.
  script += command + "; printf '\\n[exit %d]\\n' $?; sleep 600";
  // The server lives on after the client: it must not hold our pipe open.
  RunQuiet({"tmux", "-S", socket_, "-f", "/dev/null", "new-session", "-d", "-x",
            std::to_string(columns), "-y", std::to_string(rows), "-c", cwd, "/bin/sh", "-c",
            script});
  // The status line would take a row, so it goes before the resize settles the size.
  Tmux({"set-option", "-g", "status", "off"});
  Resize(columns, rows);
}

TmuxSession::~TmuxSession() {
  try {
    // Needs the socket, so the directory goes afterwards. No exception may leave a destructor.
    RunQuiet({"tmux", "-S", socket_, "kill-server"});
  } catch (...) {
  }
  std::error_code ignored;
  std::filesystem::remove_all(socket_dir_, ignored);
}

std::string TmuxSession::Tmux(const std::vector<std::string>& args) const {
  std::vector<std::string> argv{"tmux", "-S", socket_};
  argv.insert(argv.end(), args.begin(), args.end());
  return RunCapture(argv);
}

// With -l a text such as "Enter" is typed letter by letter; Press leaves it out to get the key.
void TmuxSession::Type(std::string_view text) { Tmux({"send-keys", "-l", std::string(text)}); }

void TmuxSession::Press(std::string_view key) { Tmux({"send-keys", std::string(key)}); }

void TmuxSession::Resize(int columns, int rows) {
  Tmux({"resize-window", "-x", std::to_string(columns), "-y", std::to_string(rows)});
}

std::string TmuxSession::Screen() const { return Tmux({"capture-pane", "-p"}); }

std::string TmuxSession::ScreenWithColours() const { return Tmux({"capture-pane", "-p", "-e"}); }

bool TmuxSession::WaitFor(std::string_view text, std::chrono::milliseconds timeout) const {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < deadline) {
    // Rows are separated by newlines, so a text that wraps onto the next row is not found.
    if (Screen().find(text) != std::string::npos) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

int TmuxSession::WaitForExit(std::chrono::milliseconds timeout) const {
  // A program killed in raw mode leaves the cursor anywhere: the line may
  // wrap inside "[exit N]", so the rows are read as one text.
  static const std::regex kExit(R"(\[exit\s*(\d+)\])");
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < deadline) {
    std::string screen = Screen();
    // A wrap after "[exit " can lose its trailing blank: "[exit" and "0]" join to "[exit0]", which
    // \s* still accepts.
    screen.erase(std::remove(screen.begin(), screen.end(), '\n'), screen.end());
    std::smatch match;
    if (std::regex_search(screen, match, kExit)) return std::stoi(match[1]);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return -1;
}

int TmuxSession::ProgramPid() const {
  std::string shell_pid = Tmux({"display-message", "-p", "#{pane_pid}"});
  // The pane's own process is /bin/sh, so the program is looked up as its child. stoi drops the
  // trailing newline.
  std::string children = RunCapture({"pgrep", "-P", std::to_string(std::stoi(shell_pid))});
  if (children.empty()) return 0;
  return std::stoi(children);
}

}  // namespace e2e
