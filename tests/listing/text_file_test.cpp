#include "listing/text_file/text_file.h"
#include "listing/text_file/plain_access.h"
#include "listing/text_file/shared_access.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <thread>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "platform/dos/dos.h"
#include "platform/halt.h"
#include "support/lock_holder.h"

namespace {

namespace dos = platform::dos;
namespace fs = std::filesystem;
using listing::TextFile;

// Drive C: is a fresh host directory for each test.
class TextFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "rozodedu-text-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
    previous_cwd_ = fs::current_path();
    fs::current_path(root_);
    setenv("ROZODEDU_DRIVES", ("C=" + root_).c_str(), 1);
    dos::ResetDos();
    dos::SetRecordFileMode(dos::kReadWriteDenyNone);
  }
  void TearDown() override {
    listing::CloseListingIn();
    listing::CloseListingOut();
    dos::ResetDos();
    unsetenv("ROZODEDU_DRIVES");
    fs::current_path(previous_cwd_);
    fs::remove_all(root_);
  }

  // Host file of a name in C:\ .
  std::string Host(const std::string& name) const { return root_ + "/" + name; }
  void Put(const std::string& name, const std::string& bytes) const {
    std::ofstream(Host(name), std::ios::binary) << bytes;
  }
  std::string Get(const std::string& name) const {
    std::ifstream in(Host(name), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  bool Exists(const std::string& name) const { return fs::exists(Host(name)); }
  // The host name below root_ of a DOS path on C: (as written, upper case).
  static std::string HostRelative(const std::string& dos_path) {
    std::string rel = dos_path.substr(3);
    for (char& c : rel) {
      if (c == '\\') c = '/';
    }
    return rel;
  }

  // Every line until the end-of-file test says so.
  static std::vector<std::string> ReadAll(TextFile& file, size_t capacity = 255) {
    std::vector<std::string> lines;
    bool at_end = false;
    while (listing::AtEnd(file, at_end) == 0 && !at_end) {
      std::string line;
      EXPECT_EQ(listing::ReadLine(file, line, capacity), 0);
      lines.push_back(line);
      if (lines.size() > 100000) break;
    }
    return lines;
  }

  std::vector<std::string> ReadFileLines(const std::string& name) {
    TextFile file;
    listing::BindPlain(file, "C:\\" + name);
    EXPECT_EQ(listing::OpenForReading(file), 0);
    auto lines = ReadAll(file);
    listing::Close(file);
    return lines;
  }

  std::string root_;
  fs::path previous_cwd_;
};

TEST_F(TextFiles, LineEnds) {
  const struct {
    const char* what;
    std::string bytes;
    std::vector<std::string> lines;
  } cases[] = {
      {"CR LF", "one\r\ntwo\r\n", {"one", "two"}},
      {"no end on the last line", "one\r\ntwo", {"one", "two"}},
      {"CR alone", "one\rtwo\rthree", {"one", "two", "three"}},
      {"LF alone is a character", "one\ntwo\nthree\n", {"one\ntwo\nthree\n"}},
      {"LF CR", "one\n\rtwo", {"one\n", "two"}},
      {"empty lines", "\r\n\r\nx\r\n", {"", "", "x"}},
      {"1Ah in the middle", "one\r\ntw\x1Ao\r\nthree\r\n", {"one", "tw"}},
      {"1Ah at the start", "\x1A" "one\r\n", {}},
      {"empty file", "", {}},
  };
  for (const auto& c : cases) {
    Put("LIST.TXT", c.bytes);
    EXPECT_EQ(ReadFileLines("LIST.TXT"), c.lines) << c.what;
  }
}

TEST_F(TextFiles, EndOfFileByteIsNeverTaken) {
  Put("LIST.TXT", "one\r\n\x1A" "after\r\n");
  TextFile& in = listing::ListingIn();
  listing::BindShared(in, "C:\\LIST.TXT");
  ASSERT_EQ(listing::OpenForReading(in), 0);
  EXPECT_EQ(listing::StrictReadLine(in), "one");
  for (int i = 0; i < 3; ++i) {
    EXPECT_TRUE(listing::StrictAtEnd(in));
    EXPECT_EQ(listing::StrictReadLine(in), "");
  }
}

TEST_F(TextFiles, LongLinesAreCutAndTheRestSkipped) {
  const std::string long_line(300, 'x');
  Put("LIST.TXT", long_line + "\r\nnext\r\n" + std::string(300, 'y') + "\nz\n");
  TextFile& in = listing::ListingIn();
  listing::BindShared(in, "C:\\LIST.TXT");
  ASSERT_EQ(listing::OpenForReading(in), 0);
  EXPECT_EQ(listing::StrictReadLine(in), std::string(255, 'x'));
  EXPECT_EQ(listing::StrictReadLine(in), "next");
  // LF-only ends: everything is one line, cut like any other.
  EXPECT_EQ(listing::StrictReadLine(in), std::string(255, 'y'));
  EXPECT_TRUE(listing::StrictAtEnd(in));
  // A smaller capacity, as the already-listed test uses.
  ASSERT_EQ(listing::OpenForReading(in), 0);
  EXPECT_EQ(listing::StrictReadLine(in, 80), std::string(80, 'x'));
  EXPECT_EQ(listing::StrictReadLine(in, 80), "next");
}

// Line ends and long lines that straddle a refill of the transfer buffer.
TEST_F(TextFiles, LinesAcrossBufferRefills) {
  const size_t size = listing::kTransferBufferSize;
  const struct {
    size_t cr_at;  // offset of the first line's CR
    std::string after;
  } cases[] = {
      {size - 1, "\nnext\r\n"},   // CR last in the buffer, LF first in the next
      {size, "\nnext\r\n"},       // CR first in the next buffer
      {size - 2, "\nnext\r\n"},   // CR LF both inside
      {size - 1, "next\r\n"},     // CR alone at the edge
  };
  for (const auto& c : cases) {
    Put("BIG.TXT", std::string(c.cr_at, 'a') + "\r" + c.after);
    const auto lines = ReadFileLines("BIG.TXT");
    ASSERT_EQ(lines.size(), 2u) << c.cr_at;
    EXPECT_EQ(lines[0], std::string(255, 'a'));
    EXPECT_EQ(lines[1], "next");
  }
}

TEST_F(TextFiles, WrittenLinesEndWithCrLf) {
  TextFile& out = listing::ListingOut();
  listing::BindShared(out, "C:\\NEW.TXT");
  ASSERT_EQ(listing::CreateForWriting(out), 0);
  EXPECT_EQ(listing::WriteLine(out, "first"), 0);
  EXPECT_EQ(listing::WriteLine(out, ""), 0);
  EXPECT_EQ(listing::WriteLines(out, {"entry", std::string(1, '\x02') + "more"}), 0);
  EXPECT_EQ(listing::Close(out), 0);
  EXPECT_EQ(Get("NEW.TXT"), "first\r\n\r\nentry\r\n\x02more\r\n");
  // Creating again empties the file.
  ASSERT_EQ(listing::CreateForWriting(out), 0);
  EXPECT_EQ(listing::Close(out), 0);
  EXPECT_EQ(Get("NEW.TXT"), "");
}

TEST_F(TextFiles, AppendPoint) {
  const std::string block(128, 'b');
  const struct {
    const char* what;
    std::string before;
    std::string after;
  } cases[] = {
      {"after CR LF 1Ah", "L1\r\n\x1A", "L1\r\nNEW\r\n"},
      {"over the 1Ah and what follows it", "L1\r\n\x1Agarbage that would reappear",
       "L1\r\nNEW\r\n"},
      {"first 1Ah of the last block", "L1\r\n\x1A\x1A\x1A", "L1\r\nNEW\r\n"},
      {"no 1Ah", "L1\r\n", "L1\r\nNEW\r\n"},
      {"no line end", "L1", "L1NEW\r\n"},
      {"empty file", "", "NEW\r\n"},
      // Only the last 128-byte block is looked at.
      {"1Ah in an earlier block", "A\x1A" + block, "A\x1A" + block + "NEW\r\n"},
      {"1Ah at a block start", block + "\x1A", block + "NEW\r\n"},
  };
  for (const auto& c : cases) {
    Put("LIST.TXT", c.before);
    TextFile& file = listing::ListingIn();
    listing::BindShared(file, "C:\\LIST.TXT");
    ASSERT_EQ(listing::OpenForAppending(file), 0) << c.what;
    EXPECT_EQ(file.state, listing::FileState::Output);
    EXPECT_EQ(listing::WriteLine(file, "NEW"), 0);
    EXPECT_EQ(listing::Close(file), 0);
    EXPECT_EQ(Get("LIST.TXT"), c.after) << c.what;
  }
}

TEST_F(TextFiles, AppendToAMissingFileCreatesIt) {
  for (bool shared : {true, false}) {
    fs::remove(Host("LIST.TXT"));
    TextFile file;
    if (shared) {
      listing::BindShared(file, "C:\\LIST.TXT");
    } else {
      listing::BindPlain(file, "C:\\LIST.TXT");
    }
    ASSERT_EQ(listing::OpenForAppending(file), 0);
    EXPECT_EQ(listing::WriteLine(file, "one"), 0);
    EXPECT_EQ(listing::Close(file), 0);
    EXPECT_EQ(Get("LIST.TXT"), "one\r\n");
  }
  // Only when creating fails too is there an error.
  TextFile file;
  listing::BindShared(file, "C:\\NODIR\\LIST.TXT");
  EXPECT_EQ(listing::OpenForAppending(file), dos::kPathNotFound);
  EXPECT_EQ(file.state, listing::FileState::Closed);
}

TEST_F(TextFiles, OpenFailuresLeaveTheFileClosed) {
  TextFile& in = listing::ListingIn();
  listing::BindShared(in, "C:\\MISSING.TXT");
  EXPECT_EQ(listing::OpenForReading(in), dos::kFileNotFound);
  EXPECT_EQ(listing::SharedError(), dos::kFileNotFound);
  EXPECT_EQ(in.state, listing::FileState::Closed);
  EXPECT_EQ(in.handle, dos::kNoHandle);
  std::string line;
  EXPECT_NE(listing::ReadLine(in, line), 0);

  listing::BindPlain(in, "C:\\NODIR\\MISSING.TXT");
  EXPECT_EQ(listing::OpenForReading(in), dos::kPathNotFound);
  EXPECT_EQ(listing::CreateForWriting(in), dos::kPathNotFound);

  // A file that was never bound cannot be opened.
  TextFile unbound;
  EXPECT_NE(listing::OpenForReading(unbound), 0);

  try {
    listing::BindShared(in, "C:\\MISSING.TXT");
    listing::StrictOpenForReading(in);
    FAIL() << "a strict open of a missing file must end the run";
  } catch (const platform::HaltRequest& halt) {
    EXPECT_EQ(halt.runtime_error, dos::kFileNotFound);
    EXPECT_EQ(halt.exit_code, dos::kFileNotFound);
  }
}

TEST_F(TextFiles, ReopeningGoesBackToTheStart) {
  Put("LIST.TXT", "one\r\ntwo\r\n");
  TextFile& in = listing::ListingIn();
  listing::BindShared(in, "C:\\LIST.TXT");
  ASSERT_EQ(listing::OpenForReading(in), 0);
  EXPECT_EQ(listing::StrictReadLine(in), "one");
  ASSERT_EQ(listing::OpenForReading(in), 0);
  EXPECT_EQ(listing::StrictReadLine(in), "one");
  EXPECT_EQ(listing::StrictReadLine(in), "two");
  // Reading, then appending to the same file, then reading again: what
  // was appended is there (the open for reading wrote it out).
  ASSERT_EQ(listing::OpenForAppending(in), 0);
  ASSERT_EQ(listing::WriteLine(in, "three"), 0);
  ASSERT_EQ(listing::OpenForReading(in), 0);
  EXPECT_EQ(ReadAll(in), (std::vector<std::string>{"one", "two", "three"}));
}

TEST_F(TextFiles, RecordFileModeAfterSharedOpensAndCloses) {
  Put("LIST.TXT", "one\r\n");
  TextFile& in = listing::ListingIn();
  listing::BindShared(in, "C:\\LIST.TXT");
  EXPECT_EQ(dos::RecordFileMode(), dos::kReadWriteDenyNone) << "binding opens nothing";
  ASSERT_EQ(listing::OpenForReading(in), 0);
  EXPECT_EQ(dos::RecordFileMode(), dos::kReadWriteCompat);
  dos::SetRecordFileMode(dos::kReadWriteDenyNone);
  EXPECT_EQ(listing::Close(in), 0);
  EXPECT_EQ(dos::RecordFileMode(), dos::kReadWriteCompat);

  for (auto open : {listing::CreateForWriting, listing::OpenForAppending}) {
    dos::SetRecordFileMode(dos::kReadWriteDenyNone);
    ASSERT_EQ(open(in), 0);
    EXPECT_EQ(dos::RecordFileMode(), dos::kReadWriteCompat);
  }
  // A failed open leaves it so as well.
  listing::BindShared(in, "C:\\MISSING.TXT");
  dos::SetRecordFileMode(dos::kReadWriteDenyNone);
  EXPECT_NE(listing::OpenForReading(in), 0);
  EXPECT_EQ(dos::RecordFileMode(), dos::kReadWriteCompat);

  // The plain binding never touches it.
  TextFile plain;
  listing::BindPlain(plain, "C:\\LIST.TXT");
  dos::SetRecordFileMode(dos::kReadWriteDenyNone);
  ASSERT_EQ(listing::OpenForReading(plain), 0);
  ASSERT_EQ(listing::CreateForWriting(plain), 0);
  ASSERT_EQ(listing::OpenForAppending(plain), 0);
  EXPECT_EQ(listing::Close(plain), 0);
  EXPECT_EQ(dos::RecordFileMode(), dos::kReadWriteDenyNone);
}

TEST_F(TextFiles, ClosingListingFilesIsAlwaysHarmless) {
  // Never bound, never opened.
  listing::CloseListingIn();
  listing::CloseListingIn();
  listing::CloseListingOut();
  TextFile& in = listing::ListingIn();
  listing::BindShared(in, "C:\\LIST.TXT");
  listing::CloseListingIn();
  ASSERT_EQ(listing::CreateForWriting(in), 0);
  ASSERT_EQ(listing::WriteLine(in, "kept"), 0);
  listing::CloseListingIn();
  listing::CloseListingIn();
  EXPECT_EQ(in.state, listing::FileState::Closed);
  EXPECT_EQ(Get("LIST.TXT"), "kept\r\n") << "closing writes out pending output";
  // A plain Close of a closed file is an error; only the listing closes
  // discard it.
  EXPECT_EQ(listing::Close(in), dos::kFileNotOpen);
}

TEST_F(TextFiles, EraseAndRenameByTheStoredPath) {
  Put("ZUVEDEV.BBS", "old\r\n");
  TextFile& in = listing::ListingIn();
  listing::BindShared(in, "C:\\ZUVEDEV.BBS");
  EXPECT_EQ(listing::Rename(in, "C:\\ZUVEDEV.$$$"), 0);
  EXPECT_EQ(in.path, "C:\\ZUVEDEV.$$$");
  EXPECT_FALSE(Exists("ZUVEDEV.BBS"));
  // The next open opens the file under its new name.
  ASSERT_EQ(listing::OpenForReading(in), 0);
  EXPECT_EQ(listing::StrictReadLine(in), "old");
  // An open file is neither renamed nor erased.
  EXPECT_NE(listing::Rename(in, "C:\\OTHER.TXT"), 0);
  EXPECT_NE(listing::Erase(in), 0);
  EXPECT_TRUE(Exists("ZUVEDEV.$$$"));
  ASSERT_EQ(listing::Close(in), 0);

  // A rename onto an existing name fails and keeps the stored path.
  Put("TAKEN.TXT", "x");
  EXPECT_EQ(listing::Rename(in, "C:\\TAKEN.TXT"), dos::kAccessDenied);
  EXPECT_EQ(in.path, "C:\\ZUVEDEV.$$$");
  EXPECT_EQ(listing::Erase(in), 0);
  EXPECT_FALSE(Exists("ZUVEDEV.$$$"));
  EXPECT_EQ(listing::Erase(in), dos::kFileNotFound);
  try {
    listing::StrictRename(in, "C:\\AGAIN.TXT");
    FAIL() << "a strict rename of a missing file must end the run";
  } catch (const platform::HaltRequest& halt) {
    EXPECT_EQ(halt.runtime_error, dos::kFileNotFound);
  }
}

TEST_F(TextFiles, PathsLongerThan64AreRefused) {
  // Directories deep enough for a DOS path of exactly 64 characters.
  std::string dir = "C:\\";
  std::string host = root_;
  for (int i = 0; i < 5; ++i) {
    dir += "AAAAAAAA\\";
    host += "/AAAAAAAA";
  }
  dir += "BBB\\";
  host += "/BBB";
  fs::create_directories(host);
  const std::string fits = dir + "AAAAAAAA.TXT";
  ASSERT_EQ(fits.size(), 64u);

  TextFile file;
  listing::BindShared(file, fits);
  ASSERT_EQ(listing::CreateForWriting(file), 0);
  ASSERT_EQ(listing::WriteLine(file, "keep"), 0);
  ASSERT_EQ(listing::Close(file), 0);

  // One character more must not reach the file its first 64 name.
  for (const std::string& too_long : {fits + "X", fits + "\\A.TXT"}) {
    listing::BindPlain(file, too_long);
    EXPECT_NE(listing::OpenForReading(file), 0);
    EXPECT_NE(listing::CreateForWriting(file), 0);
    EXPECT_NE(listing::OpenForAppending(file), 0);
    EXPECT_NE(listing::Erase(file), 0);
    EXPECT_NE(listing::Rename(file, "C:\\SHORT.TXT"), 0);
    EXPECT_EQ(file.state, listing::FileState::Closed);
  }
  EXPECT_EQ(Get(HostRelative(fits)), "keep\r\n");
  EXPECT_FALSE(Exists("SHORT.TXT"));

  // Nor may a rename give a file a name too long to open again.
  listing::BindShared(file, fits);
  EXPECT_NE(listing::Rename(file, fits + "X"), 0);
  EXPECT_EQ(file.path, fits);
  ASSERT_EQ(listing::OpenForReading(file), 0);
  EXPECT_EQ(listing::StrictReadLine(file), "keep");
}

TEST_F(TextFiles, FailedWriteIsError101AndLeavesOnlyWholeLines) {
  for (bool shared : {true, false}) {
    TextFile& out = listing::ListingOut();
    if (shared) {
      listing::BindShared(out, "C:\\LIST.TXT");
    } else {
      listing::BindPlain(out, "C:\\LIST.TXT");
    }
    ASSERT_EQ(listing::CreateForWriting(out), 0);
    ASSERT_EQ(listing::WriteLine(out, "first"), 0);
    ASSERT_EQ(listing::WriteLines(out, {"second", "third"}), 0);
    ASSERT_EQ(listing::Flush(out), 0);
    ASSERT_EQ(listing::WriteLine(out, "lost"), 0);  // still in the buffer
    dos::InjectFault(dos::FaultOp::Write, 1, dos::kAccessDenied);
    EXPECT_EQ(listing::Flush(out), dos::kDiskWriteError);
    if (shared) {
      EXPECT_EQ(listing::SharedError(), dos::kAccessDenied);
    }
    // Nothing later goes out, so the file cannot hold a gap.
    EXPECT_EQ(listing::WriteLine(out, "after"), dos::kDiskWriteError);
    EXPECT_EQ(listing::Close(out), dos::kDiskWriteError);
    EXPECT_EQ(Get("LIST.TXT"), "first\r\nsecond\r\nthird\r\n");
    dos::ClearFaults();
  }
}

TEST_F(TextFiles, FailedWriteMetAtCloseOrInStrictForm) {
  TextFile& out = listing::ListingOut();
  listing::BindShared(out, "C:\\LIST.TXT");
  ASSERT_EQ(listing::CreateForWriting(out), 0);
  ASSERT_EQ(listing::WriteLine(out, "pending"), 0);
  dos::InjectFault(dos::FaultOp::Write, 1, dos::kAccessDenied);
  EXPECT_EQ(listing::Close(out), dos::kDiskWriteError);
  EXPECT_EQ(out.state, listing::FileState::Closed);
  EXPECT_EQ(Get("LIST.TXT"), "");

  // A strict write that meets a failure ends the run with 101.
  ASSERT_EQ(listing::CreateForWriting(out), 0);
  const std::string line(200, 'x');
  dos::InjectFault(dos::FaultOp::Write, 1, dos::kAccessDenied);
  try {
    for (size_t i = 0; i < listing::kTransferBufferSize; ++i) listing::StrictWriteLine(out, line);
    FAIL() << "the buffer filled without a write";
  } catch (const platform::HaltRequest& halt) {
    EXPECT_EQ(halt.runtime_error, dos::kDiskWriteError);
  }
  listing::CloseListingOut();
  EXPECT_EQ(Get("LIST.TXT"), "");
}

// A full disk takes part of a piece and reports no error; the layer sees
// the short count, gives 101 and takes the part back. A file size limit
// stands in for the full disk.
TEST_F(TextFiles, ShortWriteIsError101AndTakenBack) {
  TextFile& out = listing::ListingOut();
  listing::BindShared(out, "C:\\LIST.TXT");
  ASSERT_EQ(listing::CreateForWriting(out), 0);
  ASSERT_EQ(listing::WriteLine(out, "first"), 0);
  ASSERT_EQ(listing::Flush(out), 0);

  rlimit old_limit{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old_limit), 0);
  const auto old_handler = signal(SIGXFSZ, SIG_IGN);
  rlimit limit = old_limit;
  limit.rlim_cur = 20;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
  ASSERT_EQ(listing::WriteLines(out, {std::string(30, 'x'), "more"}), 0);
  const uint16_t flushed = listing::Flush(out);
  setrlimit(RLIMIT_FSIZE, &old_limit);
  signal(SIGXFSZ, old_handler);

  EXPECT_EQ(flushed, dos::kDiskWriteError);
  EXPECT_EQ(listing::Close(out), dos::kDiskWriteError);
  EXPECT_EQ(Get("LIST.TXT"), "first\r\n");
}

