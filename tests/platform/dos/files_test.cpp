// Handles: open, create, read, write, seek, close, commit on real files.
#include <sys/resource.h>
#include <sys/wait.h>

#include <csignal>
#include <vector>

#include "dos_fixture.h"

namespace dos_test {
namespace {

// Exercises the handle calls on real files, mostly checking the result on the host with Slurp.
// Open and Create return the handle and leave the DOS code in last_error, so a test can check
// both. Write and Read expect success; tests that want a failure or a particular count call the
// layer directly. Handles are numbers in one table for the whole process, which is why tests close
// them and why a reset has to empty the table.
class DosFiles : public DosTree {
 protected:
  uint16_t Open(std::string_view path, uint8_t mode) {
    uint16_t handle = dos::kNoHandle;
    last_error = dos::OpenFile(path, mode, handle);
    return handle;
  }
  uint16_t Create(std::string_view path) {
    uint16_t handle = dos::kNoHandle;
    last_error = dos::CreateFile(path, 0, handle);
    return handle;
  }
  // ASSERT_EQ needs a function returning void. A failure ends only this helper, and the calling
  // test runs on.
  static void Write(uint16_t handle, std::string_view bytes) {
    uint32_t written = 0;
    ASSERT_EQ(dos::WriteFile(handle, bytes.data(), static_cast<uint32_t>(bytes.size()), written), dos::kOk);
    ASSERT_EQ(written, bytes.size());
  }
  // The result is cut to the bytes really read, so a read at the end of the file shows as a
  // shorter or empty string.
  static std::string Read(uint16_t handle, uint32_t count) {
    std::string out(count, '\0');
    uint32_t got = 0;
    EXPECT_EQ(dos::ReadFile(handle, out.data(), count, got), dos::kOk);
    out.resize(got);
    return out;
  }
  // Holds the code of the latest Open or Create only, so check it before the next call.
  uint16_t last_error = 0;
};

TEST_F(DosFiles, OpensAnExistingNameWhateverItsCase) {
  Put(C("files/ReadMe.Txt"), "hello");
  // The last path has no drive or leading backslash; it works because the current directory is
  // C:'s root.
  for (const char* path : {"C:\\FILES\\README.TXT", "c:\\files\\readme.txt", "FILES\\ReadMe.Txt"}) {
    const uint16_t handle = Open(path, dos::kReadDenyNone);
    ASSERT_EQ(last_error, dos::kOk) << path;
    EXPECT_EQ(Read(handle, 100), "hello");
    EXPECT_EQ(dos::CloseFile(handle), dos::kOk);
  }
}

TEST_F(DosFiles, OpenFailuresCarryDosCodes) {
  Put(C("files/a.txt"), "a");
  Put(C("files/ro.txt"), "r", 0444);
  MkDir(C("files/sub"));
  // Each row fails for one reason. A.TXT exists and is writable, so its two rows can only be
  // refused for their mode.
  struct Case {
    const char* path;
    uint8_t mode;
    uint16_t error;
  } const cases[] = {
      {"C:\\FILES\\MISSING.TXT", dos::kReadCompat, dos::kFileNotFound},
      {"C:\\NODIR\\A.TXT", dos::kReadCompat, dos::kPathNotFound},
      {"C:\\FILES\\BAD NAME.TXT", dos::kReadCompat, dos::kPathNotFound},
      {"C:\\FILES\\SUB", dos::kReadCompat, dos::kAccessDenied},
      {"C:\\FILES\\RO.TXT", dos::kReadWriteCompat, dos::kAccessDenied},
      {"C:\\FILES\\RO.TXT", dos::kReadWriteDenyNone, dos::kAccessDenied},
      {"C:\\FILES\\RO.TXT", 0x01, dos::kAccessDenied},
      {"C:\\FILES\\A.TXT", 0x03, dos::kInvalidAccess},
      {"C:\\FILES\\A.TXT", 0x72, dos::kInvalidAccess},
  };
  for (const Case& c : cases) {
    const uint16_t handle = Open(c.path, c.mode);
    EXPECT_EQ(last_error, c.error) << c.path << " mode " << int(c.mode);
    // A failed open must not hand out a number that a caller might then use.
    EXPECT_EQ(handle, dos::kNoHandle);
  }
  // Read-only is the missing write bit, even for root, who could write it.
  const uint16_t handle = Open("C:\\FILES\\RO.TXT", dos::kReadCompat);
  EXPECT_EQ(last_error, dos::kOk);
  dos::CloseFile(handle);
}

TEST_F(DosFiles, CreateMakesANewFileUnderTheNameAsWritten) {
  MkDir(C("files"));
  const uint16_t handle = Create("C:\\FILES\\New.Txt");
  ASSERT_EQ(last_error, dos::kOk);
  Write(handle, "abc");
  EXPECT_EQ(dos::CloseFile(handle), dos::kOk);
  EXPECT_EQ(Slurp(C("files/New.Txt")), "abc");
  // The new file is the directory's only entry, so the first one shows the spelling that reached
  // the host.
  EXPECT_EQ(fs::directory_iterator(C("files"))->path().filename(), "New.Txt");
}

TEST_F(DosFiles, CreateEmptiesAnExistingFileAndKeepsItsHostName) {
  Put(C("files/zuvedev.bbs"), "old content");
  const uint16_t handle = Create("C:\\FILES\\ZUVEDEV.BBS");
  ASSERT_EQ(last_error, dos::kOk);
  Write(handle, "new");
  dos::CloseFile(handle);
  // The old content was longer; had it not been emptied, this would read "new content".
  EXPECT_EQ(Slurp(C("files/zuvedev.bbs")), "new");
  EXPECT_FALSE(Exists(C("files/ZUVEDEV.BBS")));
}

TEST_F(DosFiles, CreateRefusesReadOnlyFilesDirectoriesAndMissingDirectories) {
  Put(C("files/ro.txt"), "keep", 0444);
  MkDir(C("files/sub"));
  const std::pair<const char*, uint16_t> cases[] = {
      {"C:\\FILES\\RO.TXT", dos::kAccessDenied},
      {"C:\\FILES\\SUB", dos::kAccessDenied},
      {"C:\\", dos::kAccessDenied},
      {"C:\\NODIR\\A.TXT", dos::kPathNotFound},
      {"C:\\FILES\\NOT VALID", dos::kPathNotFound},
  };
  for (const auto& [path, error] : cases) {
    // Create has to run first, as it sets the last_error checked next.
    EXPECT_EQ(Create(path), dos::kNoHandle) << path;
    EXPECT_EQ(last_error, error) << path;
  }
  // The refusal must come before the file is emptied, not after.
  EXPECT_EQ(Slurp(C("files/ro.txt")), "keep");
}

TEST_F(DosFiles, HandlesStartAtFiveAndRunOutAfterFifteen) {
  Put(C("a.txt"), "a");
  std::vector<uint16_t> handles;
  for (int i = 0; i < 15; ++i) {
    handles.push_back(Open("A.TXT", dos::kReadDenyNone));
    ASSERT_EQ(last_error, dos::kOk) << i;
    // Numbers are given out in order, so the fifteen handles are 5 to 19.
    EXPECT_EQ(handles.back(), 5 + i);
  }
  EXPECT_EQ(Open("A.TXT", dos::kReadDenyNone), dos::kNoHandle);
  EXPECT_EQ(last_error, dos::kTooManyOpenFiles);
  EXPECT_EQ(Create("B.TXT"), dos::kNoHandle);
  EXPECT_EQ(last_error, dos::kTooManyOpenFiles);
  // A create that finds no free handle must not leave an empty file behind.
  EXPECT_FALSE(Exists(C("B.TXT")));
  EXPECT_EQ(dos::CloseFile(handles[3]), dos::kOk);
  // The fourth handle, 8, is the only free number, so it must come back. The list is then valid
  // again for the closing loop.
  EXPECT_EQ(Open("A.TXT", dos::kReadDenyNone), handles[3]);
  for (uint16_t handle : handles) EXPECT_EQ(dos::CloseFile(handle), dos::kOk);
}

TEST_F(DosFiles, UnknownHandlesGiveSix) {
  char byte = 0;
  uint32_t count = 0;
  // 0 and 4 lie below the first file handle, 5 and 19 are in range but not open, and 20 is just
  // past the last.
  for (uint16_t handle : {uint16_t{0}, uint16_t{4}, uint16_t{5}, uint16_t{19}, uint16_t{20}, dos::kNoHandle}) {
    EXPECT_EQ(dos::ReadFile(handle, &byte, 1, count), dos::kInvalidHandle);
    EXPECT_EQ(dos::WriteFile(handle, &byte, 1, count), dos::kInvalidHandle);
    EXPECT_EQ(dos::SeekFile(handle, 0, dos::kSeekFromStart, count), dos::kInvalidHandle);
    EXPECT_EQ(dos::CommitFile(handle), dos::kInvalidHandle);
    EXPECT_EQ(dos::CloseFile(handle), dos::kInvalidHandle);
  }
  Put(C("a.txt"), "a");
  const uint16_t handle = Open("A.TXT", dos::kReadCompat);
  dos::CloseFile(handle);
  EXPECT_EQ(dos::CloseFile(handle), dos::kInvalidHandle);
}

TEST_F(DosFiles, SeekReadAndWriteMoveOneFilePointer) {
  Put(C("data.bin"), "0123456789");
  const uint16_t handle = Open("DATA.BIN", dos::kReadWriteDenyNone);
  ASSERT_EQ(last_error, dos::kOk);
  uint32_t position = 0;
  EXPECT_EQ(dos::SeekFile(handle, 0, dos::kSeekFromEnd, position), dos::kOk);
  EXPECT_EQ(position, 10u);
  // Offsets are signed: 10 - 3 = 7. Reading two bytes moves to 9, going back 6 gives 3, and
  // writing "ab" ends at 5.
  EXPECT_EQ(dos::SeekFile(handle, -3, dos::kSeekFromEnd, position), dos::kOk);
  EXPECT_EQ(position, 7u);
  EXPECT_EQ(Read(handle, 2), "78");
  EXPECT_EQ(dos::SeekFile(handle, -6, dos::kSeekFromCurrent, position), dos::kOk);
  EXPECT_EQ(position, 3u);
  Write(handle, "ab");
  EXPECT_EQ(dos::SeekFile(handle, 0, dos::kSeekFromCurrent, position), dos::kOk);
  EXPECT_EQ(position, 5u);
  // Asking for 100 bytes with five left gives those five and no error.
  EXPECT_EQ(Read(handle, 100), "56789");
  EXPECT_EQ(Read(handle, 100), "");  // at the end: 0 bytes, no error
  EXPECT_EQ(dos::SeekFile(handle, -1, dos::kSeekFromStart, position), dos::kInvalidFunction);
  // 3 is not one of the known starting points.
  EXPECT_EQ(dos::SeekFile(handle, 0, 3, position), dos::kInvalidFunction);
  dos::CloseFile(handle);
  EXPECT_EQ(Slurp(C("data.bin")), "012ab56789");
}

TEST_F(DosFiles, AWriteOfNothingEndsTheFileThere) {
  Put(C("data.bin"), "0123456789\x1a");
  const uint16_t handle = Open("DATA.BIN", dos::kReadWriteCompat);
  uint32_t position = 0;
  dos::SeekFile(handle, 4, dos::kSeekFromStart, position);
  uint32_t written = 99;
  // DOS has no separate call for cutting a file: a write of 0 bytes ends it at the file pointer,
  // here 4, and drops the seven bytes after it.
  EXPECT_EQ(dos::WriteFile(handle, "", 0, written), dos::kOk);
  EXPECT_EQ(written, 0u);
  dos::CloseFile(handle);
  EXPECT_EQ(Slurp(C("data.bin")), "0123");
}

TEST_F(DosFiles, TheAccessModeLimitsReadsAndWrites) {
  Put(C("data.bin"), "0123");
  char buffer[4];
  uint32_t count = 0;
  uint16_t handle = Open("DATA.BIN", dos::kReadDenyNone);
  EXPECT_EQ(dos::WriteFile(handle, "x", 1, count), dos::kAccessDenied);
  // A write of nothing would cut the file, so a read-only handle must refuse it too.
  EXPECT_EQ(dos::WriteFile(handle, "", 0, count), dos::kAccessDenied);
  dos::CloseFile(handle);
  handle = Open("DATA.BIN", 0x41);  // write only, deny none
  ASSERT_EQ(last_error, dos::kOk);
  EXPECT_EQ(dos::ReadFile(handle, buffer, 4, count), dos::kAccessDenied);
  dos::CloseFile(handle);
  EXPECT_EQ(Slurp(C("data.bin")), "0123");
}

TEST_F(DosFiles, CommitReachesTheDiskWithoutClosing) {
  const uint16_t handle = Create("LOG.TXT");
  Write(handle, "line");
  EXPECT_EQ(dos::CommitFile(handle), dos::kOk);
  // Read through a separate host stream while the handle is still open, so the bytes cannot be
  // waiting in a buffer of the layer.
  EXPECT_EQ(Slurp(C("LOG.TXT")), "line");
  dos::CloseFile(handle);
}

TEST_F(DosFiles, ResetClosesEveryHandle) {
  Put(C("a.txt"), "a");
  const uint16_t handle = Open("A.TXT", dos::kReadCompat);
  ASSERT_EQ(dos::ResetDos(), "");
  EXPECT_EQ(dos::CloseFile(handle), dos::kInvalidHandle);
}

// A full disk as DOS reports it: the bytes that fitted, and no error. The
// file size limit stands in for the full disk, in a child process so that
// the limit stays there.
TEST_F(DosFiles, AFullDiskGivesAShortWriteAndNoError) {
  // Opened before the fork, so the child inherits the handle and the parent can still close it and
  // measure the file.
  const uint16_t handle = Create("BIG.DAT");
  ASSERT_EQ(last_error, dos::kOk);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Passing the size limit raises SIGXFSZ, which would end the child; when it is ignored, the
    // write fails with an error instead.
    signal(SIGXFSZ, SIG_IGN);
    struct rlimit limit{1000, 1000};
    setrlimit(RLIMIT_FSIZE, &limit);
    const std::string bytes(1500, 'x');
    uint32_t written = 0;
    // 1500 bytes meet a limit of 1000, so the first 1000 are written and the call still succeeds.
    const uint16_t first = dos::WriteFile(handle, bytes.data(), 1500, written);
    uint32_t more = 7;
    // The file is at its limit now, so nothing fits: kOk with a count of 0, which has to replace
    // the 7.
    const uint16_t second = dos::WriteFile(handle, bytes.data(), 10, more);
    // _exit skips the test program's own clean-up in the child. The outcome travels as the exit
    // status, since a failed EXPECT here would not reach the parent.
    _exit(first == dos::kOk && written == 1000 && second == dos::kOk && more == 0 ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  // Checking WIFEXITED first tells a child killed by a signal from one that ended normally.
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  dos::CloseFile(handle);
  EXPECT_EQ(fs::file_size(C("BIG.DAT")), 1000u);
}

TEST_F(DosFiles, RecordModeAndVersionComeBackOnReset) {
  dos::SetRecordFileMode(dos::kReadWriteDenyNone);
  // 2 lies below the default, which is at least 3, so the check after the reset can tell the two
  // apart.
  dos::SetMajorVersion(2);
  EXPECT_EQ(dos::RecordFileMode(), dos::kReadWriteDenyNone);
  EXPECT_EQ(dos::MajorVersion(), 2);
  dos::ResetDos();
  EXPECT_EQ(dos::RecordFileMode(), dos::kReadWriteCompat);
  EXPECT_GE(dos::MajorVersion(), 3);
}

}  // namespace
}  // namespace dos_test
