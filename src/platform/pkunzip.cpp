#include "platform/pkunzip.h"

#include <archive.h>
#include <archive_entry.h>
#include <dirent.h>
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
#include <optional>

namespace platform {
namespace {

// Closes a descriptor on every way out.
struct Fd {
  int fd = -1;
  explicit Fd(int f = -1) : fd(f) {}
  ~Fd() { Reset(); }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  void Reset(int f = -1) {
    if (fd >= 0) close(fd);
    fd = f;
  }
  int Release() {
    int f = fd;
    fd = -1;
    return f;
  }
};

char UpperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

bool EqualNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (UpperAscii(a[i]) != UpperAscii(b[i])) return false;
  }
  return true;
}

// Archives made on DOS may separate folders with backslashes.
std::string_view BaseName(std::string_view stored) {
  size_t cut = stored.find_last_of("/\\");
  return cut == std::string_view::npos ? stored : stored.substr(cut + 1);
}

bool IsTopLevel(std::string_view stored) {
  // "./FILE_ID.DIZ" and "/FILE_ID.DIZ" are still at the archive's top.
  while (stored.starts_with("./") || stored.starts_with(".\\")) stored.remove_prefix(2);
  while (!stored.empty() && (stored.front() == '/' || stored.front() == '\\')) stored.remove_prefix(1);
  return stored.find_first_of("/\\") == std::string_view::npos;
}

bool IsPlainName(std::string_view name) {
  if (name.empty() || name == "." || name == "..") return false;
  return name.find_first_of(std::string_view("/\\\0", 3)) == std::string_view::npos;
}