// An entry's lines go out in one DOS write: either all of them reach the
// file or none do, whatever the buffer held before.
TEST_F(TextFiles, WriteLinesGoesOutInOnePiece) {
  const std::string filler(98, 'f');  // 100 bytes with CR LF
  const size_t fillers = listing::kTransferBufferSize / 100;  // leaves < 100 bytes free
  std::string before;
  for (size_t i = 0; i < fillers; ++i) before += filler + "\r\n";
  const std::vector<std::string> entry = {std::string(40, 'e'), "\x02" + std::string(40, 'c'),
                                          "\x02" + std::string(40, 'd')};
  std::vector<std::string> huge_lines;  // larger than the whole buffer
  for (int i = 0; i < 300; ++i) huge_lines.push_back(std::string(255, static_cast<char>('A' + i % 26)));
  std::string huge_bytes;
  for (const auto& l : huge_lines) huge_bytes += l + "\r\n";
  ASSERT_GT(huge_bytes.size(), listing::kTransferBufferSize);

  const std::vector<std::string>& huge = huge_lines;
  for (const std::vector<std::string>* lines : {&entry, &huge}) {
    std::string entry_bytes;
    for (const auto& l : *lines) entry_bytes += l + "\r\n";
    for (bool fail : {false, true}) {
      TextFile& out = listing::ListingOut();
      listing::BindShared(out, "C:\\LIST.TXT");
      ASSERT_EQ(listing::CreateForWriting(out), 0);
      for (size_t i = 0; i < fillers; ++i) ASSERT_EQ(listing::WriteLine(out, filler), 0);
      // The pending lines go out first (write 1); the entry is write 2.
      if (fail) dos::InjectFault(dos::FaultOp::Write, 2, dos::kAccessDenied);
      EXPECT_EQ(listing::WriteLines(out, *lines), 0);
      EXPECT_EQ(listing::Close(out), fail ? dos::kDiskWriteError : 0);
      EXPECT_EQ(Get("LIST.TXT"), fail ? before : before + entry_bytes)
          << "entry of " << lines->size() << " lines, fail " << fail;
      dos::ClearFaults();
    }
  }
}

