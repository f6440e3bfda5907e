// The sort pass on a 2,800-entry listing (two continuation lines under each
// entry, in random order), by name and by date, against two yardsticks
// measured in the same run: the literal reopen-and-skip procedure, and
// reading and writing the listing once (through the line layer, and as raw
// 64 KiB copies), each committed to the disk as the pass commits its own.
//
//   sort_bench [entries [runs]]   (default 2800 and 15; the listing lies
//                                  in a fresh directory under $TMPDIR or /tmp)
#include <fcntl.h>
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

}  // namespace

int main(int argc, char** argv) {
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
