#include "platform/console/terminal_session.h"

#include <langinfo.h>
#include <termios.h>
#include <unistd.h>

#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>

#include "platform/console/console.h"
#include "platform/halt.h"
#include "platform/console/terminal_console.h"

// Last: curses defines macros with common names.
#define NCURSES_WIDECHAR 1
#include <curses.h>
#include <term.h>  // tputs, tigetstr; defines many lower-case macros

namespace platform {

namespace {

constexpr int kInternalErrorCode = 70;

// Everything the signal handler touches is set up before it is installed
// and only read by it: the handler itself calls only write, tcsetattr and
// _exit, which are async-signal-safe.
volatile std::sig_atomic_t stop_signal = 0;
termios shell_termios;
bool have_shell_termios = false;
char reset_sequence[256];
size_t reset_length = 0;

void EmergencyRestore() {
  if (reset_length > 0) {
    const ssize_t ignored = write(STDOUT_FILENO, reset_sequence, reset_length);
    (void)ignored;
  }
  if (have_shell_termios) tcsetattr(STDIN_FILENO, TCSANOW, &shell_termios);
}

void OnStopSignal(int sig) {
  if (stop_signal != 0) {
    // The program did not come to a key wait in time: leave now.
    EmergencyRestore();
    _exit(128 + sig);
  }
  stop_signal = sig;
}

int AppendResetChar(int c) {
  if (reset_length < sizeof reset_sequence) reset_sequence[reset_length++] = static_cast<char>(c);
  return c;
}

// What endwin would send, ready for the signal handler: attributes off,
// cursor shown, cursor keys back to normal, the normal screen back.
void PrepareEmergencyReset() {
  reset_length = 0;
  for (const char* name : {"sgr0", "cnorm", "rmkx", "rmcup"}) {
    char* cap = tigetstr(const_cast<char*>(name));
    if (cap != nullptr && cap != reinterpret_cast<char*>(-1)) tputs(cap, 1, AppendResetChar);
  }
  AppendResetChar('\r');
  AppendResetChar('\n');
}

struct SavedSignals {
  struct sigaction sig_int, sig_quit, sig_tstp, sig_term, sig_hup;
};

void InstallSignals(SavedSignals& saved) {
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGINT, &ignore, &saved.sig_int);
  sigaction(SIGQUIT, &ignore, &saved.sig_quit);
  sigaction(SIGTSTP, &ignore, &saved.sig_tstp);

  struct sigaction on_stop {};
  on_stop.sa_handler = OnStopSignal;
  sigemptyset(&on_stop.sa_mask);
  on_stop.sa_flags = 0;  // no restart: a blocked read returns to the wait loop
  sigaction(SIGTERM, &on_stop, &saved.sig_term);
  sigaction(SIGHUP, &on_stop, &saved.sig_hup);
}

void RestoreSignals(const SavedSignals& saved) {
  sigaction(SIGINT, &saved.sig_int, nullptr);
  sigaction(SIGQUIT, &saved.sig_quit, nullptr);
  sigaction(SIGTSTP, &saved.sig_tstp, nullptr);
  sigaction(SIGTERM, &saved.sig_term, nullptr);
  sigaction(SIGHUP, &saved.sig_hup, nullptr);
}

// The glyphs go out as UTF-8. A locale without a character set (LANG
// unset, as under many service managers) is taken to mean a UTF-8
// terminal.
bool UseUtf8Locale() {
  std::setlocale(LC_ALL, "");
  if (std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0) return true;
  return std::setlocale(LC_CTYPE, "C.UTF-8") != nullptr && std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
}

void WriteOut(const std::string& text) {
  std::fwrite(text.data(), 1, text.size(), stdout);
}

}  // namespace

int RunOnTerminal(const std::function<int()>& program) {
  if (isatty(STDIN_FILENO) == 0 || isatty(STDOUT_FILENO) == 0) {
    std::fputs(
        "rozodedu: standard input and output must be a terminal; start it from an interactive terminal, "
        "without pipes or redirection\n",
        stderr);
    return 1;
  }
  if (!UseUtf8Locale()) {
    std::fputs("rozodedu: no UTF-8 locale is available; set LANG to a UTF-8 locale such as C.UTF-8\n", stderr);
    return 1;
  }

  stop_signal = 0;
  have_shell_termios = tcgetattr(STDIN_FILENO, &shell_termios) == 0;
  // Installed before ncurses starts, so that ncurses keeps its hands off
  // them.
  SavedSignals saved_signals;
  InstallSignals(saved_signals);

  SCREEN* screen = newterm(nullptr, stdout, stdin);
  if (screen == nullptr) {
    const char* term = std::getenv("TERM");
    std::fprintf(stderr,
                 "rozodedu: cannot use this terminal (TERM=%s); set TERM to the terminal's type, for example "
                 "xterm-256color\n",
                 term != nullptr ? term : "");
    RestoreSignals(saved_signals);
    return 1;
  }
  raw();
  noecho();
  nonl();
  intrflush(stdscr, FALSE);
  keypad(stdscr, TRUE);
  meta(stdscr, TRUE);
  set_escdelay(25);
  PrepareEmergencyReset();

  int exit_code = 0;
  std::string runtime_error_line;
  std::string internal_error;
  ColourDepth depth = ColourDepth::Monochrome;
  {
    TerminalConsole backend(&stop_signal);
    depth = backend.depth();
    ConsoleBackend* previous = GetConsoleBackend();
    SetConsoleBackend(&backend);
    ResetConsole();
    int program_result = 0;
    try {
      exit_code = RunGuarded([&] { program_result = program(); }, runtime_error_line);
      if (exit_code == 0 && runtime_error_line.empty()) exit_code = program_result;
    } catch (const std::exception& e) {
      internal_error = e.what();
      exit_code = kInternalErrorCode;
    } catch (...) {
      internal_error = "unknown exception";
      exit_code = kInternalErrorCode;
    }
    SetConsoleBackend(previous);
  }

  endwin();
  delscreen(screen);
  reset_length = 0;  // nothing left for the signal handler to undo

  // The closing screen, on the normal screen, where the prompt follows it.
  const int cursor_x = WindowLeft() + WhereX() - 1;
  const int cursor_y = WindowTop() + WhereY() - 1;
  WriteOut(ScreenAsText(VideoMemory(), cursor_x, cursor_y, depth));
  if (!runtime_error_line.empty()) WriteOut(runtime_error_line + "\n");
  std::fflush(stdout);
  if (!internal_error.empty()) std::fprintf(stderr, "rozodedu: internal error: %s\n", internal_error.c_str());

  RestoreSignals(saved_signals);
  return exit_code;
}

}  // namespace platform