TEST_F(TextFiles, BindingAnOpenFileWritesItOut) {
  TextFile& out = listing::ListingOut();
  listing::BindShared(out, "C:\\ONE.TXT");
  ASSERT_EQ(listing::CreateForWriting(out), 0);
  ASSERT_EQ(listing::WriteLine(out, "one"), 0);
  listing::BindShared(out, "C:\\TWO.TXT");
  EXPECT_EQ(out.state, listing::FileState::Closed);
  EXPECT_EQ(Get("ONE.TXT"), "one\r\n");
}

TEST_F(TextFiles, ReadersSeeCommittedLines) {
  TextFile& out = listing::ListingOut();
  listing::BindShared(out, "C:\\LIST.TXT");
  ASSERT_EQ(listing::CreateForWriting(out), 0);
  ASSERT_EQ(listing::WriteLine(out, "one"), 0);
  EXPECT_EQ(listing::Commit(out), 0);
  // A board node reading the listing meanwhile, through its own opening.
  TextFile& in = listing::ListingIn();
  listing::BindShared(in, "C:\\LIST.TXT");
  ASSERT_EQ(listing::OpenForReading(in), 0);
  EXPECT_EQ(ReadAll(in), std::vector<std::string>{"one"});
  EXPECT_EQ(listing::Close(out), 0);
}

