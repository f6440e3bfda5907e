// The real program on listings written on Linux (LF line ends) and under a
// file-size limit, on the command line and in tmux: every entry kept, every
// line written with CR LF; a limit that a pass's new copy meets is a write
// error told as one, with the listing unchanged and the terminal restored.
// The program runs with the default handling of SIGXFSZ (the signal a
// file-size limit sends), as a shell's ulimit -f gives it.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/e2e_board.h"
#include "e2e/tmux_session.h"

namespace e2e {
namespace {

const std::string kProgram = ROZODEDU_PROGRAM;

constexpr const char* kBoard = R"(
board C:\BBS\
system C:\BBS\
node system_path=C:\BBS\
area "Uploads" path=C:\FILES\
dir C:\FILES\
)";

constexpr int kEntries = 20;

std::string Name(int i) { return "F" + std::to_string(100 + i) + ".ZIP"; }

// An entry line as a Linux script writes one: the sizes on the disk are
// i + 1 bytes, the listing says 1,000.
std::string EntryText(int i) {
  std::string name = Name(i);
  name.resize(12, ' ');
  return name + "    1,000  01-01-99  File number " + std::to_string(i);
}

struct Outcome {
  bool exited = false;
  int code = -1;
  int signal = 0;
  std::string output;
};

// The program with `args`, SIGXFSZ at its default and, when `limit` is not
// 0, a file-size limit of that many bytes.
Outcome RunWithLimit(const Board& board, const std::vector<std::string>& args, rlim_t limit) {
  const std::string out_path = board.root + "/output.txt";
  const pid_t pid = fork();
  if (pid == 0) {
    signal(SIGXFSZ, SIG_DFL);
    const int in = open("/dev/null", O_RDONLY);
    const int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || out < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0 || dup2(out, 2) < 0) _exit(120);
    if (limit != 0) {
      rlimit lim{limit, limit};
      setrlimit(RLIMIT_FSIZE, &lim);
    }
    if (chdir(board.board_dir.c_str()) != 0) _exit(121);
    for (const std::string& assignment : board.environment) putenv(const_cast<char*>(assignment.c_str()));
    std::vector<char*> argv{const_cast<char*>(kProgram.c_str())};
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    execv(kProgram.c_str(), argv.data());
    _exit(122);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  Outcome outcome;
  outcome.exited = WIFEXITED(status);
  outcome.code = outcome.exited ? WEXITSTATUS(status) : -1;
  outcome.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  outcome.output = ReadHostFile(out_path);
  return outcome;
}

std::vector<std::string> CrlfLines(const std::string& bytes) {
  std::vector<std::string> lines;
  size_t at = 0;
  while (at < bytes.size()) {
    const size_t end = bytes.find("\r\n", at);
    if (end == std::string::npos) {
      lines.push_back("(no CR LF) " + bytes.substr(at));
      break;
    }
    lines.push_back(bytes.substr(at, end - at));
    at = end + 2;
  }
  return lines;
}

class LineEndsAndLimitsE2E : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::filesystem::exists(kProgram)) GTEST_SKIP() << kProgram << " is not built";
    board_ = MakeBoard(kBoard, true);
    for (int i = 0; i < kEntries; ++i) Write(Area(Name(i)), std::string(static_cast<size_t>(i + 1), 'x'));
    std::string lf;
    for (int i = 0; i < kEntries; ++i) lf += EntryText(i) + "\n";
    Write(Listing(), lf);
  }
  void TearDown() override { RemoveBoard(board_); }

  std::string Area(const std::string& name = "") const { return board_.root + "/drives/c/FILES/" + name; }
  std::string Listing() const { return Area("ZUVEDEV.BBS"); }
  static void Write(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
  }
  // Every entry of the LF listing, each its own CR LF line.
  void ExpectEveryEntryKept(const std::string& why) {
    const std::vector<std::string> lines = CrlfLines(ReadHostFile(Listing()));
    ASSERT_GE(lines.size(), static_cast<size_t>(kEntries)) << why << ReadHostFile(Listing());
    for (int i = 0; i < kEntries; ++i) {
      bool found = false;
      for (const std::string& line : lines) found = found || line.rfind(Name(i), 0) == 0;
      EXPECT_TRUE(found) << why << ": " << Name(i);
    }
  }

  Board board_;
};

