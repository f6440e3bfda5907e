// Whole runs through the main menu with one file operation failing: every
// create, write, commit, close, replace and erase of the verify pass, the
// sort and Create/Append fails in turn, and a full disk stops each of them
// at every point of its output. Each time the listing holds whole content
// (the old listing, the complete new one, or for Create/Append the entries
// written before the failure, each whole) and the operator is told: a
// message with a bell, or the run-time error. Generations are on, as on a
// board; the generation's own creates, writes, commits and renames fail in
// turn too, and so does a full disk while it is written: then the listing
// is not changed at all.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "listing/listing_format.h"
#include "platform/clock.h"
#include "platform/console/console.h"
#include "platform/dos/dos.h"
#include "platform/host/own_folder.h"
#include "shell_fixture.h"
#include "support/listing_text.h"
#include "support/board_node.h"

namespace shell_tests {
namespace {

using testing_support::Crlf;
using testing_support::EntryLine;

namespace dos = platform::dos;
namespace own_folder = platform::own_folder;
using dos::FaultOp;

// The listing's texts split where entries begin: what a listing cut at an
// entry boundary may hold.
std::vector<std::string> EntryPieces(const std::string& bytes) {
  std::vector<std::string> pieces(1);
  size_t at = 0;
  while (at < bytes.size()) {
    size_t end = bytes.find("\r\n", at);
    end = end == std::string::npos ? bytes.size() : end + 2;
    const std::string line = bytes.substr(at, end - at);
    if (listing::IsEntryLine(line.substr(0, line.size() - 2))) pieces.emplace_back();
    pieces.back() += line;
    at = end;
  }
  return pieces;
}

const char* OpName(FaultOp op) {
  switch (op) {
    case FaultOp::Write: return "write";
    case FaultOp::Create: return "create";
    case FaultOp::Rename: return "rename";
    case FaultOp::Erase: return "erase";
    case FaultOp::Commit: return "commit";
    case FaultOp::Open: return "open";
    case FaultOp::Close: return "close";
    case FaultOp::Read: return "read";
    case FaultOp::Replace: return "replace";
  }
  return "?";
}

constexpr own_folder::FaultOp kKeepOps[] = {own_folder::FaultOp::Create, own_folder::FaultOp::Write,
                                            own_folder::FaultOp::Commit, own_folder::FaultOp::Rename};

const char* KeepOpName(own_folder::FaultOp op) {
  switch (op) {
    case own_folder::FaultOp::Create: return "create";
    case own_folder::FaultOp::Write: return "write";
    case own_folder::FaultOp::Commit: return "commit";
    case own_folder::FaultOp::Rename: return "rename";
  }
  return "?";
}

// What one whole run left.
struct Outcome {
  int exit_code = 0;
  std::string runtime_line;
  unsigned bells = 0;
  std::string listing;
  bool scratch = false;
  bool fatal_box = false;  // a configuration file could not be read
  bool keys_ran_out = false;
  bool watched_seen = false;
  bool Told() const {
    return bells > 0 || fatal_box || (exit_code != 0 && runtime_line.rfind("Runtime error ", 0) == 0);
  }
};

// The headless console, watching for the configuration files' fatal box
// whenever the program waits for a key (the closing screen hides it later).
class WatchingConsole : public platform::HeadlessConsole {
 public:
  std::optional<platform::KeyEvent> NextKey(bool wait) override {
    if (wait) {
      const uint8_t* cells = platform::VideoMemory();
      std::string text;
      for (int i = 0; i < platform::kScreenBytes; i += 2) text += static_cast<char>(cells[i]);
      fatal_box = fatal_box || text.find("Operation Halting!!!") != std::string::npos;
      if (!watched.empty()) watched_seen = watched_seen || text.find(watched) != std::string::npos;
    }
    return HeadlessConsole::NextKey(wait);
  }
  bool fatal_box = false;
  std::string watched;  // a text to look out for
  bool watched_seen = false;
};

// One board for many runs: every run starts as the program does, on the
// listing the test put back.
class FaultRuns : public ShellTest {
 protected:
  void SetUp() override {
    platform::SetTodayForTests(platform::CalendarDate{2026, 12, 22});
    platform::SetConsoleBackend(&console_);
  }
  void TearDown() override {
    dos::ClearFaults();
    own_folder::ClearFaults();
    platform::SetTodayForTests(std::nullopt);
    platform::SetConsoleBackend(nullptr);
  }