// Appending never empties a listing that is only busy: a board node that
// shuts writers out makes the append wait about 2 s and then fail with
// 20h, the listing as it was.
TEST_F(TextFiles, AnAppendShutOutByAReaderWaitsThenFailsLeavingTheFileAlone) {
  using testing_support::ForeignLock;
  const std::string listed = "L1\r\nL2\r\n";
  // The shared binding appends read/write deny-none, which a reader in
  // compatibility mode shuts out; the plain one appends in compatibility
  // mode, which a reader with deny-write shuts out.
  for (bool shared : {true, false}) {
    SCOPED_TRACE(shared ? "shared" : "plain");
    Put("LIST.TXT", listed);
    TextFile file;
    if (shared) {
      listing::BindShared(file, "C:\\LIST.TXT");
    } else {
      listing::BindPlain(file, "C:\\LIST.TXT");
    }
    {
      testing_support::LockHolder node(Host("LIST.TXT"), ForeignLock::ModeByte, shared ? 12 : 2);
      ASSERT_TRUE(node.Held()) << node.error();
      const auto start = std::chrono::steady_clock::now();
      EXPECT_EQ(listing::OpenForAppending(file), dos::kSharingViolation);
      const double waited = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      EXPECT_GE(waited, 1.9);
      EXPECT_LT(waited, 4.0);
      EXPECT_EQ(file.state, listing::FileState::Closed);
      if (shared) {
        EXPECT_EQ(listing::SharedError(), dos::kSharingViolation);
      }
      EXPECT_EQ(Get("LIST.TXT"), listed);
    }
    // A node that lets go within the wait lets the append through.
    auto node = std::make_unique<testing_support::LockHolder>(Host("LIST.TXT"), ForeignLock::ModeByte,
                                                               shared ? 12 : 2);
    ASSERT_TRUE(node->Held());
    std::thread later([&node] {
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      node.reset();
    });
    EXPECT_EQ(listing::OpenForAppending(file), 0);
    later.join();
    EXPECT_EQ(listing::WriteLine(file, "NEW"), 0);
    EXPECT_EQ(listing::Close(file), 0);
    EXPECT_EQ(Get("LIST.TXT"), listed + "NEW\r\n");
  }
}

