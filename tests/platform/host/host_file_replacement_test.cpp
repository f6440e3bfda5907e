/*
 * Exercises the replacement of a host file as a whole: BeginReplacement checks the path and opens
 * a new file beside the target, WriteReplacement adds bytes to it, and CommitReplacement puts it
 * in the target's place. The tests look at the directory from outside, by content, mode and number
 * of regular files, to see that the old version stands until the commit and that nothing is left
 * over. The last test adds concurrent processes, one reading and others killed in mid-write.
 */
#include "platform/host/host_file_replacement.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
namespace host_files = platform::host_files;

// Each test's directory is named for this file, so a leftover one tells whose it is.
struct TempDir : testing_support::TempDir {
  TempDir() : testing_support::TempDir("rozodedu-replacement") {}
};

// A file that cannot be opened gives an empty string, the same as an empty file.
std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// Follows links, so it reports the target's mode. The mask keeps the permission, set-id and sticky
// bits and drops the file type; 0 means that stat failed.
unsigned ModeOf(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

// Counts this directory only, without descending. symlink_status does not follow links, so neither
// links nor subdirectories add to the count.
size_t FilesIn(const std::string& dir) {
  size_t n = 0;
  for (const auto& entry : fs::directory_iterator(dir)) n += fs::is_regular_file(entry.symlink_status()) ? 1 : 0;
  return n;
}

// Replaces the file with the bytes, written in pieces as an export writes.
bool Replace(const std::string& path, const std::string& bytes, std::string& problem) {
  host_files::Replacement replacement;
  if (!host_files::BeginReplacement(path, replacement, problem)) return false;
  // 2500 bytes go out as 1000, 1000 and 500, since substr stops at the end. Empty input writes
  // nothing and still commits.
  for (size_t at = 0; at < bytes.size(); at += 1000) {
    host_files::WriteReplacement(replacement, std::string_view(bytes).substr(at, 1000));
  }
  return host_files::CommitReplacement(replacement, problem);
}

TEST(HostFileReplacement, TheNewFileKeepsTheOldModeAndA0644WithoutOne) {
  TempDir dir;
  const std::string page = dir.path + "/files.html";
  // Filtered through 077, a 0644 would come out as 0600, so the check below can tell the two
  // apart.
  const mode_t old_umask = ::umask(077);  // the new mode is set outright, not through the umask
  std::string problem;
  EXPECT_TRUE(Replace(page, "first", problem)) << problem;
  EXPECT_EQ(ModeOf(page), 0644u);
  ASSERT_EQ(::chmod(page.c_str(), 0640), 0);
  EXPECT_TRUE(Replace(page, "second", problem)) << problem;
  ::umask(old_umask);
  EXPECT_EQ(Slurp(page), "second");
  EXPECT_EQ(ModeOf(page), 0640u);
  EXPECT_EQ(FilesIn(dir.path), 1u) << "nothing left beside it";
}

TEST(HostFileReplacement, ASymbolicLinkIsWrittenThroughToItsTarget) {
  TempDir dir;
  fs::create_directories(dir.path + "/www/lists");
  std::ofstream(dir.path + "/www/lists/real.html") << "old";
  // 0604 differs from the 0644 given to new files, so finding it afterwards proves that it was
  // taken from the old target.
  ASSERT_EQ(::chmod((dir.path + "/www/lists/real.html").c_str(), 0604), 0);
  // A relative link to a relative link: each taken from its own directory.
  fs::create_symlink("lists/real.html", dir.path + "/www/step.html");
  // www/step.html is resolved from dir, then lists/real.html from dir/www, which ends at
  // www/lists/real.html. Resolving the second link from dir would look for lists/real.html there,
  // which does not exist.
  fs::create_symlink("www/step.html", dir.path + "/files.html");
  std::string problem;
  ASSERT_TRUE(Replace(dir.path + "/files.html", "new", problem)) << problem;
  EXPECT_TRUE(fs::is_symlink(dir.path + "/files.html"));
  EXPECT_TRUE(fs::is_symlink(dir.path + "/www/step.html"));
  EXPECT_EQ(Slurp(dir.path + "/www/lists/real.html"), "new");
  EXPECT_EQ(ModeOf(dir.path + "/www/lists/real.html"), 0604u);
  // The links live elsewhere, so this count covers the directory of the final target.
  EXPECT_EQ(FilesIn(dir.path + "/www/lists"), 1u);

  // A link whose target does not exist yet: the target is made.
  fs::create_symlink(dir.path + "/www/lists/new.html", dir.path + "/dangling.html");
  ASSERT_TRUE(Replace(dir.path + "/dangling.html", "made", problem)) << problem;
  EXPECT_TRUE(fs::is_symlink(dir.path + "/dangling.html"));
  EXPECT_EQ(Slurp(dir.path + "/www/lists/new.html"), "made");
  EXPECT_EQ(ModeOf(dir.path + "/www/lists/new.html"), 0644u);
}

TEST(HostFileReplacement, ARelativePathHoldsForTheDirectoryItWasGivenIn) {
  TempDir dir;
  TempDir elsewhere;
  const fs::path previous = fs::current_path();
  fs::current_path(dir.path);
  host_files::Replacement replacement;
  std::string problem;
  ASSERT_TRUE(host_files::BeginReplacement("files.txt", replacement, problem)) << problem;
  // A path resolved again at commit time would now land in elsewhere, which the last check would
  // find no longer empty.
  fs::current_path(elsewhere.path);
  host_files::WriteReplacement(replacement, "list");
  const bool committed = host_files::CommitReplacement(replacement, problem);
  fs::current_path(previous);
  EXPECT_TRUE(committed) << problem;
  EXPECT_EQ(Slurp(dir.path + "/files.txt"), "list");
  EXPECT_TRUE(fs::is_empty(elsewhere.path));
}

TEST(HostFileReplacement, WhatCannotBeReplacedIsRefusedAtOnceAndLeftAlone) {
  TempDir dir;
  fs::create_directories(dir.path + "/sub");
  std::ofstream(dir.path + "/locked.html") << "keep";
  ASSERT_EQ(::chmod((dir.path + "/locked.html").c_str(), 0444), 0);
  fs::create_symlink("loop-b", dir.path + "/loop-a");
  fs::create_symlink("loop-a", dir.path + "/loop-b");
  struct Case {
    std::string path;
    std::string problem;
  };
  // The texts are compared exactly. Those for the missing directory and the link loop are the
  // system's own wording for ENOENT and ELOOP.
  const Case cases[] = {
      {dir.path + "/sub", "it is a directory"},
      {dir.path + "/sub/", "no file name"},
      {"", "no file name"},
      {dir.path + "/locked.html", "the file is read-only"},  // for root too
      {dir.path + "/missing/files.html", "No such file or directory"},
      {"/dev/null", "not a regular file"},
      {dir.path + "/loop-a", "Too many levels of symbolic links"},
  };
  for (const Case& c : cases) {
    host_files::Replacement replacement;
    std::string problem;
    EXPECT_FALSE(host_files::BeginReplacement(c.path, replacement, problem)) << c.path;
    EXPECT_EQ(problem, c.problem) << c.path;
  }
  EXPECT_EQ(Slurp(dir.path + "/locked.html"), "keep");
  // The one regular file is locked.html; the two looping links and sub are not counted.
  EXPECT_EQ(FilesIn(dir.path), 1u);
  EXPECT_TRUE(fs::is_empty(dir.path + "/sub"));
}

TEST(HostFileReplacement, UntilTheCommitTheOldFileStandsAndAnAbandonedOneLeavesNothing) {
  TempDir dir;
  const std::string page = dir.path + "/files.html";
  std::ofstream(page) << "old page";
  {
    host_files::Replacement replacement;
    std::string problem;
    ASSERT_TRUE(host_files::BeginReplacement(page, replacement, problem)) << problem;
    host_files::WriteReplacement(replacement, std::string(200'000, 'n'));
    EXPECT_EQ(Slurp(page), "old page");
    // The old page and the unfinished new file, which share a directory; leaving the scope must
    // remove the second.
    EXPECT_EQ(FilesIn(dir.path), 2u);
  }  // never committed
  EXPECT_EQ(Slurp(page), "old page");
  EXPECT_EQ(FilesIn(dir.path), 1u);
}

TEST(HostFileReplacement, AFullDiskFailsTheCommitAndTheOldFileStays) {
  TempDir dir;
  const std::string page = dir.path + "/files.html";
  std::ofstream(page) << "old page";
  host_files::Replacement replacement;
  std::string problem;
  ASSERT_TRUE(host_files::BeginReplacement(page, replacement, problem)) << problem;
  // A file size limit stands in for the full disk.
  rlimit old_limit{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old_limit), 0);
  // By default SIGXFSZ ends the process when a write passes the limit. Ignored, it lets the write
  // fail with an error that the replacement can report.
  const auto old_handler = signal(SIGXFSZ, SIG_IGN);
  rlimit limit = old_limit;
  // Only the soft limit is lowered, since an unprivileged process could not raise the hard one
  // again. The 300,000 bytes written below cross it.
  limit.rlim_cur = 100'000;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
  host_files::WriteReplacement(replacement, std::string(300'000, 'n'));
  const bool committed = host_files::CommitReplacement(replacement, problem);
  // The limit covers every file this process writes, so it is lifted before the checks report
  // anything, and before the signal gets its old action back.
  setrlimit(RLIMIT_FSIZE, &old_limit);
  signal(SIGXFSZ, old_handler);
  EXPECT_FALSE(committed);
  EXPECT_EQ(problem, "the disk is full");
  EXPECT_EQ(Slurp(page), "old page");
  // The replacement object is still alive here, so the failed commit itself must have removed the
  // new file, not the end of the scope.
  EXPECT_EQ(FilesIn(dir.path), 1u);
}

// A reader (a web server) reading the file over and over in another
// process while it is replaced again and again, and writers killed at
// random instants: every read and the file after every kill is one whole
// version, never part of one.
TEST(HostFileReplacement, AReaderAndAKilledWriterOnlyEverSeeWholeVersions) {
  TempDir dir;
  const std::string page = dir.path + "/files.html";
  // The versions differ in both letter and length, so a short read or a mixture of the two equals
  // neither.
  const std::string a(300'000, 'a');
  const std::string b(500'000, 'b');
  std::ofstream(page) << a;

  int census[2];
  ASSERT_EQ(pipe(census), 0);
  const pid_t reader = fork();
  ASSERT_GE(reader, 0);
  if (reader == 0) {
    close(census[0]);
    long whole = 0, torn = 0;
    // The reader outlasts the parent's 1000 ms of replacing, so its reads also overlap the killed
    // writers that follow.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(1500);
    while (std::chrono::steady_clock::now() < until) {
      const std::string seen = Slurp(page);
      (seen == a || seen == b ? whole : torn) += 1;
    }
    const long counts[2] = {whole, torn};
    if (write(census[1], counts, sizeof counts) != sizeof counts) _exit(1);
    // Ends the child on the spot, without running the parent's test code or destructors in it.
    _exit(0);
  }
  // With the parent's copy of the write end closed, a reader that dies early gives end of file
  // below instead of a read that waits forever.
  close(census[1]);
  std::string problem;
  int replaced = 0;
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(1000);
  while (std::chrono::steady_clock::now() < until) {
    // The page starts as a, so even counts write b and each replacement changes the content.
    ASSERT_TRUE(Replace(page, replaced % 2 == 0 ? b : a, problem)) << problem;
    ++replaced;
  }
  std::mt19937 random(std::random_device{}());
  int kills = 0;
  for (; kills < 10; ++kills) {
    const pid_t writer = fork();
    ASSERT_GE(writer, 0);
    if (writer == 0) {
      std::string ignored;
      // The loop has no end of its own; SIGKILL stops it wherever it is, with no chance to clean
      // up.
      for (int i = 0;; ++i) Replace(page, i % 2 == 0 ? b : a, ignored);
    }
    usleep(std::uniform_int_distribution<int>(1'000, 30'000)(random));
    kill(writer, SIGKILL);
    // Waiting makes sure the writer is gone before the page is read, so what is seen is what the
    // kill left.
    waitpid(writer, nullptr, 0);
    const std::string after = Slurp(page);
    EXPECT_TRUE(after == a || after == b) << "after kill " << kills << ": " << after.size() << " bytes";
  }
  long counts[2] = {0, 0};
  ASSERT_EQ(read(census[0], counts, sizeof counts), static_cast<ssize_t>(sizeof counts));
  close(census[0]);
  waitpid(reader, nullptr, 0);
  // Without a minimum of whole reads, zero torn ones would prove nothing.
  EXPECT_GT(counts[0], 10) << "the reader read";
  EXPECT_EQ(counts[1], 0) << "reads of a part of a version, in " << counts[0] + counts[1] << " reads, "
                          << replaced << " replacements";
  // A killed writer leaves its unfinished new file beside the page, never
  // in its place.
  for (const auto& entry : fs::directory_iterator(dir.path)) {
    const std::string name = entry.path().filename().string();
    // rfind with position 0 matches only at the start of the name, so this accepts the page itself
    // or a name beginning with ".files.html.".
    EXPECT_TRUE(name == "files.html" || name.rfind(".files.html.", 0) == 0) << name;
  }
}

}  // namespace
