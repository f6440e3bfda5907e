// Directory searches: wildcards, attribute masks, what the host hides, and
// the packed time, size and name of what is found.
#include <sys/time.h>

#include <ctime>
#include <vector>

#include "dos_fixture.h"

namespace dos_test {
namespace {

class DosSearch : public DosTree {
 protected:
  // Every name a search gives, in order; the FindFirst code goes to `first`.
  static std::vector<std::string> Found(std::string_view pattern, uint8_t attr, uint16_t* first = nullptr) {
    std::vector<std::string> names;
    dos::SearchRec rec;
    uint16_t code = dos::FindFirst(pattern, attr, rec);
    // An empty list alone cannot tell "no match" from "no such path", so callers that care take
    // the first code.
    if (first != nullptr) *first = code;
    while (code == dos::kOk) {
      names.push_back(rec.name);
      code = dos::FindNext(rec);
    }
    // If nothing was found, the code is left to the caller to judge. Once a name has come back,
    // the search may end only with kNoMoreFiles, so an error halfway fails the test.
    EXPECT_TRUE(names.empty() || code == dos::kNoMoreFiles) << pattern << ": " << code;
    return names;
  }

  static void SetTime(const std::string& host, int year, int month, int day, int hour, int minute, int second) {
    struct tm local{};
    // struct tm counts years from 1900 and months from 0: 29 February 2024 is stored as 124, 1,
    // 29.
    local.tm_year = year - 1900;
    local.tm_mon = month - 1;
    local.tm_mday = day;
    local.tm_hour = hour;
    local.tm_min = minute;
    local.tm_sec = second;
    // -1 lets mktime work out whether daylight saving applies on that date. A fixed value could
    // shift the time by an hour.
    local.tm_isdst = -1;
    // utimes takes the access time first and the modification time second. Both get the same
    // value.
    const timeval times[2] = {{mktime(&local), 0}, {mktime(&local), 0}};
    ASSERT_EQ(utimes(host.c_str(), times), 0);
  }