// Processes that all find the file missing create it once between them:
// every one's line is there.
TEST_F(TextFiles, AppendsRacingOnAMissingFileAllLand) {
  constexpr int kCopies = 6;
  for (int round = 0; round < 5; ++round) {
    fs::remove(Host("LIST.TXT"));
    std::vector<pid_t> children;
    for (int copy = 0; copy < kCopies; ++copy) {
      const pid_t child = fork();
      ASSERT_GE(child, 0);
      if (child == 0) {
        TextFile file;
        listing::BindShared(file, "C:\\LIST.TXT");
        const bool ok = listing::OpenForAppending(file) == 0 &&
                        listing::WriteLine(file, "copy " + std::to_string(copy)) == 0 &&
                        listing::Close(file) == 0;
        _exit(ok ? 0 : 1);
      }
      children.push_back(child);
    }
    for (pid_t child : children) {
      int status = -1;
      waitpid(child, &status, 0);
      EXPECT_EQ(status, 0);
    }
    std::vector<std::string> lines = ReadFileLines("LIST.TXT");
    std::sort(lines.begin(), lines.end());
    std::vector<std::string> expected;
    for (int copy = 0; copy < kCopies; ++copy) expected.push_back("copy " + std::to_string(copy));
    EXPECT_EQ(lines, expected) << "round " << round;
  }
}

