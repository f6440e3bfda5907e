#include "platform/console/terminal_session.h"

#include <langinfo.h>
#include <termios.h>
#include <unistd.h>

#include <cctype>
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

bool LocaleIsUtf8() { return std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0; }

// The name the environment gives the character type, as setlocale reads it.
std::string RequestedLocale() {
  for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* value = std::getenv(name);
    if (value != nullptr && value[0] != '\0') return value;
  }
  return "";
}

bool NamesUtf8(std::string name) {
  for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return name.find("utf-8") != std::string::npos || name.find("utf8") != std::string::npos;
}

// The terminal's locale decides how glyphs go out. A UTF-8 locale that is
// asked for but not installed here still means a UTF-8 terminal: C.UTF-8
// stands in for it.
GlyphSet SetUpLocale() {
  const bool installed = std::setlocale(LC_ALL, "") != nullptr;
  if (LocaleIsUtf8()) return GlyphSet::Unicode;
  if (!installed && NamesUtf8(RequestedLocale()) && std::setlocale(LC_CTYPE, "C.UTF-8") != nullptr &&
      LocaleIsUtf8()) {
    return GlyphSet::Unicode;
  }
  return GlyphSet::Narrow;
}

// Why the terminal cannot show the screen, empty when it can: its type must
// be known and able to put the cursor anywhere and to clear the screen
// (TERM=dumb cannot, and would draw only the bottom row). Asked before
// ncurses takes the screen.
std::string TerminalProblem(const char* term) {
  if (term == nullptr || term[0] == '\0') return "TERM is not set";
  int error = 0;
  if (setupterm(term, STDOUT_FILENO, &error) != OK) return "this terminal type is not known here";
  const auto has = [](const char* name) {
    const char* cap = tigetstr(const_cast<char*>(name));
    return cap != nullptr && cap != reinterpret_cast<char*>(-1);
  };
  const bool usable = has("cup") && has("clear");
  del_curterm(cur_term);
  return usable ? "" : "it cannot move the cursor or clear the screen";
}

// One line on stderr. TERM is shown with anything but printable ASCII as
// '?', so that the line itself cannot act on the terminal.
void RefuseTerminal(const char* term, const std::string& problem) {
  std::string shown = term != nullptr ? term : "";
  for (char& c : shown) {
    if (c < 0x20 || c > 0x7E) c = '?';
  }
  std::fprintf(stderr,
               "rozodedu: cannot use this terminal (TERM=%s): %s; set TERM to the terminal's type, for example "
               "xterm-256color\n",
               shown.c_str(), problem.c_str());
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
  const char* term = std::getenv("TERM");
  const std::string problem = TerminalProblem(term);
  if (!problem.empty()) {
    RefuseTerminal(term, problem);
    return 1;
  }
  const GlyphSet glyphs = SetUpLocale();

  stop_signal = 0;
  have_shell_termios = tcgetattr(STDIN_FILENO, &shell_termios) == 0;
  // Installed before ncurses starts, so that ncurses keeps its hands off
  // them.
  SavedSignals saved_signals;
  InstallSignals(saved_signals);

  SCREEN* screen = newterm(nullptr, stdout, stdin);
  if (screen == nullptr) {
    RefuseTerminal(term, "the terminal library cannot start on it");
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
    TerminalConsole backend(glyphs, &stop_signal);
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
  WriteOut(ScreenAsText(VideoMemory(), cursor_x, cursor_y, depth, glyphs));
  if (!runtime_error_line.empty()) WriteOut(runtime_error_line + "\n");
  std::fflush(stdout);
  if (!internal_error.empty()) std::fprintf(stderr, "rozodedu: internal error: %s\n", internal_error.c_str());

  RestoreSignals(saved_signals);
  return exit_code;
}

}  // namespace platform
