// FILE_ID.DIZ import from many small archives: the in-process extractor in
// memory, the same through COMMAND.COM and PKUNZIP as description entry
// runs it (the member handed back in memory), and spawning Info-ZIP
// "unzip -p" for every archive, in one run.
//
//   extract_bench [archives] [runs]   (default 1000 3; the best run counts)
#include <archive.h>
#include <archive_entry.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/dos/dos.h"
#include "platform/environment.h"
#include "platform/archive/pkunzip.h"

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

// Padded to five digits, so archive 42 is F00042.ZIP. The names also go into a DOS command line,
// so they keep to the 8.3 form, which holds up to seven digits.
std::string Name(int i) {
  char name[16];
  std::snprintf(name, sizeof name, "F%05d.ZIP", i);
  return name;
}

// Used both to fill the archives and to check what comes out. The number in the first line makes
// each text different, so a member taken from another archive counts as wrong.
std::string Description(int i) {
  std::string text = "Archive number " + std::to_string(i) + " - a small tool for the DOS prompt.\r\n";
  for (int line = 0; line < 6; ++line) text += "Feature " + std::to_string(line) + ": does one thing well.\r\n";
  return text;
}

// A typical upload: the description, a program and a read-me, deflated.
bool WriteArchive(const fs::path& path, int i) {
  archive* a = archive_write_new();
  archive_write_set_format_zip(a);
  archive_write_set_options(a, "zip:compression=deflate");
  if (archive_write_open_filename(a, path.c_str()) != ARCHIVE_OK) return false;
  std::string program;
  // 251 is prime, so the bytes repeat only after 251 steps, and `i` shifts the pattern from
  // archive to archive. For archive 0 it runs 0, 7, 14 and so on, with byte 36 wrapping to 252 %
  // 251 = 1.
  for (int k = 0; k < 4000; ++k) program += static_cast<char>((k * 7 + i) % 251);
  const std::pair<const char*, std::string> members[] = {
      {"TOOL.EXE", program}, {"README.TXT", std::string(1500, 'r')}, {"FILE_ID.DIZ", Description(i)}};
  for (const auto& [name, data] : members) {
    archive_entry* e = archive_entry_new();
    archive_entry_set_pathname(e, name);
    archive_entry_set_filetype(e, AE_IFREG);
    archive_entry_set_perm(e, 0644);
    // The size has to be set before the header is written.
    archive_entry_set_size(e, static_cast<la_int64_t>(data.size()));
    archive_write_header(a, e);
    archive_write_data(a, data.data(), data.size());
    archive_entry_free(e);
  }
  // Closing writes the zip's central directory, without which the archive is incomplete, so its
  // result decides the return value.
  bool ok = archive_write_close(a) == ARCHIVE_OK;
  archive_write_free(a);
  return ok;
}

// A file that cannot be opened gives an empty string, which the caller's comparison then counts as
// a wrong result.
std::string ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

struct Way {
  const char* label;
  double best_seconds = 1e30;
  int right = 0;
};

}  // namespace

int main(int argc, char** argv) {
  int count = argc > 1 ? std::atoi(argv[1]) : 1000;
  int runs = argc > 2 ? std::atoi(argv[2]) : 3;
  if (count <= 0 || runs <= 0) {
    std::fprintf(stderr, "usage: extract_bench [archives] [runs]\n");
    return 2;
  }
  if (access("/usr/bin/unzip", X_OK) != 0) {
    std::fprintf(stderr, "extract_bench: /usr/bin/unzip is needed for the comparison\n");
    return 2;
  }
  // mkdtemp replaces the six X's in place, so it needs a writable string, and `templ` holds the
  // real name only afterwards.
  std::string templ = (fs::temp_directory_path() / "rzbenchXXXXXX").string();
  if (mkdtemp(templ.data()) == nullptr) return 1;
  fs::path root = templ;
  fs::path files = root / "FILES", start = root / "BBS";
  fs::create_directories(files);
  fs::create_directories(start);
  for (int i = 0; i < count; ++i) {
    if (!WriteArchive(files / Name(i), i)) {
      std::fprintf(stderr, "extract_bench: cannot write %s\n", Name(i).c_str());
      return 1;
    }
  }
  fs::path previous = fs::current_path();
  fs::current_path(start);
  setenv("ROZODEDU_DRIVES", ("C=" + root.string()).c_str(), 1);
  platform::dos::ResetDos();
  const std::string comspec = platform::GetEnv("COMSPEC").value_or("");

  // The order is fixed: the switch below and the ratios at the end pick the ways by index.
  Way ways[] = {{"in-process ReadMembers"}, {"COMMAND.COM /C PKUNZIP"}, {"spawn unzip -p"}};
  // Each run goes through the three ways in turn, so a slow spell of the machine is less likely to
  // fall on one way alone.
  for (int run = 0; run < runs; ++run) {
    for (int w = 0; w < 3; ++w) {
      int right = 0;
      auto begin = Clock::now();
      for (int i = 0; i < count; ++i) {
        fs::path archive = files / Name(i);
        std::string text;
        switch (w) {
          case 0:
            text = platform::ReadMembers(archive.string(), {"FILE_ID.DIZ"})[0].data;
            break;
          case 1: {
            platform::MemberCapture capture;
            platform::Exec(comspec, "/C PKUNZIP C:\\FILES\\" + Name(i) + " FILE_ID.DIZ -o", &capture);
            // With nothing captured the text stays empty and the archive counts as wrong.
            if (!capture.members.empty()) text = capture.members[0].member.data;
            break;
          }
          case 2:
            // The shell loop's way: the member lands in a file, read back.
            platform::ExtractMemberWithUnzip(archive.string(), "FILE_ID.DIZ", "FILE_ID.DIZ", start.string());
            text = ReadBytes(start / "FILE_ID.DIZ");
            // Removed each time, so that a failed extraction finds no file from the archive before
            // it.
            fs::remove(start / "FILE_ID.DIZ");
            break;
        }
        // Building and comparing the expected text falls inside the timed span, at the same cost
        // for each way.
        if (text == Description(i)) ++right;
      }
      double seconds = std::chrono::duration<double>(Clock::now() - begin).count();
      if (seconds < ways[w].best_seconds) ways[w].best_seconds = seconds;
      // Overwritten by each run, so the count shown is the last run's, while the time is the best
      // run's.
      ways[w].right = right;
    }
  }
  // The working directory lies inside `root`, so it is left before the tree is removed.
  fs::current_path(previous);
  fs::remove_all(root);

  std::printf("%d archives, best of %d runs\n", count, runs);
  for (const Way& way : ways) {
    std::printf("  %-26s %8.1f us/archive  %d/%d right\n", way.label, way.best_seconds * 1e6 / count, way.right,
                count);
  }
  std::printf("  spawn unzip -p / in-process: %.1fx;  / COMMAND.COM path: %.1fx\n",
              ways[2].best_seconds / ways[0].best_seconds, ways[2].best_seconds / ways[1].best_seconds);
  // Speed does not affect the exit code; only wrong or missing descriptions do.
  bool all_right = ways[0].right == count && ways[1].right == count && ways[2].right == count;
  return all_right ? 0 : 1;
}
