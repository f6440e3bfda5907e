// export over one large area (and the same entries over 100 areas),
// against reading the listings once through the shared access and the line
// layer. Each configuration runs in a child process of its own so that its
// peak memory is its own.
//
//   export_bench [small_entries large_entries [form]]   (default 10000 100000, every form)
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "listing/listing_format.h"
#include "listing/text_file/shared_access.h"
#include "listing/text_file/text_file.h"
#include "mkboard/board_writer.h"
#include "platform/dos/dos.h"
#include "shell/cli/cli_main.h"
#include "ui/text_helpers.h"

namespace fs = std::filesystem;

namespace {

// A time in the table is the least of this many runs, since other work on the machine can only add
// to it.
constexpr int kRuns = 3;

// Areas 1..n, area i in C:\AREAi\.
std::string BoardOf(int areas) {
  std::string board = "board C:\\BBS\\\nsystem C:\\BBS\\\nnode system_path=C:\\BBS\\\n";
  for (int i = 1; i <= areas; ++i) {
    const std::string dir = "C:\\AREA" + std::to_string(i) + "\\";
    board += "area \"Bench area " + std::to_string(i) + "\" path=" + dir + "\ndir " + dir + "\n";
  }
  return board;
}

// The DOS name of the file Measure writes under root/c/AREAn; the two meet through the drive
// mapping in ROZODEDU_DRIVES.
std::string ListingOf(int area) { return "C:\\AREA" + std::to_string(area) + "\\ZUVEDEV.BBS"; }

// InChild sends this through a pipe as raw bytes, so it must hold plain numbers only: a string or
// a pointer would mean nothing in the parent.
struct Result {
  double export_seconds = 0;
  double read_seconds = 0;
  double floor_seconds = 0;
  long max_rss_kib = 0;
  long listing_bytes = 0;
  long output_bytes = 0;
  int exit_code = -1;
};

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// A six-line header, then entries of one entry line and one continuation
// line (about 110 bytes an entry), dated across the last years so that
// --new-days keeps some of them. Some descriptions carry ANSI colours and
// markup the page must escape.
void WriteListing(const fs::path& path, int first, int entries) {
  std::FILE* listing = std::fopen(path.c_str(), "wb");
  if (!listing) std::abort();
  for (const auto& header : listing::NewListingHeader()) std::fprintf(listing, "%s\r\n", header.c_str());
  for (int i = first; i < first + entries; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "F%07d.ZIP", i);
    std::string field = listing::SizeText((i * 37) % 100000);
    // The size is right-aligned in 11 columns. Its text must not be longer than that: the
    // subtraction is unsigned and would wrap to a huge count.
    field.insert(0, 11 - field.size(), ' ');
    char date[16];
    // Days stop at 28 so that each month has them, and the year moves on every 336 entries,
    // wrapping after 30 years. Entry 1000 gets month 1000 % 12 + 1 = 5, day 1000 % 28 + 1 = 21 and
    // year 1000 / 336 = 2, so 05-21-02.
    std::snprintf(date, sizeof date, "%02d-%02d-%02d  ", i % 12 + 1, i % 28 + 1, (i / 336) % 30);
    const std::string description = i % 10 == 0 ? "\x1B[1;33mColour\x1B[0m <b>&amp; markup</b> number "
                                                : "A file of the benchmark area, number ";
    std::fprintf(listing, "%s%s%s%s%d\r\n%csecond description line of %d\r\n", ui::PadRight(name, 12).c_str(),
                 field.c_str(), date, description.c_str(), i, listing::kContinuationMarker, i);
  }
  std::fclose(listing);
}

// The listings read once: every line, through the same access the export uses.
double ReadOnce(int areas) {
  const auto start = std::chrono::steady_clock::now();
  long lines = 0;
  for (int area = 1; area <= areas; ++area) {
    // A fresh TextFile for each area, so no state carries over from one listing to the next.
    listing::TextFile file;
    listing::BindShared(file, ListingOf(area));
    if (listing::OpenForReading(file) != 0) std::abort();
    std::string line;
    bool at_end = false;
    while (listing::AtEnd(file, at_end) == 0 && !at_end && listing::ReadLine(file, line) == 0) ++lines;
    listing::Close(file);
  }
  const double seconds = Seconds(start);
  // No line at all means the listings were not reached; the time would then be a meaningless
  // divisor for the ratio column.
  if (lines == 0) std::abort();
  return seconds;
}

