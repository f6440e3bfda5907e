// Case-insensitive lookups in a big directory cost about one host lookup
// each, not a directory scan each; and they stay right while other
// processes change the directory.
#include <ctime>
#include <thread>

#include "dos_fixture.h"

namespace dos_test {
namespace {

constexpr int kFiles = 20'000;

std::string Numbered(const char* stem, int i, const char* ext) {
  char name[32];
  std::snprintf(name, sizeof name, "%s%05d%s", stem, i, ext);
  return name;
}

class DosLookupScale : public DosTree {
 protected:
  void Fill(const std::string& dir, const char* stem, const char* ext) {
    MkDir(dir);
    for (int i = 0; i < kFiles; ++i) {
      const int fd = open((dir + "/" + Numbered(stem, i, ext)).c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
      ASSERT_GE(fd, 0);
      close(fd);
    }
  }

  // Waits until the file system's clock has moved past the directory's last
  // change, so that a map read now can vouch for names it lacks. (A map read
  // within the tick of a change is read again at the next miss: correct, but
  // its scans would make the counts below depend on timing.)
  static void Settle(const std::string& dir) {
    struct stat info{};
    ASSERT_EQ(stat(dir.c_str(), &info), 0);
    timespec limit = info.st_ctim;
    if (limit.tv_nsec == 0) limit.tv_sec += 2;
    for (;;) {
      timespec now{};
      clock_gettime(CLOCK_REALTIME_COARSE, &now);
      if (now.tv_sec > limit.tv_sec || (now.tv_sec == limit.tv_sec && now.tv_nsec > limit.tv_nsec)) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }

  static uint16_t Find(const std::string& dos_path) {
    dos::SearchRec rec;
    return dos::FindFirst(dos_path, dos::kAttrArchive, rec);
  }
};

TEST_F(DosLookupScale, LowerCaseHostNamesNeedNoScanAndMissesOne) {
  Fill(C("big"), "f", ".txt");
  Settle(C("big"));
  const uint64_t before = dos::DirectoryScanCount();
  for (int i = 0; i < kFiles; ++i) ASSERT_EQ(Find("C:\\BIG\\" + Numbered("F", i, ".TXT")), dos::kOk) << i;
  EXPECT_EQ(dos::DirectoryScanCount(), before);
  for (int i = 0; i < 1000; ++i) ASSERT_EQ(Find("C:\\BIG\\" + Numbered("G", i, ".TXT")), dos::kFileNotFound);
  EXPECT_EQ(dos::DirectoryScanCount(), before + 1);
}

TEST_F(DosLookupScale, MixedCaseHostNamesCostOneScanForTheWholeDirectory) {
  Fill(C("mixed"), "F", ".Txt");
  Settle(C("mixed"));
  const uint64_t before = dos::DirectoryScanCount();
  for (int i = 0; i < kFiles; ++i) ASSERT_EQ(Find("C:\\MIXED\\" + Numbered("f", i, ".txt")), dos::kOk) << i;
  for (int i = 0; i < 1000; ++i) ASSERT_EQ(Find("C:\\MIXED\\" + Numbered("G", i, ".TXT")), dos::kFileNotFound);
  EXPECT_EQ(dos::DirectoryScanCount(), before + 1);
}

TEST_F(DosLookupScale, ChangesByOthersAreSeenAtOnce) {
  MkDir(C("dir"));
  Put(C("dir/Alpha.Txt"), "a");
  Put(C("dir/Beta.Txt"), "b");
  EXPECT_EQ(Find("C:\\DIR\\ALPHA.TXT"), dos::kOk);
  EXPECT_EQ(Find("C:\\DIR\\GAMMA.TXT"), dos::kFileNotFound);
  // Another process renames, adds and removes files behind our back.
  fs::rename(C("dir/Alpha.Txt"), C("dir/aLPHA.tXT"));
  Put(C("dir/Gamma.Txt"), "g");
  fs::remove(C("dir/Beta.Txt"));
  EXPECT_EQ(dos::HostPath("C:\\DIR\\ALPHA.TXT"), C("dir/aLPHA.tXT"));
  EXPECT_EQ(Find("C:\\DIR\\GAMMA.TXT"), dos::kOk);
  EXPECT_EQ(Find("C:\\DIR\\BETA.TXT"), dos::kFileNotFound);
  EXPECT_EQ(dos::HostPath("C:\\DIR\\BETA.TXT"), C("dir/BETA.TXT"));
  EXPECT_EQ(ReadAll("C:\\DIR\\Gamma.txt"), "g");
}

// A pass that creates, renames and deletes files in a big directory keeps
// the map in place: no read of the directory per file, and every answer
// right, as a fresh read would give it.
TEST_F(DosLookupScale, OwnCreatesRenamesAndDeletesNeedNoScan) {
  Fill(C("mixed"), "F", ".Txt");
  Settle(C("mixed"));
  ASSERT_EQ(Find("C:\\MIXED\\MISSING.TXT"), dos::kFileNotFound);
  const uint64_t before = dos::DirectoryScanCount();
  for (int i = 0; i < 500; ++i) {
    const std::string made = "C:\\MIXED\\" + Numbered("New", i, ".Zip");
    uint16_t handle = 0;
    ASSERT_EQ(dos::CreateFile(made, 0, handle), dos::kOk) << i;
    ASSERT_EQ(dos::CloseFile(handle), dos::kOk);
    ASSERT_EQ(dos::RenameFile("C:\\MIXED\\" + Numbered("F", i, ".TXT"), "C:\\MIXED\\" + Numbered("Mv", i, ".Txt")),
              dos::kOk);
    if (i % 2 == 0) {
      ASSERT_EQ(dos::DeleteFile(made), dos::kOk);
    }
    ASSERT_EQ(Find("C:\\MIXED\\" + Numbered("G", i, ".TXT")), dos::kFileNotFound);
  }
  EXPECT_EQ(dos::DirectoryScanCount(), before);
  for (int i = 0; i < 500; ++i) {
    EXPECT_EQ(Find("C:\\MIXED\\" + Numbered("NEW", i, ".ZIP")), i % 2 == 0 ? dos::kFileNotFound : dos::kOk) << i;
    EXPECT_EQ(Find("C:\\MIXED\\" + Numbered("F", i, ".TXT")), dos::kFileNotFound) << i;
    EXPECT_EQ(dos::HostPath("C:\\MIXED\\" + Numbered("MV", i, ".TXT")), C("mixed/" + Numbered("Mv", i, ".Txt")));
  }
  EXPECT_EQ(dos::DirectoryScanCount(), before);
  // Another process's change is still seen at once.
  Put(C("mixed/Other.Txt"), "o");
  EXPECT_EQ(Find("C:\\MIXED\\OTHER.TXT"), dos::kOk);
  fs::remove(C("mixed/Mv00001.Txt"));
  EXPECT_EQ(Find("C:\\MIXED\\MV00001.TXT"), dos::kFileNotFound);
}

}  // namespace
}  // namespace dos_test
