// The add command over big areas, as the nightly event runs it: its peak
// memory and its time, each run in a child process of its own.
//
//   add_bench [entries [new_files]]   (default 50000 and 100; also at half
//                                      the entries, to show the growth)
//
// The area's listing holds `entries` entries (an entry line and a
// continuation line each, about 110 bytes an entry) whose files all lie in
// the download directory, beside `new_files` files not yet listed, which
// the run adds with the default description. The already-listed test reads
// the whole listing once and keeps its names; everything else streams.
// The program run is build-bench/rozodedu, the one this build makes.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "mkboard/board_writer.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kBoard = R"(
board C:\BBS\
system C:\BBS\
node system_path=C:\BBS\
area "Uploads" path=C:\FILES\
dir C:\FILES\
)";

std::string FileName(char kind, int i) {
  char name[16];
  std::snprintf(name, sizeof name, "%c%07d.ZIP", kind, i);
  return name;
}

struct Area {
  fs::path root;
  std::string board_dir;
  std::string drives;
  fs::path listing;
  size_t listing_bytes = 0;
};

Area MakeArea(const fs::path& root, int entries, int new_files) {
  fs::remove_all(root);
  Area area;
  area.root = root;
  area.board_dir = mkboard::WriteBoard(kBoard, root.string());
  area.drives = mkboard::DrivesValue(root.string(), kBoard);
  const fs::path files = mkboard::HostPath(root.string(), "C:\\FILES\\");
  area.listing = files / "ZUVEDEV.BBS";
  std::string bytes;
  for (int i = 0; i < entries; ++i) {
    std::string name = FileName('L', i);
    name.resize(12, ' ');
    bytes += name + "    1,000  01-01-99  A file of the benchmark area, number " + std::to_string(i) +
             "\r\n\x02its second description line\r\n";
  }
  std::ofstream(area.listing, std::ios::binary) << bytes;
  area.listing_bytes = bytes.size();
  for (int i = 0; i < entries; ++i) {
    const int fd = ::open((files / FileName('L', i)).c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
    if (fd < 0 || ::ftruncate(fd, 1000) != 0) std::abort();
    ::close(fd);
  }
  for (int i = 0; i < new_files; ++i) std::ofstream(files / FileName('N', i)) << "new";
  return area;
}

struct Run {
  double seconds = 0;
  long maxrss_kib = 0;
  bool right = false;
};

// The program of this build, `rozodedu add 1`, in a process of its own
// (a fresh one: its peak memory is the run's alone), output into a file.
Run AddInChild(const Area& area, int new_files) {
  const std::string out_path = (area.root / "out.txt").string();
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    const int out = ::open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (out < 0 || dup2(out, 1) < 0 || dup2(out, 2) < 0 || chdir(area.board_dir.c_str()) != 0) _exit(120);
    setenv("ROZODEDU_DRIVES", area.drives.c_str(), 1);
    const std::string program = (fs::read_symlink("/proc/self/exe").parent_path().parent_path() / "rozodedu").string();
    execl(program.c_str(), program.c_str(), "add", "1", "--default-description", "New upload",
          static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  Run run;
  run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  run.maxrss_kib = usage.ru_maxrss;
  std::ifstream in(out_path);
  std::stringstream text;
  text << in.rdbuf();
  const std::string expected = std::to_string(new_files) + " added";
  run.right = WIFEXITED(status) && WEXITSTATUS(status) == 0 && text.str().find(expected) != std::string::npos &&
              fs::file_size(area.listing) > area.listing_bytes;
  return run;
}

}  // namespace

int main(int argc, char** argv) {
  const int entries = argc > 1 ? std::atoi(argv[1]) : 50000;
  const int new_files = argc > 2 ? std::atoi(argv[2]) : 100;
  if (entries <= 0 || new_files < 0) {
    std::fprintf(stderr, "usage: add_bench [entries [new_files]]\n");
    return 2;
  }
  const char* tmp = std::getenv("TMPDIR");
  const fs::path root = fs::path(tmp ? tmp : "/tmp") / ("add_bench." + std::to_string(::getpid()));
  std::printf("add on an area of N listed entries and files plus %d new files; best of 3, each a child process\n",
              new_files);
  std::printf("%9s %12s %10s %12s %s\n", "entries", "listing MB", "seconds", "peak MB", "right");
  bool ok = true;
  double previous = 0;
  for (const int n : {entries / 2, entries}) {
    Run best;
    best.seconds = 1e30;
    best.right = true;
    size_t bytes = 0;
    for (int r = 0; r < 3; ++r) {
      const Area area = MakeArea(root, n, new_files);
      bytes = area.listing_bytes;
      const Run run = AddInChild(area, new_files);
      best.seconds = std::min(best.seconds, run.seconds);
      best.maxrss_kib = std::max(best.maxrss_kib, run.maxrss_kib);
      best.right = best.right && run.right;
    }
    std::printf("%9d %12.1f %10.3f %12.1f %s\n", n, bytes / 1e6, best.seconds, best.maxrss_kib / 1024.0,
                best.right ? "yes" : "NO");
    if (previous > 0) std::printf("growth %d -> %d entries: %.2fx\n", n / 2, n, best.seconds / previous);
    previous = best.seconds;
    ok = ok && best.right;
  }
  fs::remove_all(root);
  return ok ? 0 : 1;
}