// An open for appending holds the file until it is closed: another
// process's hold waits for the close.
TEST_F(TextFiles, AnAppendHoldsTheFileUntilItIsClosed) {
  Put("LIST.TXT", "L1\r\n");
  TextFile file;
  listing::BindShared(file, "C:\\LIST.TXT");
  ASSERT_EQ(listing::OpenForAppending(file), 0);
  auto other_holds = [] {
    const pid_t child = fork();
    if (child == 0) {
      dos::FileHold hold;
      _exit(dos::HoldFile("C:\\LIST.TXT", 0, hold) == dos::kOk ? 0 : 1);
    }
    int status = -1;
    waitpid(child, &status, 0);
    return status == 0;
  };
  EXPECT_FALSE(other_holds());
  ASSERT_EQ(listing::Close(file), 0);
  EXPECT_TRUE(other_holds());
}

// Byte offsets: a line read again from the offset it began at.
TEST_F(TextFiles, ReadOffsetsGiveTheSameLinesAgain) {
  Put("LIST.TXT", std::string("one\r\ntwo\rthree\r\n") + std::string(70000, 'x') + "\r\nlast\r\n");
  TextFile file;
  listing::BindShared(file, "C:\\LIST.TXT");
  ASSERT_EQ(listing::OpenForReading(file), 0);
  std::vector<uint32_t> offsets;
  std::vector<std::string> lines;
  bool at_end = false;
  while (listing::AtEnd(file, at_end) == 0 && !at_end) {
    uint32_t offset = 0;
    ASSERT_EQ(listing::ReadOffset(file, offset), 0);
    std::string line;
    ASSERT_EQ(listing::ReadLine(file, line), 0);
    offsets.push_back(offset);
    lines.push_back(line);
  }
  EXPECT_EQ(offsets, (std::vector<uint32_t>{0, 5, 9, 16, 70018}));
  for (size_t k = lines.size(); k-- > 0;) {
    ASSERT_EQ(listing::SeekToOffset(file, offsets[k]), 0);
    std::string line;
    ASSERT_EQ(listing::ReadLine(file, line), 0);
    EXPECT_EQ(line, lines[k]);
  }
  dos::FileIdentity identity;
  EXPECT_EQ(listing::IdentifyOpenFile(file, identity), 0);
  EXPECT_EQ(identity.size, 70024);
  listing::Close(file);
  EXPECT_EQ(listing::IdentifyOpenFile(file, identity), dos::kFileNotOpen);
}

}  // namespace