  // `keys` run the program from start to quitting; `arm` injects the
  // faults just before.
  Outcome Run(const std::string& keys, const std::function<void()>& arm) {
    // Keys a run that ended early did not take.
    while (console_.KeysLeft() > 0) console_.NextKey(true);
    EXPECT_EQ(chdir(board_->board_dir().c_str()), 0);
    dos::ResetDos();
    ui::ResetState();
    platform::ResetExitHandler();
    platform::ResetConsole();
    const unsigned bells = console_.Bells();
    console_.fatal_box = false;
    console_.watched_seen = false;
    console_.AddKeys(keys);
    arm();
    Outcome out;
    std::string line;
    try {
      out.exit_code = platform::RunGuarded([] { RunProgramBody(); }, line);
    } catch (const platform::KeysExhausted&) {
      out.keys_ran_out = true;
    }
    dos::ClearFaults();
    own_folder::ClearFaults();
    out.runtime_line = line;
    out.fatal_box = console_.fatal_box;
    out.watched_seen = console_.watched_seen;
    out.bells = console_.Bells() - bells;
    out.listing = board_->Read(listing_);
    out.scratch = !scratch_.empty() && board_->Exists(scratch_);
    return out;
  }

  std::string Dump() const { return console_.Dump(); }

  // Runs with the n-th operation of one kind failing, n = 1, 2, ... until a
  // run is untouched by it; gives the runs it changed.
  template <typename Judge>
  int FailEachInTurn(const std::string& keys, FaultOp op, uint16_t code, const Judge& judge) {
    int hits = 0;
    int untouched_in_a_row = 0;
    const bool failed_before = HasFailure();
    // Start-up reads and closes the configuration files first.
    for (int nth = 1; nth <= 80 && untouched_in_a_row < 8; ++nth) {
      SCOPED_TRACE(std::string("the ") + OpName(op) + " numbered " + std::to_string(nth) + " fails");
      prepare_();
      const Outcome out = Run(keys, [&] { dos::InjectFault(op, nth, code); });
      if (judge(out)) {
        ++hits;
        untouched_in_a_row = 0;
      } else {
        ++untouched_in_a_row;
      }
      if (!failed_before && HasFailure()) break;
    }
    return hits;
  }

  // The same with a file size limit standing in for a full disk: the limit
  // goes from `from` to `to` bytes in steps.
  template <typename Judge>
  int FillTheDisk(const std::string& keys, size_t from, size_t to, size_t step, const Judge& judge) {
    int hits = 0;
    const bool failed_before = HasFailure();
    for (size_t limit = from; limit <= to; limit += step) {
      SCOPED_TRACE("the disk holds " + std::to_string(limit) + " bytes of a file");
      prepare_();
      rlimit old_limit{};
      getrlimit(RLIMIT_FSIZE, &old_limit);
      const auto old_handler = signal(SIGXFSZ, SIG_IGN);
      const Outcome out = Run(keys, [&] {
        rlimit capped = old_limit;
        capped.rlim_cur = limit;
        setrlimit(RLIMIT_FSIZE, &capped);
      });
      setrlimit(RLIMIT_FSIZE, &old_limit);
      signal(SIGXFSZ, old_handler);
      if (judge(out)) ++hits;
      if (!failed_before && HasFailure()) break;
    }
    return hits;
  }

  // The generation's operations of one kind failing in turn, each run on
  // a board that keeps no generation yet (so that one is written): the
  // runs the fault changed.
  template <typename Judge>
  int FailKeepingInTurn(const std::string& keys, own_folder::FaultOp op, const Judge& judge) {
    int hits = 0;
    for (int nth = 1; nth <= 6; ++nth) {
      SCOPED_TRACE(std::string("the generation's ") + KeepOpName(op) + " numbered " + std::to_string(nth) + " fails");
      prepare_();
      ForgetGenerations();
      const Outcome out = Run(keys, [&] { own_folder::InjectFault(op, nth, ENOSPC); });
      if (judge(out)) {
        ++hits;
        EXPECT_EQ(KeptFiles(), std::vector<std::string>{}) << "a generation or part of one stayed";
      }
    }
    return hits;
  }

