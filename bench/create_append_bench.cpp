// The Create/Append walk in Append mode over big areas, against reading the
// listing once, in one run: every file already listed; every file new and
// declined (add N, erase N); every file new and added from its FILE_ID.DIZ
// without asking. The already-listed test alone is set against the literal
// rule (reread the listing for every file) on fewer files.
//
//   create_append_bench [files] [literal_files]   (default 10000 1000)
//
// The listing holds `files` entries (a six-line header, then an entry line
// and a continuation line each); the walks also run at twice the size to
// show the growth.
#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "builder/already_listed.h"
#include "builder/create_append.h"
#include "listing/listing_format.h"
#include "listing/text_file/text_file.h"
#include "listing/text_file/shared_access.h"
#include "platform/console/console.h"
#include "platform/console/console_backend.h"
#include "platform/dos/dos.h"
#include "platform/console/headless_console.h"
#include "ui/program_state.h"
#include "ui/questions.h"
#include "ui/text_helpers.h"

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kRuns = 3;
constexpr const char* kAreaDir = "C:\\AREA\\";
constexpr const char* kListing = "C:\\AREA\\ZUVEDEV.BBS";

enum class Kind { AlreadyListed, NewDeclined, NewFromFileId };

const char* Label(Kind kind) {
  switch (kind) {
    case Kind::AlreadyListed: return "already listed";
    case Kind::NewDeclined: return "new, add N erase N";
    case Kind::NewFromFileId: return "new, FILE_ID.DIZ auto";
  }
  return "";
}

double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

// Listed files are L*.ZIP, new ones N*.ZIP: no name is a substring of the
// other kind's names or of the header.
std::string FileName(char kind, int i) {
  char name[16];
  std::snprintf(name, sizeof name, "%c%07d.ZIP", kind, i);
  return name;
}

std::string ListingBytes(int entries) {
  std::string bytes;
  for (const auto& header : listing::NewListingHeader()) bytes += header + "\r\n";
  for (int i = 0; i < entries; ++i) {
    bytes += ui::PadRight(FileName('L', i), 12) + "    1,000  01-01-99  A file of the benchmark area, number " +
             std::to_string(i) + "\r\n" + listing::kContinuationMarker + "its second description line\r\n";
  }
  return bytes;
}

// One small upload: a program and the description, deflated.
std::string SmallArchive() {
  std::string out;
  archive* a = archive_write_new();
  archive_write_set_format_zip(a);
  archive_write_set_bytes_per_block(a, 0);
  archive_write_open(
      a, &out, nullptr,
      [](archive*, void* sink, const void* data, size_t size) -> la_ssize_t {
        static_cast<std::string*>(sink)->append(static_cast<const char*>(data), size);
        return static_cast<la_ssize_t>(size);
      },
      nullptr);
  const std::pair<const char*, std::string> members[] = {
      {"TOOL.EXE", std::string(3000, 't')},
      {"FILE_ID.DIZ", "Tool of the benchmark - one thing done well.\r\nFreeware.\r\n"}};
  for (const auto& [name, data] : members) {
    archive_entry* e = archive_entry_new();
    archive_entry_set_pathname(e, name);
    archive_entry_set_filetype(e, AE_IFREG);
    archive_entry_set_perm(e, 0644);
    archive_entry_set_size(e, static_cast<la_int64_t>(data.size()));
    archive_write_header(a, e);
    archive_write_data(a, data.data(), data.size());
    archive_entry_free(e);
  }
  archive_write_close(a);
  archive_write_free(a);
  return out;
}

void WriteBytes(const fs::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) std::abort();
}

