#include "platform/archive/child_process.h"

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

using Clock = std::chrono::steady_clock;

int MillisecondsLeft(Clock::time_point deadline) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left < 0 ? 0 : static_cast<int>(left);
}

// The child leads a process group of its own: everything it started goes
// with it.
void KillChild(pid_t pid) {
  kill(-pid, SIGKILL);
  kill(pid, SIGKILL);
}

// Reaps the child, killing it once the deadline has passed. Returns the
// wait status.
int Reap(pid_t pid, Clock::time_point deadline, bool& timed_out) {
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
    if (r == pid) {
      kill(-pid, SIGKILL);  // what it left running in its group
      return status;
    }
    if (r < 0 && errno != EINTR) return -1;
    if (Clock::now() >= deadline) break;
    timespec ts{0, pause_ns};
    nanosleep(&ts, nullptr);
    if (pause_ns < 10'000'000) pause_ns *= 2;
  }
  timed_out = true;
  KillChild(pid);
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  return status;
}

// In the child, between fork and execve: only async-signal-safe calls.
[[noreturn]] void Exec(const char* program, char* const argv[], char* const envp[], int null_fd, int out_fd,
                       const char* working_dir, unsigned cpu_seconds, rlim_t file_size_limit) {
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
  if (working_dir != nullptr && chdir(working_dir) != 0) _exit(127);
  rlimit cpu{cpu_seconds, cpu_seconds + 1};
  rlimit memory{512UL << 20, 512UL << 20};
  rlimit file_size{file_size_limit, file_size_limit};
  rlimit zero{0, 0};
  rlimit files{32, 32};
  setrlimit(RLIMIT_CPU, &cpu);
  setrlimit(RLIMIT_AS, &memory);
  setrlimit(RLIMIT_FSIZE, &file_size);
  setrlimit(RLIMIT_CORE, &zero);
  setrlimit(RLIMIT_NOFILE, &files);
  execve(program, argv, envp);
  _exit(127);
}

}  // namespace

std::optional<std::string> FindProgram(const std::vector<std::string>& candidates) {
  for (const std::string& candidate : candidates) {
    struct stat st;
    if (stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(candidate.c_str(), X_OK) == 0) {
      return candidate;
    }
  }
  return std::nullopt;
}

ChildResult RunChild(const std::string& program, const std::vector<std::string>& args, const ChildLimits& limits,
                     const std::function<bool(std::string_view)>& take) {
  ChildResult result;
  std::vector<std::string> words = args;
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  std::string env0 = "PATH=/usr/bin:/bin", env1 = "LANG=C";
  char* envp[] = {env0.data(), env1.data(), nullptr};

  Fd null_fd(open("/dev/null", O_RDWR | O_CLOEXEC));
  if (null_fd.fd < 0) return result;
  int pipe_fds[2];
  if (pipe2(pipe_fds, O_CLOEXEC) != 0) return result;
  Fd read_end(pipe_fds[0]);
  Fd write_end(pipe_fds[1]);

  const auto deadline = Clock::now() + std::chrono::milliseconds(limits.timeout_ms);
  const unsigned cpu_seconds = limits.timeout_ms / 1000 + 1;
  const char* working_dir = limits.working_dir.empty() ? nullptr : limits.working_dir.c_str();
  pid_t pid = fork();
  if (pid < 0) return result;
  if (pid == 0) {
    Exec(program.c_str(), argv.data(), envp, null_fd.fd, write_end.fd, working_dir, cpu_seconds,
         static_cast<rlim_t>(limits.file_size_limit));
  }
  result.started = true;
  write_end.Reset();

  char buffer[16384];
  for (;;) {
    pollfd p{read_end.fd, POLLIN, 0};
    int ready = poll(&p, 1, MillisecondsLeft(deadline));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) {  // out of time, or cannot wait safely: give up on the child
      result.timed_out = true;
      break;
    }
    ssize_t n = read(read_end.fd, buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR || errno == EAGAIN) continue;
      result.timed_out = true;
      break;
    }
    if (n == 0) break;
    if (!take(std::string_view(buffer, static_cast<size_t>(n)))) {
      result.stopped = true;
      break;
    }
  }
  if (result.stopped || result.timed_out) KillChild(pid);
  read_end.Reset();
  result.status = Reap(pid, deadline, result.timed_out);
  return result;
}

}  // namespace platform::detail