  std::string Generations() const { return board_->board_dir() + "/.rozodedu/generations"; }
  void ForgetGenerations() const { std::filesystem::remove_all(Generations()); }
  // Every file under the generations folder, temporary ones included, but
  // the record of the last change.
  std::vector<std::string> KeptFiles() const {
    std::vector<std::string> files;
    if (!std::filesystem::exists(Generations())) return files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(Generations())) {
      if (entry.is_regular_file() && entry.path().filename() != "last-change") files.push_back(entry.path());
    }
    return files;
  }

  WatchingConsole console_;
  std::string listing_;
  std::string scratch_;
  std::function<void()> prepare_;
};

// ---------------------------------------------------------------------
// Verify File Size and Sort over a listing of 800 entries (two transfer
// buffers and more), sizes all wrong and names out of order.

constexpr int kEntries = 800;

class RewritingPasses : public FaultRuns {
 protected:
  void SetUp() override {
    FaultRuns::SetUp();
    std::string board = R"(
board C:\BBS\
system C:\BBS\ desc_lines=5
node system_path=C:\BBS\
area "Faults" path=C:\FILES\
dir C:\FILES\
)";
    std::vector<std::string> lines = {"Listing header", "=============="};
    for (int i = 0; i < kEntries; ++i) {
      const std::string name = "F" + std::to_string((i * 337) % kEntries) + ".ZIP";
      board += "file C:\\FILES\\" + name + " size=" + std::to_string(1 + i % 90) + "\n";
      lines.push_back(EntryLine(name, "9,999", "07-04-98", "entry " + std::to_string(i) + std::string(50, '.')));
      lines.push_back("\x02" "its second line " + std::to_string(i) + std::string(40, '-'));
    }
    MakeBoard(board);
    old_ = Crlf(lines);
    listing_ = "C:\\FILES\\ZUVEDEV.BBS";
    prepare_ = [this] {
      board_->Write(listing_, old_);
      std::remove(board_->Host(scratch_).c_str());
    };
  }

  // The listing the pass makes, from a run without faults.
  std::string Reference(const std::string& keys) {
    prepare_();
    const Outcome out = Run(keys, [] {});
    EXPECT_EQ(out.exit_code, 0) << Dump();
    EXPECT_FALSE(out.keys_ran_out);
    EXPECT_EQ(out.bells, 0u);
    EXPECT_NE(out.listing, old_);
    EXPECT_FALSE(out.scratch);
    return out.listing;
  }

  // True when the fault changed the run: then the listing is the old one,
  // the operator was told and the program went on to quit.
  bool Judge(const Outcome& out, const std::string& done) {
    EXPECT_FALSE(out.keys_ran_out) << Dump();
    if (out.listing == done && out.bells == 0) {
      EXPECT_EQ(out.exit_code, 0);
      EXPECT_FALSE(out.scratch);
      return false;
    }
    EXPECT_EQ(out.listing, old_) << "the listing is neither the old nor the new one";
    // Told on the screen, or by the run-time error of a configuration
    // file that could not be read.
    EXPECT_TRUE(out.Told()) << Dump();
    EXPECT_FALSE(out.scratch) << "the new copy stayed behind";
    return true;
  }

  std::string old_;
};

// The key after the pass answers a failure's key wait; the main menu
// ignores it.
const std::string kVerifyKeys = "V1\r" "x" "q";
const std::string kSortKeys = "S1\rFD" "x" "q";

struct Hits {
  FaultOp op;
  int least;  // failures of this kind the pass must meet
  uint16_t code = dos::kAccessDenied;
};

// A full disk at every 3000th byte of the new listing.
constexpr size_t kDiskStep = 3000;