// The area's files: the listed ones, or new ones (empty, or each a copy of
// the small archive).
void MakeArea(const fs::path& root, Kind kind, int files) {
  fs::remove_all(root);
  fs::create_directories(root / "AREA");
  fs::create_directories(root / "START");
  const std::string archive = SmallArchive();
  for (int i = 0; i < files; ++i) {
    const fs::path path = root / "AREA" / FileName(kind == Kind::AlreadyListed ? 'L' : 'N', i);
    if (kind == Kind::NewFromFileId) {
      WriteBytes(path, archive);
    } else {
      int fd = ::open(path.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
      if (fd < 0 || ::ftruncate(fd, 1000) != 0) std::abort();
      ::close(fd);
    }
  }
}

uint16_t PickTheArea() {
  ui::ProgramState& state = ui::State();
  state.CurrentAreaPath = kAreaDir;
  state.ListingName = "ZUVEDEV.BBS";
  state.Area.AreaPath = kAreaDir;
  state.AppendMode = false;
  state.NotInListing = true;
  return 1;
}
bool NoCheck() { return false; }

int questions_asked = 0;

// One Create/Append command: area 1, file dates, Append, the FILE_ID.DIZ
// answers, the walk, no check, no other area.
double RunCommand(platform::HeadlessConsole& console, Kind kind) {
  ui::ResetState();
  ui::State().StartDir = "C:\\START";
  platform::ResetConsole();
  console.AddKeys(kind == Kind::NewFromFileId ? "FAYYN" : "FANN");
  questions_asked = 0;
  ui::SetAnswerer([kind](ui::Question, std::string_view) -> char {
    if (kind != Kind::NewDeclined) std::abort();  // nothing is to be asked
    ++questions_asked;
    return 'N';
  });
  const auto start = Clock::now();
  builder::CreateAppendCommand({PickTheArea, NoCheck});
  const double seconds = Seconds(start);
  if (console.KeysLeft() != 0) std::abort();
  return seconds;
}

// Reading the listing once through the line layer, as the walk reads it.
double ReadOnce() {
  const auto start = Clock::now();
  listing::TextFile& file = listing::ListingIn();
  listing::BindShared(file, kListing);
  listing::StrictOpenForReading(file);
  size_t lines = 0;
  while (!listing::StrictAtEnd(file)) {
    listing::StrictReadLine(file);
    ++lines;
  }
  listing::CloseListingIn();
  const double seconds = Seconds(start);
  if (lines == 0) std::abort();
  return seconds;
}

// The already-listed test as first written: the listing read again for
// every file, its name searched within the first 12 of the first 80
// characters of each line.
bool RereadAlreadyListed(const std::string& name) {
  listing::TextFile& file = listing::ListingIn();
  listing::StrictOpenForReading(file);
  while (!listing::StrictAtEnd(file)) {
    const std::string line = listing::StrictReadLine(file, 80);
    if (std::string_view(line).substr(0, 12).find(name) != std::string_view::npos) return true;
  }
  return false;
}

struct Row {
  Kind kind;
  int files;
  double command = 1e30;
  double read_once = 1e30;
  bool right = false;
};

void PointAt(const fs::path& root) {
  ::setenv("ROZODEDU_DRIVES", ("C=" + root.string()).c_str(), 1);
  if (::chdir((root / "START").c_str()) != 0) std::abort();
  platform::dos::ResetDos();
}

Row Measure(platform::HeadlessConsole& console, const fs::path& root, Kind kind, int files) {
  MakeArea(root, kind, files);
  const std::string listing = ListingBytes(files);
  PointAt(root);
  Row row{kind, files};
  row.right = true;
  for (int run = 0; run < kRuns; ++run) {
    WriteBytes(root / "AREA" / "ZUVEDEV.BBS", listing);
    row.command = std::min(row.command, RunCommand(console, kind));
    // What each walk must leave: the listing as it was, or one two-line
    // entry more per file; no FILE_ID.DIZ left; every new file asked about
    // twice when declined.
    const uintmax_t size = fs::file_size(root / "AREA" / "ZUVEDEV.BBS");
    const std::string entry = ui::PadRight(FileName('N', 0), 12) + "    0,000  00-00-00  " +
                              "Tool of the benchmark - one thing done well.\r\n\x02" + "Freeware.\r\n";
    const uintmax_t expected =
        listing.size() + (kind == Kind::NewFromFileId ? static_cast<uintmax_t>(files) * entry.size() : 0);
    if (size != expected || fs::exists(root / "START" / "FILE_ID.DIZ") ||
        (kind == Kind::NewDeclined && questions_asked != 2 * files)) {
      row.right = false;
    }
    WriteBytes(root / "AREA" / "ZUVEDEV.BBS", listing);
    row.read_once = std::min(row.read_once, ReadOnce());
  }
  return row;
}

}  // namespace

