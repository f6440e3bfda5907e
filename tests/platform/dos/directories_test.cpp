// Current drive and directories, making directories, free space.
#include <sys/statvfs.h>

#include "dos_fixture.h"

namespace dos_test {
namespace {

// Moves around the mapped drives and checks the layer's idea of the current directory against the
// host's. Each drive keeps its own current directory, and the process's working directory follows
// the one of the current drive. Two numberings meet here: CurrentDrive and SelectDrive count from
// 0 (C: is 2), while GetCurrentDir and DiskFree take 0 for the current drive and count letters
// from 1 (C: is 3).
class DosDirs : public DosTree {
 protected:
  // The result has neither drive nor leading backslash, so a root reads as an empty string.
  static std::string Current(uint8_t drive = 0) {
    std::string dir;
    EXPECT_EQ(dos::GetCurrentDir(drive, dir), dos::kOk);
    return dir;
  }
  static std::string HostCwd() {
    char cwd[PATH_MAX];
    return getcwd(cwd, sizeof cwd) ? cwd : "";
  }
};

TEST_F(DosDirs, ChangeDirFollowsDosRulesForRelativeAndAbsolutePaths) {
  MkDir(C("files/new/deep"));
  MkDir(C("Other"));
  // The steps depend on their order, as each starts where the one before ended: from
  // FILES\NEW\DEEP, "..\.." goes up two levels to FILES. "C:.." is relative to C:'s current
  // directory, not to its root.
  const std::pair<const char*, const char*> steps[] = {
      {"FILES", "FILES"},           {"new", "FILES\\NEW"},   {"DEEP\\", "FILES\\NEW\\DEEP"},
      {"..\\..", "FILES"},          {"\\OTHER", "OTHER"},    {"C:\\FILES\\NEW", "FILES\\NEW"},
      {"C:..", "FILES"},            {".", "FILES"},          {"\\", ""},
  };
  for (const auto& [path, expected] : steps) {
    EXPECT_EQ(dos::ChangeDir(path), dos::kOk) << path;
    EXPECT_EQ(Current(), expected) << path;
    EXPECT_EQ(Current(3), expected) << path;
  }
}

TEST_F(DosDirs, ChangeDirFailuresKeepTheCurrentDirectory) {
  MkDir(C("files"));
  Put(C("files/a.txt"), "a");
  ASSERT_EQ(dos::ChangeDir("FILES"), dos::kOk);
  // From FILES, "..\.." would climb above the root; that is an error and does not stop at the
  // root. A.TXT exists but is a file.
  for (const char* path : {"NOPE", "A.TXT", "..\\..", "E:\\", "", "BAD NAME", "\\FILES\\\\X"}) {
    EXPECT_EQ(dos::ChangeDir(path), dos::kPathNotFound) << path;
    EXPECT_EQ(Current(), "FILES") << path;
  }
}

TEST_F(DosDirs, ADriveLetterAlsoSelectsThatDrive) {
  MkDir(D("cd"));
  MkDir(C("files"));
  ASSERT_EQ(dos::ChangeDir("D:\\CD"), dos::kOk);
  EXPECT_EQ(dos::CurrentDrive(), 3);
  EXPECT_EQ(Current(), "CD");
  // C: was not current during the change, so it is still at its root.
  EXPECT_EQ(Current(3), "");
  EXPECT_EQ(HostCwd(), D("cd"));
  // Without a letter, the current drive's directory changes.
  ASSERT_EQ(dos::ChangeDir("\\"), dos::kOk);
  EXPECT_EQ(HostCwd(), D(""));
  // Selecting a drive brings back its own current directory.
  ASSERT_EQ(dos::ChangeDir("C:\\FILES"), dos::kOk);
  // D: was sent to its root above, so an empty string is its own directory and not C:'s FILES.
  dos::SelectDrive(3);
  EXPECT_EQ(Current(), "");
  dos::SelectDrive(2);
  EXPECT_EQ(Current(), "FILES");
  EXPECT_EQ(HostCwd(), C("files"));
}

TEST_F(DosDirs, SelectingAnUnmappedDriveDoesNothing) {
  dos::SelectDrive(4);
  // SelectDrive's outcome is read from the current drive, which must still be C:.
  EXPECT_EQ(dos::CurrentDrive(), 2);
  dos::SelectDrive(200);
  EXPECT_EQ(dos::CurrentDrive(), 2);
  std::string dir = "x";
  EXPECT_EQ(dos::GetCurrentDir(5, dir), dos::kInvalidDrive);
  EXPECT_EQ(dos::GetCurrentDir(27, dir), dos::kInvalidDrive);
}

TEST_F(DosDirs, MakeDirCreatesTheNameAsWritten) {
  EXPECT_EQ(dos::MakeDir("C:\\Files"), dos::kOk);
  EXPECT_TRUE(fs::is_directory(C("Files")));
  // FILES finds the existing Files, so NEW is made inside it and no second directory appears.
  EXPECT_EQ(dos::MakeDir("C:\\FILES\\NEW"), dos::kOk);
  EXPECT_TRUE(fs::is_directory(C("Files/NEW")));
  const std::pair<const char*, uint16_t> cases[] = {
      {"C:\\FILES", dos::kAccessDenied},          // there already
      {"C:\\files\\new", dos::kAccessDenied},     // in another case
      {"C:\\", dos::kAccessDenied},
      {"C:\\NODIR\\NEW", dos::kPathNotFound},
      {"C:\\FILES\\LONGER NAME", dos::kPathNotFound},
      {"E:\\NEW", dos::kPathNotFound},
  };
  for (const auto& [path, error] : cases) EXPECT_EQ(dos::MakeDir(path), error) << path;
}

TEST_F(DosDirs, DiskFreeIsClampedAndMinusOneForAnUnmappedDrive) {
  struct statvfs info{};
  ASSERT_EQ(statvfs(C("").c_str(), &info), 0);
  // Widened before multiplying, so that a large disk does not overflow where the host's types are
  // 32 bits wide.
  const unsigned long long free_bytes = static_cast<unsigned long long>(info.f_bavail) * info.f_frsize;
  // The DOS call answers in a signed 32-bit number, so 3 GB free reads as 2147483647.
  const int32_t expected = free_bytes > INT32_MAX ? INT32_MAX : static_cast<int32_t>(free_bytes);
  // Free space moves while other work runs; a few megabytes either way are
  // the same answer.
  EXPECT_NEAR(dos::DiskFree(0), expected, 64 << 20);
  EXPECT_NEAR(dos::DiskFree(3), expected, 64 << 20);
  EXPECT_GT(dos::DiskFree(3), 0);
  // 1 is A: and 5 is E:, both unmapped; 27 and 255 lie beyond Z:.
  EXPECT_EQ(dos::DiskFree(1), -1);
  EXPECT_EQ(dos::DiskFree(5), -1);
  EXPECT_EQ(dos::DiskFree(27), -1);
  EXPECT_EQ(dos::DiskFree(255), -1);
}

}  // namespace
}  // namespace dos_test