TEST_F(RewritingPasses, VerifyKeepsTheListingWhateverFailsAndSaysSo) {
  scratch_ = "C:\\FILES\\ZUVEDEV.$$$";
  const std::string done = Reference(kVerifyKeys);
  // The erase of a scratch file left by a dead pass may fail: it is
  // created over. Renames are never used.
  const Hits table[] = {{FaultOp::Create, 1}, {FaultOp::Write, 2, dos::kWriteFault},
                        {FaultOp::Commit, 1}, {FaultOp::Close, 1},
                        {FaultOp::Replace, 1}, {FaultOp::Rename, 0},
                        {FaultOp::Erase, 0},  {FaultOp::Open, 1},
                        {FaultOp::Read, 2, dos::kReadFault}};
  for (const Hits& h : table) {
    const int hits = FailEachInTurn(kVerifyKeys, h.op, h.code, [&](const Outcome& o) { return Judge(o, done); });
    EXPECT_GE(hits, h.least) << OpName(h.op);
  }
  // Every limit short of the new listing's size stops the pass.
  EXPECT_EQ(FillTheDisk(kVerifyKeys, 0, done.size() - 1, kDiskStep,
                        [&](const Outcome& o) { return Judge(o, done); }),
            static_cast<int>((done.size() - 1) / kDiskStep) + 1);
}

TEST_F(RewritingPasses, SortKeepsTheListingWhateverFailsAndSaysSo) {
  scratch_ = "C:\\FILES\\!@#$%^&.#@!";
  const std::string done = Reference(kSortKeys);
  // The sort erases nothing unless something else failed first.
  const Hits table[] = {{FaultOp::Create, 1}, {FaultOp::Write, 2, dos::kWriteFault},
                        {FaultOp::Commit, 1}, {FaultOp::Close, 1},
                        {FaultOp::Replace, 1}, {FaultOp::Rename, 0},
                        {FaultOp::Erase, 0},  {FaultOp::Open, 2},
                        {FaultOp::Read, 2, dos::kReadFault}};
  for (const Hits& h : table) {
    const int hits = FailEachInTurn(kSortKeys, h.op, h.code, [&](const Outcome& o) { return Judge(o, done); });
    EXPECT_GE(hits, h.least) << OpName(h.op);
  }
  // Every limit short of the new listing's size stops the pass.
  EXPECT_EQ(FillTheDisk(kSortKeys, 0, done.size() - 1, kDiskStep,
                        [&](const Outcome& o) { return Judge(o, done); }),
            static_cast<int>((done.size() - 1) / kDiskStep) + 1);
}

// A failure whose clean-up fails as well leaves the new copy behind; the
// next pass must take it for the scratch file it is, never for the listing.
TEST_F(RewritingPasses, ANewCopyLeftBehindIsOverwrittenByTheNextPass) {
  struct Pass {
    const char* scratch;
    const std::string& keys;
  };
  for (const Pass& pass : {Pass{"C:\\FILES\\ZUVEDEV.$$$", kVerifyKeys}, Pass{"C:\\FILES\\!@#$%^&.#@!", kSortKeys}}) {
    SCOPED_TRACE(pass.scratch);
    scratch_ = pass.scratch;
    const std::string done = Reference(pass.keys);
    prepare_();
    Outcome out = Run(pass.keys, [] {
      dos::InjectFault(FaultOp::Replace, 1, dos::kAccessDenied);
      dos::InjectFault(FaultOp::Erase, 1, dos::kAccessDenied);
    });
    // Verify erases a stale scratch file first: its erase is the second.
    if (!out.scratch) {
      prepare_();
      out = Run(pass.keys, [] {
        dos::InjectFault(FaultOp::Replace, 1, dos::kAccessDenied);
        dos::InjectFault(FaultOp::Erase, 2, dos::kAccessDenied);
      });
    }
    EXPECT_EQ(out.listing, old_);
    EXPECT_TRUE(out.Told());
    ASSERT_TRUE(out.scratch) << "the clean-up fault did not hit";
    EXPECT_EQ(board_->Read(pass.scratch), done) << "the copy left behind is the whole new listing";
    // The pass again, the copy still there, the listing changed meanwhile.
    board_->Write(listing_, old_);
    out = Run(pass.keys, [] {});
    EXPECT_EQ(out.listing, done);
    EXPECT_FALSE(out.scratch);
    EXPECT_EQ(out.bells, 0u);
  }
}