  // The date fills the upper 16 bits and the time the lower 16, with seconds in steps of two. For
  // 2024-02-29 23:59:58 the date is 44<<9 | 2<<5 | 29 = 0x585D and the time 23<<11 | 59<<5 | 29 =
  // 0xBF7D, together 0x585DBF7D.
  static uint32_t Packed(int year, int month, int day, int hour, int minute, int second) {
    return static_cast<uint32_t>(((year - 1980) << 9 | month << 5 | day) << 16 |
                                 (hour << 11 | minute << 5 | second / 2));
  }
};

using Names = std::vector<std::string>;

TEST_F(DosSearch, WildcardsMatchTheDosWay) {
  for (const char* name : {"a.zip", "AB.ZIP", "abc.txt", "Readme", "readme.1st", "x.z", "zuvedev.bbs", "ZUVEDEV.$$$"}) {
    Put(C("files/") + name, "x");
  }
  const std::pair<const char*, Names> cases[] = {
      {"C:\\FILES\\*.*", {"A.ZIP", "AB.ZIP", "ABC.TXT", "README", "README.1ST", "X.Z", "ZUVEDEV.$$$", "ZUVEDEV.BBS"}},
      {"C:\\FILES\\*.ZIP", {"A.ZIP", "AB.ZIP"}},
      {"C:\\FILES\\*", {"README"}},  // no extension: only names without one
      {"C:\\FILES\\?.*", {"A.ZIP", "X.Z"}},
      {"C:\\FILES\\A?.ZIP", {"A.ZIP", "AB.ZIP"}},  // ? also matches the padding
      {"C:\\FILES\\A*Q.*", {"A.ZIP", "AB.ZIP", "ABC.TXT"}},  // after a star, the rest of the field is ignored
      {"C:\\FILES\\README.*", {"README", "README.1ST"}},
      {"C:\\FILES\\*.Z??", {"A.ZIP", "AB.ZIP", "X.Z"}},
      {"c:\\files\\zuvedev.*", {"ZUVEDEV.$$$", "ZUVEDEV.BBS"}},
      {"C:\\FILES\\*.ZIPPED", {"A.ZIP", "AB.ZIP"}},  // past three characters nothing counts
  };
  for (const auto& [pattern, expected] : cases) EXPECT_EQ(Found(pattern, dos::kAttrArchive), expected) << pattern;
}

TEST_F(DosSearch, HostNamesThatAreNotDosNamesAreInvisible) {
  for (const char* name : {"good.txt", "Long File Name.txt", "toolongname.txt", ".hidden", ".HID", "a.b.c", "caf\xc3\xa9.txt"}) {
    Put(C(name), "x");
  }
  MkDir(C(".git"));
  MkDir(C("My Documents"));
  // The mask lets directories in as well, so .git and My Documents are left out for their names
  // alone.
  EXPECT_EQ(Found("*.*", dos::kAttrAnyFile), Names{"GOOD.TXT"});
  uint16_t code = 0;
  // This pattern is valid, so the answer is kFileNotFound. It also shows that the long host name
  // gets no shortened alias beginning with LONG.
  Found("LONG*.*", dos::kAttrAnyFile, &code);
  EXPECT_EQ(code, dos::kFileNotFound);
  EXPECT_EQ(Found(".HIDDEN", dos::kAttrAnyFile, &code), Names{});
  EXPECT_EQ(code, dos::kPathNotFound);  // not a name one can ask for
}

TEST_F(DosSearch, TheMaskLetsDirectoriesInOnlyWithTheDirectoryBit) {
  Put(C("files/plain.txt"), "p");
  Put(C("files/ro.txt"), "r", 0444);
  MkDir(C("files/sub"));
  // A pipe is neither a file nor a directory, and no mask below brings it up.
  mkfifo(C("files/pipe").c_str(), 0644);
  // The read-only file appears under every mask, even 0, so the read-only bit does not filter. The
  // extra parentheses keep the preprocessor from splitting the braced list at its commas.
  EXPECT_EQ(Found("C:\\FILES\\*.*", dos::kAttrArchive), (Names{"PLAIN.TXT", "RO.TXT"}));
  EXPECT_EQ(Found("C:\\FILES\\*.*", 0), (Names{"PLAIN.TXT", "RO.TXT"}));
  EXPECT_EQ(Found("C:\\FILES\\*.*", dos::kAttrReadOnly), (Names{"PLAIN.TXT", "RO.TXT"}));
  EXPECT_EQ(Found("C:\\FILES\\*.*", dos::kAttrDirectory), (Names{".", "..", "PLAIN.TXT", "RO.TXT", "SUB"}));
  EXPECT_EQ(Found("C:\\FILES\\S*.*", dos::kAttrDirectory), (Names{"SUB"}));
  // The root has no "." and "..".
  EXPECT_EQ(Found("C:\\*.*", dos::kAttrDirectory), (Names{"FILES"}));
}

TEST_F(DosSearch, AttributesTellReadOnlyArchiveAndDirectory) {
  Put(C("files/plain.txt"), "p");
  Put(C("files/ro.txt"), "r", 0444);
  Put(C("files/grp.txt"), "g", 0464);  // others may write it; its owner may not
  MkDir(C("files/sub"));
  const std::pair<const char*, uint8_t> cases[] = {
      {"C:\\FILES\\PLAIN.TXT", dos::kAttrArchive},
      {"C:\\FILES\\RO.TXT", dos::kAttrArchive | dos::kAttrReadOnly},
      {"C:\\FILES\\GRP.TXT", dos::kAttrArchive | dos::kAttrReadOnly},
      {"C:\\FILES\\SUB", dos::kAttrDirectory},
  };
  for (const auto& [path, attr] : cases) {
    dos::SearchRec rec;
    ASSERT_EQ(dos::FindFirst(path, dos::kAttrAnyFile, rec), dos::kOk) << path;
    EXPECT_EQ(rec.attr, attr) << path;
    // A name without wildcards can match only one entry, so the search is over after it.
    EXPECT_EQ(dos::FindNext(rec), dos::kNoMoreFiles);
  }
  dos::SearchRec rec;
  EXPECT_EQ(dos::FindFirst("C:\\FILES\\SUB", dos::kAttrArchive, rec), dos::kFileNotFound);
}

TEST_F(DosSearch, APlainNameIsLookedUpWithoutRegardToCase) {
  Put(C("files/ReadMe.Txt"), "12345");
  dos::SearchRec rec;
  ASSERT_EQ(dos::FindFirst("C:\\FILES\\readme.TXT", dos::kAttrArchive, rec), dos::kOk);
  // The name comes back in upper case, neither as the host stores it nor as the caller typed it.
  EXPECT_EQ(rec.name, "README.TXT");
  EXPECT_EQ(rec.size, 5);
}

TEST_F(DosSearch, NothingFoundAndMissingDirectoriesHaveTheirOwnCodes) {
  MkDir(C("files"));
  Put(C("files/a.txt"), "a");
  // kFileNotFound means the directory was there but nothing in it matched. kPathNotFound covers a
  // directory that is missing or is really a file, an unmapped drive, an empty last name and a
  // pattern with a character DOS names cannot have.
  const std::pair<const char*, uint16_t> cases[] = {
      {"C:\\FILES\\*.ZIP", dos::kFileNotFound},
      {"C:\\FILES\\B.TXT", dos::kFileNotFound},
      {"C:\\NODIR\\*.*", dos::kPathNotFound},
      {"C:\\NODIR\\A.TXT", dos::kPathNotFound},
      {"C:\\FILES\\A.TXT\\*.*", dos::kPathNotFound},
      {"C:\\FILES\\", dos::kPathNotFound},
      {"E:\\*.*", dos::kPathNotFound},
      {"C:\\FILES\\A B*.*", dos::kPathNotFound},
  };
  for (const auto& [pattern, code] : cases) {
    dos::SearchRec rec;
    EXPECT_EQ(dos::FindFirst(pattern, dos::kAttrAnyFile, rec), code) << pattern;
  }
  dos::SearchRec rec;
  ASSERT_EQ(dos::FindFirst("C:\\FILES\\*.*", dos::kAttrArchive, rec), dos::kOk);
  EXPECT_EQ(dos::FindNext(rec), dos::kNoMoreFiles);
  // A finished search stays finished: asking again repeats the same code.
  EXPECT_EQ(dos::FindNext(rec), dos::kNoMoreFiles);
}

TEST_F(DosSearch, AFileRemovedDuringTheSearchIsPassedOver) {
  for (const char* name : {"a.txt", "b.txt", "c.txt"}) Put(C(name), "x");
  dos::SearchRec rec;
  ASSERT_EQ(dos::FindFirst("*.TXT", dos::kAttrArchive, rec), dos::kOk);
  EXPECT_EQ(rec.name, "A.TXT");
  // Removed between the two calls, so a name collected by FindFirst may already be stale. FindNext
  // must go on to the next file and not stop or report the missing one.
  fs::remove(C("b.txt"));
  ASSERT_EQ(dos::FindNext(rec), dos::kOk);
  EXPECT_EQ(rec.name, "C.TXT");
}

TEST_F(DosSearch, TimeIsThePackedLocalModificationTime) {
  Put(C("new.txt"), "x");
  Put(C("odd.txt"), "x");
  Put(C("old.txt"), "x");
  SetTime(C("new.txt"), 2024, 2, 29, 23, 59, 58);
  SetTime(C("odd.txt"), 1999, 12, 31, 12, 30, 17);  // odd seconds round down
  SetTime(C("old.txt"), 1975, 6, 1, 10, 0, 0);      // DOS dates begin with 1980
  // 17 and 16 seconds both pack as 8, hence the 16 expected for ODD.TXT. A time before 1980
  // becomes the first moment DOS can express, 0x00210000, because month and day count from 1.
  const std::pair<const char*, uint32_t> cases[] = {
      {"NEW.TXT", Packed(2024, 2, 29, 23, 59, 58)},
      {"ODD.TXT", Packed(1999, 12, 31, 12, 30, 16)},
      {"OLD.TXT", Packed(1980, 1, 1, 0, 0, 0)},
  };
  for (const auto& [name, packed] : cases) {
    dos::SearchRec rec;
    ASSERT_EQ(dos::FindFirst(name, dos::kAttrArchive, rec), dos::kOk);
    EXPECT_EQ(rec.time, packed) << name;
  }
}

TEST_F(DosSearch, SizesBeyondTheSignedRangeAreClamped) {
  Put(C("huge.dat"), "");
  // Cut to 32 bits, this size would read as 705,032,704, a believable but wrong value. The clamp
  // gives INT32_MAX.
  fs::resize_file(C("huge.dat"), 5'000'000'000ull);  // sparse
  Put(C("edge.dat"), "");
  // Exactly the largest size that fits, so it is reported unchanged. A result of INT32_MAX
  // therefore means "this size or more".
  fs::resize_file(C("edge.dat"), 2'147'483'647ull);
  dos::SearchRec rec;
  ASSERT_EQ(dos::FindFirst("HUGE.DAT", dos::kAttrArchive, rec), dos::kOk);
  EXPECT_EQ(rec.size, INT32_MAX);
  ASSERT_EQ(dos::FindFirst("EDGE.DAT", dos::kAttrArchive, rec), dos::kOk);
  EXPECT_EQ(rec.size, INT32_MAX);
}

}  // namespace
}  // namespace dos_test