int main(int argc, char** argv) {
  const int files = argc > 1 ? std::atoi(argv[1]) : 10000;
  const int literal_files = argc > 2 ? std::atoi(argv[2]) : 1000;
  if (files <= 0 || literal_files <= 0) {
    std::fprintf(stderr, "usage: create_append_bench [files] [literal_files]\n");
    return 2;
  }
  const char* tmp = std::getenv("TMPDIR");
  const fs::path root = fs::path(tmp ? tmp : "/tmp") / ("create_append_bench." + std::to_string(::getpid()));
  const fs::path previous = fs::current_path();
  platform::HeadlessConsole console;
  platform::SetConsoleBackend(&console);

  std::printf("Append walk, best of %d; listing of as many entries as files (2 lines each)\n", kRuns);
  std::printf("%-24s %7s %10s %11s %7s %8s %s\n", "files", "count", "command s", "read once s", "ratio", "us/file",
              "right");
  bool ok = true;
  std::vector<Row> rows;
  for (Kind kind : {Kind::AlreadyListed, Kind::NewDeclined, Kind::NewFromFileId}) {
    for (int n : {files, 2 * files}) {
      if (kind == Kind::NewFromFileId && n != files) continue;
      Row r = Measure(console, root, kind, n);
      rows.push_back(r);
      std::printf("%-24s %7d %10.3f %11.4f %7.1f %8.1f %s\n", Label(kind), n, r.command, r.read_once,
                  r.command / r.read_once, r.command * 1e6 / n, r.right ? "yes" : "NO");
      ok = ok && r.right;
    }
  }
  for (size_t i = 0; i + 1 < rows.size(); ++i) {
    if (rows[i].kind == rows[i + 1].kind) {
      std::printf("growth %s %d -> %d: %.2fx\n", Label(rows[i].kind), rows[i].files, rows[i + 1].files,
                  rows[i + 1].command / rows[i].command);
    }
  }

  // The already-listed test alone for new names (the worst case: no early
  // match), against a listing of `files` entries.
  MakeArea(root, Kind::NewDeclined, 0);
  WriteBytes(root / "AREA" / "ZUVEDEV.BBS", ListingBytes(files));
  PointAt(root);
  listing::BindShared(listing::ListingIn(), kListing);
  double read_once = 1e30, load = 1e30, names = 1e30, refreshed = 1e30, reread = 1e30;
  int found = 0;
  for (int run = 0; run < kRuns; ++run) {
    read_once = std::min(read_once, ReadOnce());
    listing::BindShared(listing::ListingIn(), kListing);
    auto start = Clock::now();
    builder::ListedNames listed;
    listed.Refresh();
    load = std::min(load, Seconds(start));
    for (int i = 0; i < files; ++i) found += listed.Contains(FileName('N', i)) ? 1 : 0;
    listing::CloseListingIn();
    names = std::min(names, Seconds(start));
    // As the walk tests: the index brought up to date before each name.
    start = Clock::now();
    for (int i = 0; i < files; ++i) {
      listed.Refresh();
      found += listed.Contains(FileName('N', i)) ? 1 : 0;
    }
    refreshed = std::min(refreshed, Seconds(start));
    start = Clock::now();
    for (int i = 0; i < literal_files; ++i) found += RereadAlreadyListed(FileName('N', i)) ? 1 : 0;
    listing::CloseListingIn();
    reread = std::min(reread, Seconds(start));
  }
  const double reread_projected = reread * files / literal_files;
  std::printf("\nalready-listed test alone, %d new names, listing of %d entries:\n", files, files);
  std::printf("  read once                  %9.4f s\n", read_once);
  std::printf("  ListedNames load           %9.4f s  %6.1fx read once\n", load, load / read_once);
  std::printf("  ListedNames (load + tests) %9.4f s  %6.1fx read once\n", names, names / read_once);
  std::printf("  tests, each after a refresh %8.4f s  %6.1f us a test\n", refreshed, refreshed * 1e6 / files);
  std::printf("  reread per file, %5d     %9.4f s  (%.0f us/file)\n", literal_files, reread,
              reread * 1e6 / literal_files);
  std::printf("  reread per file, projected %9.2f s  %6.0fx read once, %.0fx ListedNames\n", reread_projected,
              reread_projected / read_once, reread_projected / names);
  ok = ok && found == 0;

  platform::SetConsoleBackend(nullptr);
  fs::current_path(previous);
  fs::remove_all(root);
  return ok ? 0 : 1;
}