// The generation of the old listing cannot be written: whichever of its
// operations fails, or wherever the disk fills while it is written, the
// pass changes nothing and the operator is told.
TEST_F(RewritingPasses, NeitherPassChangesTheListingWhenItsGenerationCannotBeWritten) {
  struct Pass {
    const char* scratch;
    const std::string& keys;
  };
  for (const Pass& pass : {Pass{"C:\\FILES\\ZUVEDEV.$$$", kVerifyKeys}, Pass{"C:\\FILES\\!@#$%^&.#@!", kSortKeys}}) {
    SCOPED_TRACE(pass.scratch);
    scratch_ = pass.scratch;
    const std::string done = Reference(pass.keys);
    auto refused = [&](const Outcome& o) {
      if (o.listing == done && o.bells == 0) return false;
      EXPECT_EQ(o.listing, old_) << "the listing changed though its generation was not kept";
      EXPECT_TRUE(o.Told()) << Dump();
      EXPECT_FALSE(o.scratch);
      return true;
    };
    for (own_folder::FaultOp op : kKeepOps) {
      EXPECT_GE(FailKeepingInTurn(pass.keys, op, refused), 1) << KeepOpName(op);
    }
    // The generation is the old listing and a short header: a disk that
    // holds less refuses it.
    const std::function<void()> plain_prepare = prepare_;
    prepare_ = [&] {
      plain_prepare();
      ForgetGenerations();
    };
    EXPECT_EQ(FillTheDisk(pass.keys, 0, old_.size(), kDiskStep, refused),
              static_cast<int>(old_.size() / kDiskStep) + 1);
    prepare_ = plain_prepare;
  }
}

// ---------------------------------------------------------------------
// Create/Append: typed and imported descriptions, in Create and in Append
// mode, and the automatic import of every archive.

constexpr const char* kBuilderBoard = R"(
board C:\BBS\
system C:\BBS\ desc_lines=5
node system_path=C:\BBS\
area "Uploads" path=C:\FILES\NEW\
listing C:\FILES\NEW\ZUVEDEV.BBS
  header
  entry OLD.ZIP 4000 01-02-99 "listed before the run"
  cont "with a second line"
end
file C:\FILES\NEW\OLD.ZIP size=4000
zip C:\FILES\NEW\NEW1.ZIP date=2001-03-04
  member NEW1.EXE size=500
  diz "First new file, imported"
end
zip C:\FILES\NEW\NEW2.ZIP date=2001-05-06
  member NEW2.EXE size=700
  diz "Second new file, imported" "its second line" "and a third"
end
file C:\FILES\NEW\NEW3.TXT content="third\r\n" date=2001-07-08
)";

// The answers below are typed as the program asks. Every failing operation
// here either ends the run (the run-time error) or stops the walk at its
// last file, the typed one, so the same keys serve; a refused open of the
// listing and an unreadable FILE_ID.DIZ ask other questions and are tested
// on their own below.
constexpr FaultOp kBuilderOps[] = {FaultOp::Create, FaultOp::Write,   FaultOp::Commit, FaultOp::Close,
                                   FaultOp::Replace, FaultOp::Rename, FaultOp::Erase};

class BuilderRuns : public FaultRuns {
 protected:
  void SetUp() override {
    FaultRuns::SetUp();
    MakeBoard(kBuilderBoard);
    listing_ = "C:\\FILES\\NEW\\ZUVEDEV.BBS";
    old_ = board_->Read(listing_);
    prepare_ = [this] {
      board_->Write(listing_, old_);
      std::remove(board_->Host("C:\\BBS\\FILE_ID.DIZ").c_str());
    };
  }