// The host name the output takes: an existing entry that matches without
// regard to case, the exact one first; else the name as given.
std::string OutputName(int dir_fd, std::string_view name) {
  std::string exact(name);
  struct stat st;
  if (fstatat(dir_fd, exact.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) return exact;
  int scan_fd = openat(dir_fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (scan_fd < 0) return exact;
  DIR* dir = fdopendir(scan_fd);
  if (dir == nullptr) {
    close(scan_fd);
    return exact;
  }
  std::string found;
  while (dirent* de = readdir(dir)) {
    if (EqualNoCase(de->d_name, name) && (found.empty() || found > de->d_name)) found = de->d_name;
  }
  closedir(dir);
  return found.empty() ? exact : found;
}

// Would the output be refused before any work is done?
bool OutputKept(const std::string& target_host_dir, std::string_view name, bool overwrite) {
  if (overwrite) return false;
  Fd dir(open(target_host_dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.fd < 0) return true;
  struct stat st;
  return fstatat(dir.fd, OutputName(dir.fd, name).c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
}

bool WriteAll(int fd, const std::string& data) {
  size_t done = 0;
  while (done < data.size()) {
    ssize_t n = write(fd, data.data() + done, data.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<size_t>(n);
  }
  return true;
}

// Puts data into dir/name in one step: a temporary file in the same
// directory (created exclusively, never through a link) renamed over the
// name, so a failure leaves no partial file. A symbolic link, a directory
// or a read-only file in the name's place is left alone.
bool WriteOutput(const std::string& target_host_dir, std::string_view name, const std::string& data,
                 bool overwrite) {
  Fd dir(open(target_host_dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.fd < 0) return false;
  std::string out_name = OutputName(dir.fd, name);
  struct stat st;
  if (fstatat(dir.fd, out_name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
    if (!overwrite || !S_ISREG(st.st_mode) || (st.st_mode & S_IWUSR) == 0) return false;
  } else if (errno != ENOENT) {
    return false;
  }

  static unsigned counter = 0;
  std::string temp_name;
  Fd out;
  for (int attempt = 0; attempt < 100 && out.fd < 0; ++attempt) {
    // A leading dot keeps the half-written file out of DOS directory
    // searches (it is no 8.3 name).
    temp_name = "." + out_name + "." + std::to_string(getpid()) + "." + std::to_string(++counter);
    out.Reset(openat(dir.fd, temp_name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
    if (out.fd < 0 && errno != EEXIST) return false;
  }
  if (out.fd < 0) return false;
  bool ok = WriteAll(out.fd, data);
  if (close(out.Release()) != 0) ok = false;
  if (ok && renameat(dir.fd, temp_name.c_str(), dir.fd, out_name.c_str()) == 0) return true;
  unlinkat(dir.fd, temp_name.c_str(), 0);
  return false;
}

enum class Decode { kOk, kFailed, kUnsupportedMethod };

// Reads the current entry's data, at most cap bytes.
Decode ReadEntryData(archive* a, size_t cap, std::string& out) {
  out.clear();
  char buffer[16384];
  while (out.size() < cap) {
    size_t want = std::min(sizeof buffer, cap - out.size());
    la_ssize_t n = archive_read_data(a, buffer, want);
    if (n == 0) return Decode::kOk;
    if (n < 0) {
      const char* why = archive_error_string(a);
      if (why != nullptr && std::strstr(why, "Unsupported ZIP compression method") != nullptr) {
        return Decode::kUnsupportedMethod;
      }
      return Decode::kFailed;
    }
    out.append(buffer, static_cast<size_t>(n));
  }
  return Decode::kOk;  // cut at the cap
}

struct Candidate {
  bool found = false;
  bool top_level = false;
  Decode status = Decode::kFailed;
  std::string stored_name;
  std::string data;
};

// Opens the archive without blocking on a FIFO or a device and only when
// it is a regular file, which libarchive can then seek in.
int OpenArchive(const std::string& path) {
  Fd fd(open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (fd.fd < 0) return -1;
  struct stat st;
  if (fstat(fd.fd, &st) != 0 || !S_ISREG(st.st_mode)) return -1;
  int flags = fcntl(fd.fd, F_GETFL);
  if (flags < 0 || fcntl(fd.fd, F_SETFL, flags & ~O_NONBLOCK) != 0) return -1;
  return fd.Release();
}

// Looks for the member; the first top-level match ends the search, else the
// first match in a folder is taken.
Candidate FindMember(const std::string& archive_host_path, std::string_view member_name, size_t cap) {
  Candidate best;
  Fd fd(OpenArchive(archive_host_path));
  if (fd.fd < 0) return best;
  archive* a = archive_read_new();
  if (a == nullptr) return best;
  // The seekable reader trusts the central directory, as unzip does, and
  // refuses an archive whose end has been cut off.
  archive_read_support_format_zip_seekable(a);
  if (archive_read_open_fd(a, fd.fd, 16384) != ARCHIVE_OK) {
    archive_read_free(a);
    return best;
  }
  archive_entry* entry = nullptr;
  for (;;) {
    int r = archive_read_next_header(a, &entry);
    if (r != ARCHIVE_OK && r != ARCHIVE_WARN) break;  // the end, or nothing more to trust
    const char* path = archive_entry_pathname(entry);
    if (path == nullptr) path = archive_entry_pathname_utf8(entry);
    if (path == nullptr) continue;
    std::string_view stored(path);
    if (archive_entry_filetype(entry) != AE_IFREG || !EqualNoCase(BaseName(stored), member_name)) continue;
    bool top = IsTopLevel(stored);
    if (best.found && (best.top_level || !top)) continue;
    best.found = true;
    best.top_level = top;
    best.stored_name = std::string(stored);
    if (archive_entry_is_encrypted(entry)) {
      best.status = Decode::kFailed;
      best.data.clear();
    } else {
      best.status = ReadEntryData(a, cap, best.data);
    }
    if (top) break;
  }
  archive_read_free(a);
  return best;
}

// ---- the unzip fallback ------------------------------------------------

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

// Runs unzip -p for the member and gives its output, cut at the cap; none
// when it cannot be started, fails, or runs out of time.
std::optional<std::string> RunUnzip(const std::string& archive_host_path, std::string_view stored_name,
                                    const ExtractOptions& options) {
  std::optional<std::string> program = FindUnzip(options);
  std::optional<std::string> pattern = UnzipPattern(stored_name);
  if (!program || !pattern || archive_host_path.empty()) return std::nullopt;
  // A relative archive name starting with '-' must not read as an option.
  std::string archive_arg = archive_host_path.front() == '/' ? archive_host_path : "./" + archive_host_path;

  std::string arg0 = "unzip", arg1 = "-p", arg2 = "--";
  char* argv[] = {arg0.data(), arg1.data(), arg2.data(), archive_arg.data(), pattern->data(), nullptr};
  std::string env0 = "PATH=/usr/bin:/bin", env1 = "LANG=C";
  char* envp[] = {env0.data(), env1.data(), nullptr};

  Fd null_fd(open("/dev/null", O_RDWR | O_CLOEXEC));
  if (null_fd.fd < 0) return std::nullopt;
  int pipe_fds[2];
  if (pipe2(pipe_fds, O_CLOEXEC) != 0) return std::nullopt;
  Fd read_end(pipe_fds[0]);
  Fd write_end(pipe_fds[1]);

  auto deadline = Clock::now() + std::chrono::milliseconds(options.unzip_timeout_ms);
  unsigned cpu_seconds = options.unzip_timeout_ms / 1000 + 1;
  pid_t pid = fork();
  if (pid < 0) return std::nullopt;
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
  if (timed_out) return std::nullopt;
  if (cut) return out;  // killed on purpose: what was read is the member's start
  if (status < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
  return out;
}

}  // namespace

bool ExtractMemberWithUnzip(const std::string& archive_host_path, std::string_view stored_name,
                            std::string_view member_name, const std::string& target_host_dir,
                            const ExtractOptions& options) {
  if (!IsPlainName(member_name) || OutputKept(target_host_dir, member_name, options.overwrite)) return false;
  std::optional<std::string> data = RunUnzip(archive_host_path, stored_name, options);
  if (!data) return false;
  return WriteOutput(target_host_dir, member_name, *data, options.overwrite);
}

bool ExtractMember(const std::string& archive_host_path, std::string_view member_name,
                   const std::string& target_host_dir, const ExtractOptions& options) {
  if (!IsPlainName(member_name) || OutputKept(target_host_dir, member_name, options.overwrite)) return false;
  Candidate member = FindMember(archive_host_path, member_name, options.cap);
  if (!member.found) return false;
  switch (member.status) {
    case Decode::kOk:
      return WriteOutput(target_host_dir, member_name, member.data, options.overwrite);
    case Decode::kUnsupportedMethod:
      return ExtractMemberWithUnzip(archive_host_path, member.stored_name, member_name, target_host_dir,
                                    options);
    case Decode::kFailed:
      break;
  }
  return false;
}

}  // namespace platform
