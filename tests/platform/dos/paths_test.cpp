// DOS paths to host paths, and which names are DOS names.
#include "dos_fixture.h"

namespace dos_test {
namespace {

// The rows sit on both sides of the limits: ABCDEFGH.ABC has eight and three characters and
// passes, ABCDEFGHI has nine and A.ABCD four after the dot. "A." is refused here, although
// HostPath accepts a trailing dot and drops it.
TEST(DosNames, EightDotThreeWithTheCharactersDosAllows) {
  const std::pair<const char*, bool> cases[] = {
      {"ZUVEDEV.BBS", true}, {"zuvedev.bbs", true}, {"A", true}, {"ABCDEFGH.ABC", true},
      {"!@#$%^&.#@!", true}, {"ZUVEDEV.$$$", true}, {"A-B_C~1.{}", true}, {"FILE'S.(1)", true},
      {"ABCDEFGHI", false}, {"A.ABCD", false}, {"A.", false}, {".A", false}, {"", false},
      {".", false}, {"..", false}, {".profile", false}, {"A.B.C", false}, {"A B.TXT", false},
      {"A+B", false}, {"A,B", false}, {"A;B", false}, {"A=B", false}, {"A[1]", false},
      {"A|B", false}, {"A\"B", false}, {"A*", false}, {"A?", false}, {"A:B", false},
      {"A\\B", false}, {"A/B", false}, {"A\tB", false}, {"caf\xc3\xa9", false},
  };
  for (const auto& [name, valid] : cases) EXPECT_EQ(dos::IsDosName(name), valid) << name;
}

class DosPaths : public DosTree {
 protected:
  // The host names mix upper and lower case, so turning a whole DOS path into one case would not
  // find them all. The lookup has to compare names.
  void SetUp() override {
    DosTree::SetUp();
    Put(C("files/ReadMe.Txt"), "r");
    Put(C("files/a.zip"), "a");
    MkDir(C("FILES2/Sub"));
    Put(D("cd/X.DAT"), "x");
  }
};

TEST_F(DosPaths, ExistingComponentsMatchWithoutRegardToCase) {
  // Rows without a drive or a leading backslash work because the tests start on C: in its root.
  // NOSUCH\.. cancels out on the DOS path, so NOSUCH need not exist. A trailing backslash is
  // dropped from the result.
  const std::pair<const char*, std::string> cases[] = {
      {"C:\\FILES\\A.ZIP", C("files/a.zip")},
      {"c:\\files\\a.zip", C("files/a.zip")},
      {"C:\\FILES\\README.TXT", C("files/ReadMe.Txt")},
      {"C:\\Files\\readme.txt", C("files/ReadMe.Txt")},
      {"C:/files/A.ZIP", C("files/a.zip")},
      {"\\FILES\\A.ZIP", C("files/a.zip")},
      {"FILES\\A.ZIP", C("files/a.zip")},
      {"C:FILES\\A.ZIP", C("files/a.zip")},
      {"C:\\FILES\\..\\FILES\\.\\A.ZIP", C("files/a.zip")},
      {"C:\\FILES\\NOSUCH\\..\\A.ZIP", C("files/a.zip")},
      {"C:\\FILES2\\SUB", C("FILES2/Sub")},
      {"C:\\FILES2\\SUB\\", C("FILES2/Sub")},
      {"D:\\CD\\X.DAT", D("cd/X.DAT")},
      {"C:\\", C("")},
      {"D:", D("")},
  };
  for (const auto& [dos_path, host] : cases) EXPECT_EQ(dos::HostPath(dos_path), host) << dos_path;
}

// Only the new name keeps the caller's spelling. Directories before it take the host's:
// C:\files\NEW.TXT and C:\FILES\New.Txt both end up under "files".
TEST_F(DosPaths, ANewLastComponentIsTakenAsWritten) {
  EXPECT_EQ(dos::HostPath("C:\\FILES\\New.Txt"), C("files/New.Txt"));
  EXPECT_EQ(dos::HostPath("C:\\files\\NEW.TXT"), C("files/NEW.TXT"));
  EXPECT_EQ(dos::HostPath("C:\\FILES\\ZUVEDEV."), C("files/ZUVEDEV"));  // "NAME." is NAME
}

TEST_F(DosPaths, RelativePathsStartAtTheDrivesCurrentDirectory) {
  ASSERT_EQ(dos::ChangeDir("C:\\FILES2\\SUB"), dos::kOk);
  // The order matters: changing to a directory on D: also makes D: the current drive, while C:
  // keeps the directory set just before.
  ASSERT_EQ(dos::ChangeDir("D:\\CD"), dos::kOk);
  ASSERT_EQ(dos::CurrentDrive(), 3);
  EXPECT_EQ(dos::HostPath("X.DAT"), D("cd/X.DAT"));
  // From C:\FILES2\SUB two steps up reach the root, and from there the path goes down to
  // FILES\A.ZIP.
  EXPECT_EQ(dos::HostPath("C:..\\..\\FILES\\A.ZIP"), C("files/a.zip"));
  EXPECT_EQ(dos::HostPath("C:NEW"), C("FILES2/Sub/NEW"));
}

// An empty string is the answer for every path that cannot be mapped, whether the name is
// malformed, the directory is missing or the path leaves the drive. Wildcards count as malformed
// here.
TEST_F(DosPaths, NoHostPathForWhatIsNotThere) {
  const char* cases[] = {
      "C:\\NOPE\\A.ZIP",         // missing directory
      "C:\\FILES\\A.ZIP\\B",     // a file on the way
      "C:\\..",                  // above the root
      "C:\\FILES\\..\\..\\c",    // above the root, towards the host's parent
      "..",                      // from the root
      "E:\\A.ZIP",               // drive not mapped
      "1:\\A.ZIP",               // no drive letter
      "C:\\FILES\\\\A.ZIP",      // empty component
      "C:\\FILES\\TOOLONGNAME.TXT",
      "C:\\FILES\\A B.TXT",
      "C:\\FILES\\A.TEXT",
      "C:\\FILES\\*.ZIP",
      "C:\\MY FILES\\A.ZIP",
      "",
  };
  for (const char* dos_path : cases) EXPECT_EQ(dos::HostPath(dos_path), "") << dos_path;
}

TEST_F(DosPaths, ALinkIsFollowedButDotDotStaysOnTheDrive) {
  ASSERT_EQ(symlink(C("files").c_str(), C("link").c_str()), 0);
  // The result keeps the link's own name and is not resolved to "files".
  EXPECT_EQ(dos::HostPath("C:\\LINK\\A.ZIP"), C("link/a.zip"));
  // ".." is taken on the DOS path, not on the host: LINK\.. is the root.
  EXPECT_EQ(dos::HostPath("C:\\LINK\\..\\FILES2"), C("FILES2"));
}

TEST_F(DosPaths, AnotherProcessRenamingADirectoryIsNoticed) {
  // This first lookup matters: whatever the layer remembers about the directory is out of date
  // after the rename, which goes straight to the host.
  EXPECT_EQ(dos::HostPath("C:\\FILES\\A.ZIP"), C("files/a.zip"));
  fs::rename(C("files"), C("Files"));
  EXPECT_EQ(dos::HostPath("C:\\FILES\\A.ZIP"), C("Files/a.zip"));
  EXPECT_EQ(dos::HostPath("C:\\FILES\\NEW.TXT"), C("Files/NEW.TXT"));
  fs::rename(C("Files"), C("gone"));
  // A new last name is acceptable only in a directory that exists, so with the directory gone
  // there is no path at all.
  EXPECT_EQ(dos::HostPath("C:\\FILES\\NEW.TXT"), "");
}

}  // namespace
}  // namespace dos_test