  // The listing a run without faults makes, cut at its entries: the old
  // content (or in Create mode nothing) first.
  std::vector<std::string> Reference(const std::string& keys, size_t entries_added) {
    prepare_();
    const Outcome out = Run(keys, [] {});
    EXPECT_EQ(out.exit_code, 0) << Dump();
    EXPECT_FALSE(out.keys_ran_out);
    EXPECT_EQ(out.bells, 0u) << Dump();
    std::vector<std::string> pieces = EntryPieces(out.listing);
    if (out.listing.rfind(old_, 0) == 0) {
      // Append: the old listing is one piece.
      pieces = EntryPieces(out.listing.substr(old_.size()));
      pieces.front() = old_;
    }
    EXPECT_EQ(pieces.size(), entries_added + 1) << out.listing;
    return pieces;
  }

  // True when the fault changed the run. The listing then holds the first
  // pieces of the reference, each whole (or, when the listing could not be
  // created, the old one), and the operator was told.
  bool Judge(const Outcome& out, const std::vector<std::string>& pieces) {
    EXPECT_FALSE(out.keys_ran_out) << Dump();
    std::string whole;
    for (const std::string& piece : pieces) whole += piece;
    if (out.listing == whole && !out.Told()) {
      EXPECT_EQ(out.exit_code, 0);
      return false;
    }
    bool at_an_entry_boundary = out.listing == old_;
    std::string prefix;
    for (const std::string& piece : pieces) {
      at_an_entry_boundary = at_an_entry_boundary || out.listing == prefix;
      prefix += piece;
    }
    at_an_entry_boundary = at_an_entry_boundary || out.listing == prefix;
    EXPECT_TRUE(at_an_entry_boundary) << "an entry was cut:\n" << out.listing;
    EXPECT_TRUE(out.Told()) << "nobody was told; the listing holds " << out.listing.size() << " of "
                            << whole.size() << " bytes\n" << Dump();
    EXPECT_FALSE(board_->Exists("C:\\BBS\\FILE_ID.DIZ"));
    return true;
  }

  void EveryFaultInTurn(const std::string& keys, size_t entries_added) {
    const std::vector<std::string> pieces = Reference(keys, entries_added);
    std::string whole;
    for (const std::string& piece : pieces) whole += piece;
    int hits = 0;
    for (FaultOp op : kBuilderOps) {
      hits += FailEachInTurn(keys, op, dos::kAccessDenied, [&](const Outcome& o) { return Judge(o, pieces); });
    }
    EXPECT_GT(hits, 0);
    // The disk fills at every 11th byte from within the old listing on.
    const size_t from = old_.size() / 2;
    const int full = FillTheDisk(keys, from, whole.size() - 1, 11,
                                 [&](const Outcome& o) { return Judge(o, pieces); });
    EXPECT_EQ(full, static_cast<int>((whole.size() - 1 - from) / 11) + 1);
  }

  std::string old_;
};

// A failure's key wait and "Do another?" take the two "n" after the last
// file, which a run without failure gives to the check question (or, in
// Create mode, "Do another?" and the main menu, which ignores it).
// NEW1.ZIP and NEW2.ZIP are imported, NEW3.TXT typed; in Create mode
// OLD.ZIP is offered too, and declined and kept.
const std::string kAskEach = "yn" "y" "y" "y" "typed entry three\r\r";

TEST_F(BuilderRuns, AppendKeepsWholeEntriesWhateverFailsAndSaysSo) {
  EveryFaultInTurn("C1\rFA" + kAskEach + "nn" "q", 3);
}

TEST_F(BuilderRuns, CreateKeepsWholeEntriesWhateverFailsAndSaysSo) {
  EveryFaultInTurn("C1\rFC" + kAskEach + "nn" "nn" "q", 3);
}

TEST_F(BuilderRuns, AutomaticImportKeepsWholeEntriesWhateverFailsAndSaysSo) {
  // Only archives: nothing to type.
  std::remove(board_->Host("C:\\FILES\\NEW\\NEW3.TXT").c_str());
  EveryFaultInTurn("C1\rFAyy" "nn" "q", 2);
}