TEST_F(LineEndsAndLimitsE2E, AnLfListingKeepsEveryEntryThroughVerifySortAndAdd) {
  Outcome run = RunWithLimit(board_, {"verify", "1", "--sizes", "--dry-run"}, 0);
  EXPECT_EQ(run.code, 0) << run.output;
  EXPECT_NE(run.output.find("ENDS 1 C:\\FILES\\ZUVEDEV.BBS 20 line ends made CR LF"), std::string::npos)
      << run.output;
  EXPECT_NE(run.output.find("a real run changes what is reported"), std::string::npos) << run.output;

  run = RunWithLimit(board_, {"verify", "1", "--sizes"}, 0);
  EXPECT_EQ(run.code, 0) << run.output;
  EXPECT_NE(run.output.find("20 entries checked, 20 sizes changed, 20 line ends made CR LF"), std::string::npos)
      << run.output;
  ExpectEveryEntryKept("verify");
  EXPECT_NE(ReadHostFile(Listing()).find(Name(4) + "        0,005"), std::string::npos);

  Write(Area("NEW.TXT"), "new");
  std::string lf = ReadHostFile(Listing());
  for (size_t at = 0; (at = lf.find("\r\n", at)) != std::string::npos;) lf.erase(at, 1);
  Write(Listing(), lf);
  run = RunWithLimit(board_, {"sort", "1", "--by=name", "--descending"}, 0);
  EXPECT_EQ(run.code, 0) << run.output;
  ExpectEveryEntryKept("sort");
  EXPECT_EQ(CrlfLines(ReadHostFile(Listing())).front().substr(0, 8), Name(kEntries - 1).substr(0, 8));

  lf = ReadHostFile(Listing());
  for (size_t at = 0; (at = lf.find("\r\n", at)) != std::string::npos;) lf.erase(at, 1);
  lf.pop_back();  // and the last line without its end
  Write(Listing(), lf);
  run = RunWithLimit(board_, {"add", "1", "--default-description", "Uploaded from Linux"}, 0);
  EXPECT_EQ(run.code, 0) << run.output;
  EXPECT_NE(run.output.find("ADDED 1 NEW.TXT"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("ENDS 1 C:\\FILES\\ZUVEDEV.BBS 1 line end made CR LF"), std::string::npos)
      << run.output;
  // The old entries are there once each: none offered again, none merged.
  EXPECT_EQ(run.output.find("ADDED 1 F1"), std::string::npos) << run.output;
  const std::string after = ReadHostFile(Listing());
  EXPECT_EQ(after.substr(0, lf.size()), lf);
  EXPECT_EQ(after.substr(lf.size(), 11), "\r\nNEW.TXT  ") << after;
}

TEST_F(LineEndsAndLimitsE2E, OneMenuPassOverAnLfListingKeepsEveryEntry) {
  TmuxSession term(kProgram, board_.board_dir, board_.environment);
  ASSERT_TRUE(term.WaitFor("Main Menu")) << term.Screen();
  term.Type("V");
  ASSERT_TRUE(term.WaitFor("Enter File Area Number")) << term.Screen();
  term.Type("1");
  term.Press("Enter");
  ASSERT_TRUE(term.WaitFor("Main Menu")) << term.Screen();
  term.Type("Q");
  EXPECT_EQ(term.WaitForExit(), 0) << term.Screen();
  ExpectEveryEntryKept("menu verify");
  EXPECT_EQ(CrlfLines(ReadHostFile(Listing())).size(), static_cast<size_t>(kEntries));
}

// A limit below the listing's size: the verify's and the sort's new copy
// cannot be written whole.
TEST_F(LineEndsAndLimitsE2E, AFileSizeLimitIsAWriteErrorOnTheCommandLine) {
  std::string big;
  for (int i = 0; i < kEntries; ++i) big += EntryText(i) + " " + std::string(5000, 'd') + "\r\n";
  Write(Listing(), big);
  const rlim_t limit = 64 * 1024;
  // Without the program's own care the limit's signal ends a process.
  const Outcome control = [&] {
    const pid_t pid = fork();
    if (pid == 0) {
      signal(SIGXFSZ, SIG_DFL);
      rlimit lim{limit, limit};
      setrlimit(RLIMIT_FSIZE, &lim);
      const int fd = open((board_.root + "/control").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      const std::string chunk(2 * limit, 'c');
      (void)!write(fd, chunk.data(), chunk.size());
      (void)!write(fd, chunk.data(), chunk.size());
      _exit(0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    Outcome o;
    o.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    return o;
  }();
  EXPECT_EQ(control.signal, SIGXFSZ);

  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"verify", "1", "--sizes"}, std::vector<std::string>{"sort", "1", "--by=name"}}) {
    const Outcome run = RunWithLimit(board_, args, limit);
    EXPECT_TRUE(run.exited) << args[0] << " ended by signal " << run.signal;
    EXPECT_EQ(run.code, 1) << run.output;
    EXPECT_NE(run.output.find(args[0] == "verify" ? "cannot write the new listing: " : "Unable to write new ZUVEDEV!"),
              std::string::npos)
        << run.output;
    EXPECT_EQ(ReadHostFile(Listing()), big) << args[0];
    EXPECT_FALSE(std::filesystem::exists(Area("ZUVEDEV.$$$"))) << args[0];
    EXPECT_FALSE(std::filesystem::exists(Area("!@#$%^&.#@!"))) << args[0];
  }
}

TEST_F(LineEndsAndLimitsE2E, AFileSizeLimitInTheMenusIsToldAndTheTerminalIsRestored) {
  std::string big;
  for (int i = 0; i < kEntries; ++i) big += EntryText(i) + " " + std::string(5000, 'd') + "\r\n";
  Write(Listing(), big);
  const std::string stty = board_.root + "/stty.txt";
  // ulimit -f counts 512-byte blocks: 128 is 64 KiB.
  TmuxSession term("trap - XFSZ; ulimit -f 128; " + kProgram + "; status=$?; stty -a > " + stty +
                       "; (exit $status)",
                   board_.board_dir, board_.environment);
  ASSERT_TRUE(term.WaitFor("Main Menu")) << term.Screen();
  term.Type("V");
  ASSERT_TRUE(term.WaitFor("Enter File Area Number")) << term.Screen();
  term.Type("1");
  term.Press("Enter");
  ASSERT_TRUE(term.WaitFor("Unable to write new listing! - Press any key to continue -")) << term.Screen();
  term.Type(" ");
  ASSERT_TRUE(term.WaitFor("Main Menu")) << term.Screen();
  term.Type("Q");
  EXPECT_EQ(term.WaitForExit(), 0) << term.Screen();
  EXPECT_EQ(ReadHostFile(Listing()), big);
  EXPECT_FALSE(std::filesystem::exists(Area("ZUVEDEV.$$$")));
  // The terminal is back in its ordinary mode: lines, echo, signals.
  std::istringstream words(ReadHostFile(stty));
  std::set<std::string> modes;
  for (std::string word; words >> word;) modes.insert(word);
  for (const char* mode : {"icanon", "echo", "isig", "icrnl", "opost"}) {
    EXPECT_EQ(modes.count(mode), 1u) << mode << " in\n" << ReadHostFile(stty);
  }
}

}  // namespace
}  // namespace e2e
