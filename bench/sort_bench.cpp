// The sort pass on a 2,800-entry listing (two continuation lines under each
// entry, in random order), by name and by date, against two yardsticks
// measured in the same run: the literal reopen-and-skip procedure, and
// reading and writing the listing once (through the line layer, and as raw
// 64 KiB copies), each committed to the disk as the pass commits its own.
//
//   sort_bench [entries [runs]]   (default 2800 and 15; the listing lies
//                                  in a fresh directory under $TMPDIR or /tmp)
//   sort_bench big [entries [kib]] (default 2800 entries of about 37.5 KiB,
//                                  about 105 MB in random order: the pass's
//                                  peak memory and time in a child process,
//                                  by name and by date, best of 3)
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "../tests/listing/sort_reference.h"
#include "listing/listing_format.h"
#include "listing/sort_pass.h"
#include "listing/text_file/text_file.h"
#include "listing/text_file/plain_access.h"
#include "platform/console/console.h"
#include "platform/console/console_backend.h"
#include "platform/dos/dos.h"
#include "ui/program_state.h"
#include "ui/text_helpers.h"

namespace fs = std::filesystem;

namespace {

// Pauses take no time and no key is ever asked for in a successful run.
class QuietConsole : public platform::ConsoleBackend {
 public:
  void Present(const uint8_t*, const platform::CursorState&) override {}
  std::optional<platform::KeyEvent> NextKey(bool) override { return std::nullopt; }
  void Bell() override {}
  void Sleep(unsigned) override {}
};

std::string MakeListing(int entries) {
  std::mt19937 rng(2800);
  std::string bytes;
  for (const auto& header : listing::NewListingHeader()) bytes += header + "\r\n";
  std::vector<std::string> groups;
  for (int i = 0; i < entries; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "F%07u.ZIP", static_cast<unsigned>(rng() % 10000000));
    char date[9];
    std::snprintf(date, sizeof date, "%02u-%02u-%02u", static_cast<unsigned>(1 + rng() % 12),
                  static_cast<unsigned>(1 + rng() % 28), static_cast<unsigned>(rng() % 100));
    std::string group = listing::EntryHead(name, static_cast<int32_t>(rng() % 5000000));
    group.replace(23, 8, date);
    group += "A file of the benchmark listing, number " + std::to_string(i) + "\r\n";
    group += "\x02Second description line, with a little more text in it\r\n";
    group += "\x02Third line: freeware, no known bugs\r\n";
    groups.push_back(group);
  }
  for (const auto& g : groups) bytes += g;
  return bytes;
}

void WriteHost(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) std::abort();
}

