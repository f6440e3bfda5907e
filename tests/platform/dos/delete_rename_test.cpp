// Delete, rename and replace on real files.
#include "dos_fixture.h"

namespace dos_test {
namespace {

// Deletes, renames and replaces files through DOS paths, then looks at the host tree directly to
// see what really happened. SetUp runs afresh before each test, so a test may use up or rename its
// files without affecting the next. Host names are deliberately in lower or mixed case while the
// DOS paths are mostly upper case, which makes name matching part of the tests. The failure tests
// walk a table of paths and expected codes, then check that the files involved survived.
class DosNameOps : public DosTree {
 protected:
  void SetUp() override {
    // The base must run first: C() and D() build on the roots it creates.
    DosTree::SetUp();
    Put(C("files/zuvedev.bbs"), "listing");
    Put(C("files/Scratch.$$$"), "new listing");
    // Mode 0444 has no write bit, which the layer reports as a read-only file.
    Put(C("files/ro.txt"), "read only", 0444);
    MkDir(C("files/sub"));
    Put(D("other.txt"), "d");
  }
};

TEST_F(DosNameOps, DeleteRemovesTheFileWhateverTheCaseOfItsName) {
  EXPECT_EQ(dos::DeleteFile("C:\\FILES\\ZUVEDEV.BBS"), dos::kOk);
  EXPECT_FALSE(Exists(C("files/zuvedev.bbs")));
}

TEST_F(DosNameOps, DeleteFailures) {
  // A missing last name gives kFileNotFound, but a missing directory on the way gives
  // kPathNotFound, and so does a wildcard.
  const std::pair<const char*, uint16_t> cases[] = {
      {"C:\\FILES\\MISSING.TXT", dos::kFileNotFound},
      {"C:\\NODIR\\A.TXT", dos::kPathNotFound},
      {"C:\\FILES\\RO.TXT", dos::kAccessDenied},
      {"C:\\FILES\\SUB", dos::kAccessDenied},
      {"C:\\FILES\\*.*", dos::kPathNotFound},
  };
  for (const auto& [path, error] : cases) EXPECT_EQ(dos::DeleteFile(path), error) << path;
  // The codes alone would not show a file removed despite the error.
  EXPECT_TRUE(Exists(C("files/ro.txt")));
  EXPECT_TRUE(Exists(C("files/sub")));
}

TEST_F(DosNameOps, RenameTakesTheNewNameAsWritten) {
  EXPECT_EQ(dos::RenameFile("C:\\FILES\\ZUVEDEV.BBS", "C:\\FILES\\Zuvedev.Old"), dos::kOk);
  EXPECT_EQ(Slurp(C("files/Zuvedev.Old")), "listing");
  EXPECT_FALSE(Exists(C("files/zuvedev.bbs")));
  // Into another directory of the same drive, as DOS allows.
  EXPECT_EQ(dos::RenameFile("C:\\FILES\\ZUVEDEV.OLD", "C:\\FILES\\SUB\\KEPT.BBS"), dos::kOk);
  // The directory part matched the existing lower-case sub, while the last name went to the host
  // as written.
  EXPECT_EQ(Slurp(C("files/sub/KEPT.BBS")), "listing");
  // Read-only files can be renamed; only their content is protected.
  EXPECT_EQ(dos::RenameFile("C:\\FILES\\RO.TXT", "C:\\FILES\\RO2.TXT"), dos::kOk);
}

TEST_F(DosNameOps, RenameFailuresLeaveBothNamesAlone) {
  const std::tuple<const char*, const char*, uint16_t> cases[] = {
      {"C:\\FILES\\SCRATCH.$$$", "C:\\FILES\\ZUVEDEV.BBS", dos::kAccessDenied},  // target exists
      {"C:\\FILES\\SCRATCH.$$$", "C:\\FILES\\zuvedev.BBS", dos::kAccessDenied},  // in another case
      {"C:\\FILES\\SCRATCH.$$$", "C:\\FILES\\SUB", dos::kAccessDenied},          // a directory
      {"C:\\FILES\\MISSING.TXT", "C:\\FILES\\NEW.TXT", dos::kFileNotFound},
      {"C:\\NODIR\\A.TXT", "C:\\FILES\\NEW.TXT", dos::kPathNotFound},
      {"C:\\FILES\\SCRATCH.$$$", "C:\\NODIR\\NEW.TXT", dos::kPathNotFound},
      {"C:\\FILES\\SCRATCH.$$$", "C:\\FILES\\LONG NAME.TXT", dos::kPathNotFound},
      {"C:\\FILES\\SCRATCH.$$$", "D:\\NEW.TXT", dos::kNotSameDevice},
  };
  for (const auto& [from, to, error] : cases) EXPECT_EQ(dos::RenameFile(from, to), error) << from << " -> " << to;
  // Slurp gives an empty string for a missing file, so comparing the content also proves that the
  // file is still there.
  EXPECT_EQ(Slurp(C("files/zuvedev.bbs")), "listing");
  EXPECT_EQ(Slurp(C("files/Scratch.$$$")), "new listing");
}

TEST_F(DosNameOps, ReplaceMovesOverTheOldFileAndKeepsItsHostName) {
  EXPECT_EQ(dos::ReplaceFile("C:\\FILES\\SCRATCH.$$$", "C:\\FILES\\ZUVEDEV.BBS"), dos::kOk);
  EXPECT_EQ(Slurp(C("files/zuvedev.bbs")), "new listing");
  EXPECT_FALSE(Exists(C("files/Scratch.$$$")));
  // On a case-sensitive host a second file could appear under the spelling in the call; the old
  // file's spelling has to win.
  EXPECT_FALSE(Exists(C("files/ZUVEDEV.BBS")));
}

TEST_F(DosNameOps, ReplaceWithoutAnOldFileIsARename) {
  EXPECT_EQ(dos::ReplaceFile("C:\\FILES\\SCRATCH.$$$", "C:\\FILES\\New.Bbs"), dos::kOk);
  EXPECT_EQ(Slurp(C("files/New.Bbs")), "new listing");
}

TEST_F(DosNameOps, ReplaceFailures) {
  // Unlike a rename, a replace accepts an existing target, but not a read-only one or a directory.
  // D:\OTHER.TXT exists, so that case fails because of the drive and not because of a missing
  // file.
  const std::tuple<const char*, const char*, uint16_t> cases[] = {
      {"C:\\FILES\\SCRATCH.$$$", "C:\\FILES\\RO.TXT", dos::kAccessDenied},
      {"C:\\FILES\\SCRATCH.$$$", "C:\\FILES\\SUB", dos::kAccessDenied},
      {"C:\\FILES\\SUB", "C:\\FILES\\NEW.TXT", dos::kAccessDenied},
      {"C:\\FILES\\MISSING.$$$", "C:\\FILES\\ZUVEDEV.BBS", dos::kFileNotFound},
      {"C:\\FILES\\SCRATCH.$$$", "C:\\NODIR\\ZUVEDEV.BBS", dos::kPathNotFound},
      {"C:\\FILES\\SCRATCH.$$$", "D:\\OTHER.TXT", dos::kNotSameDevice},
  };
  for (const auto& [from, to, error] : cases) EXPECT_EQ(dos::ReplaceFile(from, to), error) << from << " -> " << to;
  EXPECT_EQ(Slurp(C("files/Scratch.$$$")), "new listing");
  EXPECT_EQ(Slurp(C("files/ro.txt")), "read only");
  EXPECT_EQ(Slurp(D("other.txt")), "d");
}

}  // namespace
}  // namespace dos_test
