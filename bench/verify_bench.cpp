// The verify pass over large listings whose files all exist, against the
// least any such pass must do: read and write the listing once and stat
// every file. Each configuration runs in a child process of its own so that
// its peak memory is its own.
//
//   verify_bench [small_entries large_entries]   (default 10000 100000)
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "listing/listing_format.h"
#include "listing/verify_pass.h"
#include "platform/console/console.h"
#include "platform/dos/dos.h"
#include "ui/program_state.h"
#include "ui/questions.h"
#include "ui/text_helpers.h"

namespace fs = std::filesystem;

namespace {

constexpr int kRuns = 3;

struct Result {
  double pass_seconds = 0;
  double baseline_seconds = 0;
  long max_rss_kib = 0;
  long listing_bytes = 0;
  int identical = 0;
};

std::string FileName(int i, bool lower_case) {
  char name[16];
  std::snprintf(name, sizeof name, lower_case ? "f%07d.zip" : "F%07d.ZIP", i);
  return name;
}

// The area: `files` files of 0..9999 bytes (sparse, so they cost no disk);
// the listing: a six-line header, then `entries` entries of one entry line
// and one continuation line, entry i for file i modulo `files`.
void MakeArea(const fs::path& dir, int entries, int files, bool lower_case, bool sizes_wrong) {
  fs::create_directories(dir);
  std::FILE* listing = std::fopen((dir / "ZUVEDEV.BBS").c_str(), "wb");
  if (!listing) std::abort();
  for (const auto& header : listing::NewListingHeader()) std::fprintf(listing, "%s\r\n", header.c_str());
  for (int i = 0; i < files; ++i) {
    int fd = ::open((dir / FileName(i, lower_case)).c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
    if (fd < 0 || ::ftruncate(fd, (i * 37) % 10000) != 0) std::abort();
    ::close(fd);
  }
  for (int i = 0; i < entries; ++i) {
    const std::string name = FileName(i % files, lower_case);
    const int size = (i % files * 37) % 10000 + (sizes_wrong ? 1 : 0);
    std::string field = listing::SizeText(size);
    field.insert(0, 11 - field.size(), ' ');
    const std::string line = ui::PadRight(ui::UpperCaseText(name), 12) + field + "01-01-99  " +
                             "A file of the benchmark area, number " + std::to_string(i);
    std::fprintf(listing, "%s\r\n%csecond description line of %d\r\n", line.c_str(),
                 listing::kContinuationMarker, i);
  }
  std::fclose(listing);
}

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// Reading and writing the listing once in 64 KiB pieces, plus one stat per
// entry: the floor under any pass that checks every entry.
double Baseline(const fs::path& dir, int entries, int files, bool lower_case) {
  const auto start = std::chrono::steady_clock::now();
  int in = ::open((dir / "ZUVEDEV.BBS").c_str(), O_RDONLY);
  int out = ::open((dir / "BASELINE.$$$").c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
  if (in < 0 || out < 0) std::abort();
  std::vector<char> buffer(64 * 1024);
  for (;;) {
    ssize_t got = ::read(in, buffer.data(), buffer.size());
    if (got <= 0) break;
    if (::write(out, buffer.data(), static_cast<size_t>(got)) != got) std::abort();
  }
  ::fsync(out);
  ::close(in);
  ::close(out);
  const std::string prefix = dir.string() + "/";
  struct stat st;
  for (int i = 0; i < entries; ++i) {
    if (::stat((prefix + FileName(i % files, lower_case)).c_str(), &st) != 0) std::abort();
  }
  const double seconds = Seconds(start);
  fs::remove(dir / "BASELINE.$$$");
  return seconds;
}

// FNV-1a of the file's bytes, streamed: holding the listing would make the
// peak memory grow with it.
uint64_t Digest(const fs::path& path) {
  uint64_t hash = 1469598103934665603ull;
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return 0;
  unsigned char chunk[65536];
  size_t got;
  while ((got = std::fread(chunk, 1, sizeof chunk, f)) > 0) {
    for (size_t i = 0; i < got; ++i) hash = (hash ^ chunk[i]) * 1099511628211ull;
  }
  std::fclose(f);
  return hash;
}

// With `sizes_wrong`, every size is one byte off: each pass rewrites every
// entry and first keeps the old listing as a generation (the listing and
// the generations are put back before each run, outside the timing).
Result Measure(const fs::path& root, int entries, int files, bool lower_case, bool sizes_wrong) {
  const fs::path area = root / "AREA";
  MakeArea(area, entries, files, lower_case, sizes_wrong);
  fs::copy_file(area / "ZUVEDEV.BBS", root / "ORIGINAL");
  const std::string drives = "C=" + root.string();
  ::setenv("ROZODEDU_DRIVES", drives.c_str(), 1);
  if (::chdir(root.c_str()) != 0) std::abort();
  platform::dos::ResetDos();
  platform::ResetConsole();
  ui::ResetState();
  auto& state = ui::State();
  state.CurrentAreaPath = "C:\\AREA\\";
  state.ListingName = "ZUVEDEV.BBS";
  state.Area.AreaPath = "C:\\AREA\\";
  // Every file exists: a purge question means the pass went wrong.
  ui::SetAnswerer([](ui::Question, std::string_view name) -> char {
    std::fprintf(stderr, "verify_bench: %.*s reported missing\n", static_cast<int>(name.size()), name.data());
    std::abort();
  });

  Result result;
  const uint64_t before = Digest(area / "ZUVEDEV.BBS");
  result.listing_bytes = static_cast<long>(fs::file_size(area / "ZUVEDEV.BBS"));
  result.pass_seconds = 1e30;
  result.baseline_seconds = 1e30;
  for (int run = 0; run < kRuns; ++run) {
    if (sizes_wrong) {
      fs::copy_file(root / "ORIGINAL", area / "ZUVEDEV.BBS", fs::copy_options::overwrite_existing);
      fs::remove_all(root / ".rozodedu");
    }
    auto start = std::chrono::steady_clock::now();
    listing::CheckListing(true, false);
    result.pass_seconds = std::min(result.pass_seconds, Seconds(start));
    result.baseline_seconds = std::min(result.baseline_seconds, Baseline(area, entries, files, lower_case));
  }
  result.identical = Digest(area / "ZUVEDEV.BBS") == before && !fs::exists(area / "ZUVEDEV.$$$");
  if (sizes_wrong) {
    // The listing changed; its generation holds the old one whole.
    const fs::path kept = root / ".rozodedu" / "generations" / "C+AREA+ZUVEDEV.BBS" / "000001.gen";
    std::FILE* f = std::fopen(kept.c_str(), "rb");
    std::string head;
    for (int c; f != nullptr && (c = std::fgetc(f)) != EOF && head.find("\n\n") == std::string::npos;) {
      head += static_cast<char>(c);
    }
    const long body = f != nullptr ? static_cast<long>(fs::file_size(kept)) - static_cast<long>(head.size()) : -1;
    if (f != nullptr) std::fclose(f);
    result.identical = body == result.listing_bytes && Digest(area / "ZUVEDEV.BBS") != before;
  }
  struct rusage usage;
  ::getrusage(RUSAGE_SELF, &usage);
  result.max_rss_kib = usage.ru_maxrss;
  return result;
}

Result InChild(const fs::path& root, int entries, int files, bool lower_case, bool sizes_wrong = false) {
  int fds[2];
  if (::pipe(fds) != 0) std::abort();
  pid_t pid = ::fork();
  if (pid == 0) {
    ::close(fds[0]);
    Result r = Measure(root, entries, files, lower_case, sizes_wrong);
    if (::write(fds[1], &r, sizeof r) != static_cast<ssize_t>(sizeof r)) _exit(2);
    _exit(0);
  }
  ::close(fds[1]);
  Result r;
  ssize_t got = ::read(fds[0], &r, sizeof r);
  ::close(fds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (got != static_cast<ssize_t>(sizeof r) || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "verify_bench: child for %d entries failed\n", entries);
    std::exit(1);
  }
  fs::remove_all(root);
  return r;
}

}  // namespace

void Row(const char* kind, int entries, int files, const Result& r) {
  std::printf("%-22s %9d %7d %10ld %8.3f %8.3f %6.2f %8ldK %s\n", kind, entries, files, r.listing_bytes,
              r.pass_seconds, r.baseline_seconds, r.pass_seconds / r.baseline_seconds, r.max_rss_kib,
              r.identical ? "yes" : "NO");
}

int main(int argc, char** argv) {
  int small = 10000;
  int large = 100000;
  if (argc == 3) {
    small = std::atoi(argv[1]);
    large = std::atoi(argv[2]);
  }
  const char* tmp = std::getenv("TMPDIR");
  const fs::path base = fs::path(tmp ? tmp : "/tmp") / ("verify_bench." + std::to_string(::getpid()));

  std::printf("%-22s %9s %7s %10s %8s %8s %6s %9s %s\n", "host names", "entries", "files", "bytes", "pass s",
              "floor s", "ratio", "maxrss", "same");
  bool ok = true;
  for (bool lower : {false, true}) {
    const char* kind = lower ? "lower case" : "upper case";
    Result r_small = InChild(base / "small", small, small, lower);
    Result r_large = InChild(base / "large", large, large, lower);
    Row(kind, small, small, r_small);
    Row(kind, large, large, r_large);
    std::printf("%-22s growth %d -> %d entries: %.2fx\n", kind, small, large,
                r_large.pass_seconds / r_small.pass_seconds);
    ok = ok && r_small.identical && r_large.identical;
  }
  // The listing grows, the directory does not: the pass's own memory.
  Result r_repeat = InChild(base / "repeat", large, small, false);
  Row("upper case", large, small, r_repeat);
  ok = ok && r_repeat.identical;
  // Every size wrong: each pass rewrites the listing and keeps the old one
  // first ("same": its generation holds it whole).
  for (int entries : {small, large}) {
    Result r_kept = InChild(base / "kept", entries, entries, false, true);
    Row("sizes wrong, kept", entries, entries, r_kept);
    ok = ok && r_kept.identical;
  }
  std::printf("goals: ratio <= 3x, growth <= 12x, maxrss not growing with the listing\n");
  fs::remove_all(base);
  return ok ? 0 : 1;
}