// Reading the listing once and writing as many bytes as the export wrote,
// in 64 KiB pieces to a file beside it: the least any export must do.
double Floor(int areas, const fs::path& out_path, long bytes) {
  const std::vector<char> piece(64 * 1024, 'x');
  const auto start = std::chrono::steady_clock::now();
  // The returned time is dropped because this function's own clock already covers the read.
  ReadOnce(areas);
  std::ofstream out(out_path, std::ios::binary | std::ios::trunc);
  // The last piece is cut to what remains: 150000 bytes go out as 65536, 65536 and 18928. Zero
  // bytes write nothing and leave an empty file.
  for (long done = 0; done < bytes; done += static_cast<long>(piece.size())) {
    out.write(piece.data(), static_cast<std::streamsize>(std::min<long>(bytes - done, piece.size())));
  }
  // Closed before the clock is read, so that flushing the stream's buffer counts; the removal
  // below does not.
  out.close();
  const double seconds = Seconds(start);
  fs::remove(out_path);
  return seconds;
}

// Meant for a child process: it changes the environment and the working directory, and the peak
// memory it reports belongs to the whole process.
Result Measure(const fs::path& root, int entries, int areas, const std::vector<std::string>& options) {
  const std::string board = BoardOf(areas);
  const std::string board_dir = mkboard::WriteBoard(board, root.string());
  const std::string drives = mkboard::DrivesValue(root.string(), board);
  Result result;
  for (int area = 1; area <= areas; ++area) {
    const fs::path listing = root / "c" / ("AREA" + std::to_string(area)) / "ZUVEDEV.BBS";
    // Entry numbers run on from area to area, so file names do not repeat: 10000 entries over 100
    // areas give 100 each, and area 3 starts at 200. The division drops a remainder, so 10050
    // entries would also give 100 each.
    WriteListing(listing, (area - 1) * (entries / areas), entries / areas);
    result.listing_bytes += static_cast<long>(fs::file_size(listing));
  }
  ::setenv("ROZODEDU_DRIVES", drives.c_str(), 1);
  if (::chdir(board_dir.c_str()) != 0) std::abort();
  platform::dos::ResetDos();

  // Start values above any real time, so that the first run replaces them.
  result.export_seconds = 1e30;
  result.read_seconds = 1e30;
  result.floor_seconds = 1e30;
  const std::string output = (root / "export.out").string();
  for (int run = 0; run < kRuns; ++run) {
    std::vector<std::string> args = {"rozodedu", "export", "all"};
    args.insert(args.end(), options.begin(), options.end());
    const bool to_file = std::find(options.begin(), options.end(), "--output") != options.end();
    // The file name becomes the value of --output, which works only while --output is the last of
    // the configuration's options.
    if (to_file) args.push_back(output);
    std::ofstream out;
    // Without --output the export's stream goes to the same path, so the size taken below is right
    // for both forms.
    if (!to_file) out.open(output, std::ios::binary | std::ios::trunc);
    std::ostringstream err;
    // With --output the export writes its own file and `out` stays unopened, so ordinary output
    // joins the errors. The cast gives both arms of the choice one type.
    shell::cli::CliIo io{to_file ? static_cast<std::ostream&>(err) : out, err, false};
    const auto start = std::chrono::steady_clock::now();
    result.exit_code = shell::cli::RunCli(args, io);
    // Closing comes before the time is taken, so that the last buffered bytes are part of the
    // export's cost.
    out.close();
    result.export_seconds = std::min(result.export_seconds, Seconds(start));
    result.read_seconds = std::min(result.read_seconds, ReadOnce(areas));
    if (result.exit_code != 0) std::fprintf(stderr, "export_bench: %s\n", err.str().c_str());
    result.output_bytes = static_cast<long>(fs::file_size(output));
    // Needs output_bytes from the line above, as the floor writes exactly that many bytes.
    result.floor_seconds =
        std::min(result.floor_seconds, Floor(areas, root / "floor.out", result.output_bytes));
  }
  // The peak covers all of Measure, with the writing of the listings and the comparison reads, not
  // the export alone.
  struct rusage usage;
  ::getrusage(RUSAGE_SELF, &usage);
  result.max_rss_kib = usage.ru_maxrss;
  return result;
}

