#include "platform/archive/unzip_child.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

#include "platform/unique_fd.h"

namespace platform::detail {
namespace {

std::optional<std::string> FindUnzip(const ExtractOptions& options) {
  static const std::vector<std::string> kFixed = {"/usr/bin/unzip", "/bin/unzip", "/usr/local/bin/unzip"};
  const std::vector<std::string>& list = options.unzip_candidates.empty() ? kFixed : options.unzip_candidates;
  for (const std::string& candidate : list) {
    struct stat st;
    if (stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(candidate.c_str(), X_OK) == 0) {
      return candidate;
    }
  }
  return std::nullopt;
}

// unzip takes member names as wildcard patterns and reads options after
// the archive name too: escape the pattern characters, refuse what cannot
// be said safely. libarchive shows the backslashes of DOS-made archives as
// slashes, unzip does not: a slash matches either.
std::optional<std::string> UnzipPattern(std::string_view stored) {
  if (stored.empty() || stored.front() == '-') return std::nullopt;
  std::string pattern;
  for (char c : stored) {
    auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || u > 0x7E || c == '\\') return std::nullopt;
    if (c == '/') {
      pattern += "[/\\\\]";
      continue;
    }
    if (c == '*' || c == '?' || c == '[' || c == ']') pattern += '\\';
    pattern += c;
  }
  return pattern;
}

using Clock = std::chrono::steady_clock;

int MillisecondsLeft(Clock::time_point deadline) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left < 0 ? 0 : static_cast<int>(left);
}

void KillChild(pid_t pid) {
  kill(pid, SIGKILL);
  kill(-pid, SIGKILL);  // its process group, should it have started others
}

// Reaps the child, killing it once the deadline has passed. Returns the
// wait status.
int Reap(pid_t pid, Clock::time_point deadline) {
  int status = 0;
#ifdef SYS_pidfd_open
  // Where the kernel can say when the child ends, wait for exactly that.
  Fd pidfd(static_cast<int>(syscall(SYS_pidfd_open, pid, 0)));
  if (pidfd.fd >= 0) {
    pollfd p{pidfd.fd, POLLIN, 0};
    while (poll(&p, 1, MillisecondsLeft(deadline)) < 0 && errno == EINTR) {
    }
  }
#endif
  long pause_ns = 200'000;
  for (;;) {
    pid_t r = waitpid(pid, &status, WNOHANG);
    if (r == pid) return status;
    if (r < 0 && errno != EINTR) return -1;
    if (Clock::now() >= deadline) break;
    timespec ts{0, pause_ns};
    nanosleep(&ts, nullptr);
    if (pause_ns < 10'000'000) pause_ns *= 2;
  }
  KillChild(pid);
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  return status;
}

// In the child, between fork and execve: only async-signal-safe calls.
[[noreturn]] void ExecUnzip(const char* program, char* const argv[], char* const envp[], int null_fd, int out_fd,
                            unsigned cpu_seconds) {
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  struct sigaction dfl;
  std::memset(&dfl, 0, sizeof dfl);
  dfl.sa_handler = SIG_DFL;
  for (int s = 1; s < NSIG; ++s) sigaction(s, &dfl, nullptr);  // ignored ones too
  // A session of its own: no controlling terminal, so a password prompt
  // cannot reach the operator's screen, and one group to kill.
  setsid();
  if (dup2(null_fd, STDIN_FILENO) < 0 || dup2(out_fd, STDOUT_FILENO) < 0 || dup2(null_fd, STDERR_FILENO) < 0) {
    _exit(127);
  }
#ifdef SYS_close_range
  if (syscall(SYS_close_range, 3U, ~0U, 0U) != 0)
#endif
  {
    for (int f = 3; f < 1024; ++f) close(f);
  }
  rlimit cpu{cpu_seconds, cpu_seconds + 1};
  rlimit memory{256UL << 20, 256UL << 20};
  rlimit zero{0, 0};
  rlimit files{32, 32};
  setrlimit(RLIMIT_CPU, &cpu);
  setrlimit(RLIMIT_AS, &memory);
  setrlimit(RLIMIT_FSIZE, &zero);  // its output goes to a pipe, never a file
  setrlimit(RLIMIT_CORE, &zero);
  setrlimit(RLIMIT_NOFILE, &files);
  execve(program, argv, envp);
  _exit(127);
}

}  // namespace

ExtractedMember RunUnzip(const std::string& archive_host_path, std::string_view stored_name,
                         const ExtractOptions& options) {
  const ExtractedMember failed{ExtractOutcome::kDamaged, {}};
  std::optional<std::string> program = FindUnzip(options);
  std::optional<std::string> pattern = UnzipPattern(stored_name);
  if (!program || !pattern || archive_host_path.empty()) return {ExtractOutcome::kNoReader, {}};
  // A relative archive name starting with '-' must not read as an option.
  std::string archive_arg = archive_host_path.front() == '/' ? archive_host_path : "./" + archive_host_path;

  std::string arg0 = "unzip", arg1 = "-p", arg2 = "--";
  char* argv[] = {arg0.data(), arg1.data(), arg2.data(), archive_arg.data(), pattern->data(), nullptr};
  std::string env0 = "PATH=/usr/bin:/bin", env1 = "LANG=C";
  char* envp[] = {env0.data(), env1.data(), nullptr};

  Fd null_fd(open("/dev/null", O_RDWR | O_CLOEXEC));
  if (null_fd.fd < 0) return failed;
  int pipe_fds[2];
  if (pipe2(pipe_fds, O_CLOEXEC) != 0) return failed;
  Fd read_end(pipe_fds[0]);
  Fd write_end(pipe_fds[1]);

  auto deadline = Clock::now() + std::chrono::milliseconds(options.unzip_timeout_ms);
  unsigned cpu_seconds = options.unzip_timeout_ms / 1000 + 1;
  pid_t pid = fork();
  if (pid < 0) return failed;
  if (pid == 0) ExecUnzip(program->c_str(), argv, envp, null_fd.fd, write_end.fd, cpu_seconds);
  write_end.Reset();

  std::string out;
  bool cut = false;
  bool timed_out = false;
  char buffer[16384];
  while (!cut) {
    pollfd p{read_end.fd, POLLIN, 0};
    int ready = poll(&p, 1, MillisecondsLeft(deadline));
    if (ready < 0) {
      if (errno == EINTR) continue;
      timed_out = true;  // cannot wait safely: give up on the child
      break;
    }
    if (ready == 0) {
      timed_out = true;
      break;
    }
    size_t want = std::min(sizeof buffer, options.cap - out.size());
    ssize_t n = read(read_end.fd, buffer, want);
    if (n < 0) {
      if (errno == EINTR || errno == EAGAIN) continue;
      timed_out = true;
      break;
    }
    if (n == 0) break;
    out.append(buffer, static_cast<size_t>(n));
    if (out.size() >= options.cap) cut = true;
  }
  if (cut || timed_out) KillChild(pid);
  read_end.Reset();
  int status = Reap(pid, deadline);
  if (timed_out) return {ExtractOutcome::kTimedOut, {}};
  // Killed on purpose when cut: what was read is the member's start.
  if (!cut && (status < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0)) return failed;
  return {ExtractOutcome::kExtracted, std::move(out)};
}


}  // namespace platform::detail