std::string ReadHost(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// Every line read once and written once through the same line layer and
// plain binding the pass uses, committed and put in the listing's place.
void CopyThroughLineLayer() {
  listing::TextFile in;
  listing::TextFile out;
  listing::BindPlain(in, "C:\\ZUVEDEV.BBS");
  listing::BindPlain(out, "C:\\COPY.$$$");
  if (listing::OpenForReading(in) != 0 || listing::CreateForWriting(out) != 0) std::abort();
  std::string line;
  while (!listing::StrictAtEnd(in)) {
    listing::ReadLine(in, line);
    listing::WriteLine(out, line);
  }
  listing::Close(in);
  if (listing::Commit(out) != 0 || listing::Close(out) != 0) std::abort();
  if (platform::dos::ReplaceFile("C:\\COPY.$$$", "C:\\ZUVEDEV.BBS") != 0) std::abort();
}

// The floor under any rewrite: the bytes read and written in 64 KiB
// pieces, committed.
void RawCopy(const fs::path& from, const fs::path& to) {
  int in = ::open(from.c_str(), O_RDONLY);
  int out = ::open(to.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
  if (in < 0 || out < 0) std::abort();
  std::vector<char> buffer(64 * 1024);
  for (;;) {
    const ssize_t got = ::read(in, buffer.data(), buffer.size());
    if (got <= 0) break;
    if (::write(out, buffer.data(), static_cast<size_t>(got)) != got) std::abort();
  }
  ::fsync(out);
  ::close(in);
  ::close(out);
  fs::rename(to, from);
}

// The literal procedure, finished the way it finishes: the old listing
// erased and the scratch file renamed.
void SortLiterally(bool by_name, bool ascending) {
  if (sort_reference::SortLiterally("C:\\ZUVEDEV.BBS", "C:\\!@#$%^&.#@!", by_name, !by_name,
                                    ascending) != sort_reference::Outcome::Sorted) {
    std::abort();
  }
  platform::dos::DeleteFile("C:\\ZUVEDEV.BBS");
  platform::dos::RenameFile("C:\\!@#$%^&.#@!", "C:\\ZUVEDEV.BBS");
}

// ---- big listings: memory ------------------------------------------------

struct BigListing {
  std::string header;
  std::vector<std::string> groups;  // each entry with its lines, in file order
  std::vector<sort_reference::Slot> slots;
};

// Entries of about `kib` KiB each: the entry line and continuation lines
// of 60 to 240 characters, one entry in ten with a line of 20,000.
BigListing MakeBigListing(int entries, int kib) {
  std::mt19937 rng(105);
  BigListing big;
  for (const auto& header : listing::NewListingHeader()) big.header += header + "\r\n";
  for (int i = 0; i < entries; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "F%07u.ZIP", static_cast<unsigned>(rng() % 10000000));
    char date[9];
    std::snprintf(date, sizeof date, "%02u-%02u-%02u", static_cast<unsigned>(1 + rng() % 12),
                  static_cast<unsigned>(1 + rng() % 28), static_cast<unsigned>(rng() % 100));
    std::string group = listing::EntryHead(name, static_cast<int32_t>(rng() % 5000000));
    group.replace(23, 8, date);
    group += "A big entry of the benchmark listing, number " + std::to_string(i) + "\r\n";
    if (i % 10 == 0) group += "\x02" + std::string(20000, 'w') + "\r\n";
    while (group.size() < static_cast<size_t>(kib) * 1024) {
      group += "\x02" + std::string(60 + rng() % 180, static_cast<char>('a' + rng() % 26)) + "\r\n";
    }
    sort_reference::Slot slot;
    slot.name = name;
    slot.date_key = listing::DateKey(date);
    slot.line_number = static_cast<uint32_t>(i + 1);
    big.slots.push_back(slot);
    big.groups.push_back(std::move(group));
  }
  return big;
}

// What the literal procedure writes, the table sorted by its own Shell
// sort and the entries put together in memory (reading them back the
// literal way would take hours at this size).
std::string Expected(const BigListing& big, bool by_name) {
  std::vector<sort_reference::Slot> table(big.slots.size() + 1);
  for (size_t i = 0; i < big.slots.size(); ++i) table[i + 1] = big.slots[i];
  sort_reference::ShellSort(table, static_cast<uint32_t>(big.slots.size()), by_name, !by_name, true);
  std::string bytes = big.header;
  for (size_t i = 1; i < table.size(); ++i) bytes += big.groups[table[i].line_number - 1];
  return bytes;
}

struct ChildRun {
  double seconds = 0;
  long maxrss_kib = 0;
  bool ok = false;
};

// The pass alone in a fresh process (this program again, in its child
// mode): its peak resident memory is the pass's, not the benchmark's.
ChildRun SortInChild(bool by_name, const fs::path& root) {
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    const std::string self = fs::read_symlink("/proc/self/exe").string();
    const std::string order = by_name ? "name" : "date";
    const std::string dir = root.string();
    execl(self.c_str(), self.c_str(), "child", order.c_str(), dir.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  ChildRun run;
  run.seconds = Seconds(start);
  run.maxrss_kib = std::atol(ReadHost(root / "hwm.txt").c_str());
  run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0 && run.maxrss_kib > 0;
  return run;
}

int BigMain(int entries, int kib, const fs::path& root) {
  const fs::path listing_path = root / "ZUVEDEV.BBS";
  const BigListing big = MakeBigListing(entries, kib);
  std::string original = big.header;
  for (const auto& g : big.groups) original += g;
  std::printf("big listing: %d entries, %zu bytes, random order; best of 3, each in a child process\n", entries,
              original.size());
  bool all_same = true;
  for (const bool by_name : {true, false}) {
    ChildRun best;
    best.seconds = 1e30;
    double copy = 1e30;
    for (int r = 0; r < 3; ++r) {
      WriteHost(listing_path, original);
      ChildRun run = SortInChild(by_name, root);
      if (!run.ok) std::abort();
      if (run.seconds < best.seconds) best.seconds = run.seconds;
      best.maxrss_kib = std::max(best.maxrss_kib, run.maxrss_kib);
      if (r == 0) all_same = all_same && ReadHost(listing_path) == Expected(big, by_name);
      WriteHost(listing_path, original);
      const auto t = std::chrono::steady_clock::now();
      RawCopy(listing_path, root / "RAW.$$$");
      copy = std::min(copy, Seconds(t));
    }
    std::printf("by %s: pass %.2f s, raw copy %.2f s (%.1fx), peak memory %.1f MB (highest of 3)\n",
                by_name ? "name" : "date", best.seconds, copy, best.seconds / copy, best.maxrss_kib / 1024.0);
  }
  std::printf("output %s the literal procedure's\n", all_same ? "byte for byte equal to" : "DIFFERS from");
  return all_same ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  // The child of the big mode: one sort of C:\ZUVEDEV.BBS in `dir`.
  if (argc == 4 && std::string(argv[1]) == "child") {
    setenv("ROZODEDU_DRIVES", (std::string("C=") + argv[3]).c_str(), 1);
    if (::chdir(argv[3]) != 0) return 1;
    platform::dos::ResetDos();
    QuietConsole console;
    platform::SetConsoleBackend(&console);
    platform::ResetConsole();
    ui::ResetState();
    ui::State().CurrentAreaPath = "C:\\";
    ui::State().ListingName = "ZUVEDEV.BBS";
    const bool by_name = std::string(argv[2]) == "name";
    listing::SortListing(by_name, !by_name, true);
    platform::SetConsoleBackend(nullptr);
    // The peak of this process image alone (the fork it came from held the
    // benchmark's copies of the listing until the exec).
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
      if (line.rfind("VmHWM:", 0) == 0) std::ofstream(std::string(argv[3]) + "/hwm.txt") << line.substr(6);
    }
    return 0;
  }
  const bool big = argc > 1 && std::string(argv[1]) == "big";
  if (big) {
    --argc;
    ++argv;
  }
  const int entries = argc > 1 ? std::atoi(argv[1]) : 2800;
  const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 15;
  const int literal_runs = std::max(1, std::min(runs, 3));

  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/rozodedu-sort-bench-XXXXXX";
  if (::mkdtemp(pattern.data()) == nullptr) return 1;
  const fs::path root = pattern;
  setenv("ROZODEDU_DRIVES", ("C=" + root.string()).c_str(), 1);
  if (::chdir(root.c_str()) != 0) return 1;
  platform::dos::ResetDos();
  QuietConsole console;
  platform::SetConsoleBackend(&console);
  platform::ResetConsole();
  ui::ResetState();
  ui::State().CurrentAreaPath = "C:\\";
  ui::State().ListingName = "ZUVEDEV.BBS";
  if (big) {
    const int status = BigMain(argc > 1 ? std::atoi(argv[1]) : 2800, argc > 2 ? std::atoi(argv[2]) : 37, root);
    platform::SetConsoleBackend(nullptr);
    if (::chdir("/") != 0) return 1;
    std::error_code ec;
    fs::remove_all(root, ec);
    return status;
  }

  const fs::path listing_path = root / "ZUVEDEV.BBS";
  const std::string original = MakeListing(entries);
  std::printf("listing: %d entries, %zu lines, %zu bytes; median of %d runs (literal: %d)\n",
              entries, static_cast<size_t>(6 + 3 * entries), original.size(), runs, literal_runs);

  struct Order {
    const char* name;
    bool by_name;
  };
  bool all_same = true;
  for (const Order order : {Order{"name", true}, Order{"date", false}}) {
    std::vector<double> pass, kept, literal, line_copy, raw_copy;
    std::string pass_out, literal_out;
    for (int r = 0; r < runs; ++r) {
      WriteHost(listing_path, original);
      auto t = std::chrono::steady_clock::now();
      listing::SortListing(order.by_name, !order.by_name, true);
      pass.push_back(Seconds(t));
      if (r == 0) pass_out = ReadHost(listing_path);

      // The same pass when the old listing is not kept yet: its generation
      // is written and committed first.
      WriteHost(listing_path, original);
      fs::remove_all(root / ".rozodedu" / "generations");
      t = std::chrono::steady_clock::now();
      listing::SortListing(order.by_name, !order.by_name, true);
      kept.push_back(Seconds(t));

      WriteHost(listing_path, original);
      t = std::chrono::steady_clock::now();
      CopyThroughLineLayer();
      line_copy.push_back(Seconds(t));

      WriteHost(listing_path, original);
      t = std::chrono::steady_clock::now();
      RawCopy(listing_path, root / "RAW.$$$");
      raw_copy.push_back(Seconds(t));

      if (r < literal_runs) {
        WriteHost(listing_path, original);
        t = std::chrono::steady_clock::now();
        SortLiterally(order.by_name, true);
        literal.push_back(Seconds(t));
        if (r == 0) literal_out = ReadHost(listing_path);
      }
    }
    const bool same = pass_out == literal_out && pass_out.size() == original.size();
    all_same = all_same && same;
    const double p = Median(pass), k = Median(kept), l = Median(literal), c = Median(line_copy),
                 w = Median(raw_copy);
    std::printf(
        "by %s: pass %.2f ms, literal %.1f ms, line-layer copy %.2f ms, raw copy %.2f ms\n"
        "  literal / pass = %.0fx (goal >= 50x)\n"
        "  pass / line-layer copy = %.2fx, pass / raw copy = %.2fx (goal <= 3x)\n"
        "  keeping a new generation first: pass %.2f ms, %.2fx the pass\n"
        "  output %s the literal procedure's\n",
        order.name, p * 1e3, l * 1e3, c * 1e3, w * 1e3, l / p, p / c, p / w, k * 1e3, k / p,
        same ? "byte for byte equal to" : "DIFFERS from");
  }

  platform::SetConsoleBackend(nullptr);
  if (::chdir("/") != 0) return 1;
  std::error_code ec;
  fs::remove_all(root, ec);
  return all_same ? 0 : 1;
}