Result InChild(const fs::path& root, int entries, int areas, const std::vector<std::string>& options) {
  int fds[2];
  if (::pipe(fds) != 0) std::abort();
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(fds[0]);
    const Result r = Measure(root, entries, areas, options);
    // A Result is far smaller than a pipe's buffer, so one write takes it whole without waiting
    // for the parent to read.
    if (::write(fds[1], &r, sizeof r) != static_cast<ssize_t>(sizeof r)) _exit(2);
    // _exit rather than exit: the child inherited the parent's unflushed table rows, and exit
    // would print them a second time.
    _exit(0);
  }
  ::close(fds[1]);
  Result r;
  // The parent's write end is closed by now, so a child that dies without writing makes this
  // return 0 instead of blocking for ever.
  const ssize_t got = ::read(fds[0], &r, sizeof r);
  ::close(fds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  // Only after the child has ended, as it works in this directory; the next configuration then
  // starts from nothing.
  fs::remove_all(root);
  if (got != static_cast<ssize_t>(sizeof r) || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "export_bench: child for %d entries failed\n", entries);
    std::exit(1);
  }
  return r;
}

}  // namespace

int main(int argc, char** argv) {
  int small = 10000;
  int large = 100000;
  // Both sizes are needed; one alone leaves the defaults in place.
  if (argc >= 3) {
    small = std::atoi(argv[1]);
    large = std::atoi(argv[2]);
  }
  // Compared with the whole label: `text` picks the first form only, not `text, 100 areas`.
  const std::string only = argc >= 4 ? argv[3] : "";
  const char* tmp = std::getenv("TMPDIR");
  const fs::path base = fs::path(tmp ? tmp : "/tmp") / ("export_bench." + std::to_string(::getpid()));
  struct Configuration {
    const char* label;
    std::vector<std::string> options;
    int areas;
  };
  const std::vector<Configuration> configurations = {
      {"text", {"--format", "text"}, 1},
      {"html", {"--format", "html"}, 1},
      {"json", {"--format", "json"}, 1},
      {"text --new-days 365", {"--format", "text", "--new-days", "365"}, 1},
      {"html --output", {"--format", "html", "--output"}, 1},
      {"text, 100 areas", {"--format", "text"}, 100},
      {"html, 100 areas", {"--format", "html"}, 100},
      {"json, 100 areas", {"--format", "json"}, 100},
  };
  std::printf("%-20s %8s %11s %11s %9s %8s %6s %8s %6s %9s\n", "form", "entries", "listing", "output",
              "export s", "read s", "ratio", "floor s", "/floor", "maxrss");
  bool ok = true;
  for (const Configuration& c : configurations) {
    if (!only.empty() && only != c.label) continue;
    for (const int entries : {small, large}) {
      const Result r = InChild(base / "run", entries, c.areas, c.options);
      std::printf("%-20s %8d %11ld %11ld %9.4f %8.4f %6.2f %8.4f %6.2f %8ldK\n", c.label, entries,
                  r.listing_bytes, r.output_bytes, r.export_seconds, r.read_seconds,
                  r.export_seconds / r.read_seconds, r.floor_seconds, r.export_seconds / r.floor_seconds,
                  r.max_rss_kib);
      // The exit code rests on the exports succeeding; the goals printed below are for the reader
      // to compare, not tested here.
      ok = ok && r.exit_code == 0;
    }
  }
  std::printf("goals: ratio <= 3x at %d entries, maxrss not growing with the listing\n", large);
  fs::remove_all(base);
  return ok ? 0 : 1;
}