// Create over the listing and the first append of a pass keep the old
// listing first; when that fails nothing at all is written. The keys serve
// both ways: the box's key and "Do another?", or the check question (after
// an append) and "Do another?". In Create mode OLD.ZIP is offered too: its
// description, two empty first lines, is refused; a refusal of the Create
// itself gives those keys to the box and to "Do another?", which ignores
// them.
TEST_F(BuilderRuns, NothingIsWrittenWhenTheListingCannotBeKeptFirst) {
  std::remove(board_->Host("C:\\FILES\\NEW\\NEW3.TXT").c_str());
  for (const std::string keys : {"C1\rFAyy" "nn" "q", "C1\rFCyy" "\r\rx" "nn" "q"}) {
    SCOPED_TRACE(keys);
    const std::vector<std::string> pieces = Reference(keys, 2);
    std::string whole;
    for (const std::string& piece : pieces) whole += piece;
    auto refused = [&](const Outcome& o) {
      EXPECT_FALSE(o.keys_ran_out) << Dump();
      if (o.listing == whole && !o.Told()) return false;
      EXPECT_EQ(o.listing, old_) << "written though the listing was not kept first";
      EXPECT_TRUE(o.Told()) << Dump();
      return true;
    };
    for (own_folder::FaultOp op : kKeepOps) {
      EXPECT_GE(FailKeepingInTurn(keys, op, refused), 1) << KeepOpName(op);
    }
  }
}

// A board node holding the listing open for reading and writing in
// compatibility mode shuts out our deny-none open: the listing is there,
// so it must not be created afresh (which would empty it) but refused.
TEST_F(BuilderRuns, AListingABoardNodeHoldsIsRefusedNotEmptied) {
  prepare_();
  std::optional<testing_support::BoardNode> node;
  node.emplace(listing_, dos::kReadWriteCompat);
  ASSERT_TRUE(node->Holds()) << "the node could not open the listing";
  console_.watched = "Unable to open listing (error 32)! - Press any key to continue - ";
  const Outcome out = Run("C1\rF" "x" "q", [] {});
  node.reset();
  EXPECT_EQ(out.exit_code, 0) << Dump();
  EXPECT_EQ(out.listing, old_);
  EXPECT_EQ(out.bells, 1u);
  EXPECT_TRUE(out.watched_seen) << Dump();
}

// A FILE_ID.DIZ that cannot be read to its end is no description: the file
// is described by typing, as one without a FILE_ID.DIZ. Each read of the
// run fails in turn; those of the FILE_ID.DIZ (its text, then its end)
// bring up the typing.
// The description is taken from the archive in memory: no DOS read stands
// between the archive and the listing, so a failing read can stop the run
// (the listing's own reads) but never turns an import into typing or into
// another file's text.
TEST_F(BuilderRuns, AFailingReadNeverReachesTheDescription) {
  std::remove(board_->Host("C:\\FILES\\NEW\\NEW1.ZIP").c_str());
  std::remove(board_->Host("C:\\FILES\\NEW\\NEW3.TXT").c_str());
  const std::string keys = "C1\rFAyy" "nn" "q";
  console_.watched = "Please enter a description for NEW2.ZIP.";
  int imported = 0;
  for (int nth = 1; nth <= 20; ++nth) {
    SCOPED_TRACE("the read numbered " + std::to_string(nth) + " fails");
    prepare_();
    const Outcome out = Run(keys, [&] { dos::InjectFault(FaultOp::Read, nth, dos::kReadFault); });
    EXPECT_FALSE(out.watched_seen) << Dump();
    EXPECT_EQ(out.listing.substr(0, old_.size()), old_);
    const std::string added = out.listing.substr(std::min(out.listing.size(), old_.size()));
    if (!added.empty()) {
      ++imported;
      EXPECT_EQ(added.substr(0, 8), "NEW2.ZIP");
      EXPECT_NE(added.find("Second new file, imported\r\n\x02" "its second line\r\n\x02" "and a third\r\n"),
                std::string::npos)
          << added;
    }
    EXPECT_FALSE(board_->Exists("C:\\BBS\\FILE_ID.DIZ"));
  }
  EXPECT_GE(imported, 1);
}

}  // namespace
}  // namespace shell_tests
