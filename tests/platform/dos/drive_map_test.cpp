// The drive map, the start-up place and the way back from host paths.
#include "platform/dos/drive_map.h"

#include "dos_fixture.h"

namespace dos_test {
namespace {

using platform::dos::detail::kDriveCount;
using platform::dos::detail::ParseDriveMap;

// Checks how the text of ROZODEDU_DRIVES becomes drive roots, and how the layer picks its starting
// drive from them. The first tests call ParseDriveMap directly, with no files involved. The rest
// go through MapDrives, which sets the variable, enters a directory and resets the layer; an empty
// text from it means that the map and the place were accepted. Directories must therefore exist
// before MapDrives is called.
struct MapCase {
  const char* text;
  std::vector<std::pair<char, std::string>> roots;  // drive letter -> root
};

TEST(DriveMapParse, ReadsEveryWellFormedEntry) {
  // Trailing and doubled slashes go and empty entries are skipped, but the root "/" keeps its only
  // slash.
  const MapCase cases[] = {
      {"C=/srv/bbs;D=/mnt/cdrom", {{'C', "/srv/bbs"}, {'D', "/mnt/cdrom"}}},
      {"c=/srv/bbs", {{'C', "/srv/bbs"}}},
      {"C=/srv/bbs/;;E=/mnt//x/", {{'C', "/srv/bbs"}, {'E', "/mnt/x"}}},
      {"Z=/", {{'Z', "/"}}},
      {"", {}},
  };
  for (const MapCase& c : cases) {
    std::array<std::string, kDriveCount> roots;
    EXPECT_EQ(ParseDriveMap(c.text, roots), "") << c.text;
    std::array<std::string, kDriveCount> expected;
    // Roots are indexed by letter, so 'C' - 'A' puts C: at 2, and an empty string means unmapped.
    // Comparing whole arrays also catches a root set on the wrong drive.
    for (const auto& [letter, root] : c.roots) expected[letter - 'A'] = root;
    EXPECT_EQ(roots, expected) << c.text;
  }
}

TEST(DriveMapParse, NamesWhatIsWrong) {
  // The second text is a fragment that the message must contain. Letters are matched without case,
  // so c after C is a duplicate.
  const std::pair<const char*, const char*> cases[] = {
      {"C:/srv/bbs", "\"C:/srv/bbs\""},
      {"1=/srv", "\"1=/srv\""},
      {"C=srv/bbs", "\"C=srv/bbs\""},
      {"C=", "\"C=\""},
      {"C=/a;c=/b", "C: is mapped twice"},
  };
  for (const auto& [text, named] : cases) {
    std::array<std::string, kDriveCount> roots;
    const std::string problem = ParseDriveMap(text, roots);
    EXPECT_NE(problem.find(named), std::string::npos) << text << ": " << problem;
    EXPECT_NE(problem.find("ROZODEDU_DRIVES"), std::string::npos) << problem;
  }
}

class DriveMapStart : public DosTree {};

TEST_F(DriveMapStart, StartsOnTheDriveThatHoldsTheWorkingDirectory) {
  MkDir(D("FILES/New"));
  EXPECT_EQ(MapDrives("C=" + C("") + ";D=" + D(""), D("FILES/New")), "");
  EXPECT_EQ(dos::CurrentDrive(), 3);
  std::string dir;
  EXPECT_EQ(dos::GetCurrentDir(0, dir), dos::kOk);
  EXPECT_EQ(dir, "FILES\\NEW");
  EXPECT_EQ(dos::GetCurrentDir(3, dir), dos::kOk);  // C: stays at its root
  EXPECT_EQ(dir, "");
}

TEST_F(DriveMapStart, TheDeepestRootWinsWhenRootsNest) {
  MkDir(C("cd/sub"));
  // Both roots hold the working directory. E: is the deeper one, so the place is SUB on E: and not
  // CD\SUB on C:.
  EXPECT_EQ(MapDrives("C=" + C("") + ";E=" + C("cd"), C("cd/sub")), "");
  EXPECT_EQ(dos::CurrentDrive(), 4);
  std::string dir;
  dos::GetCurrentDir(0, dir);
  EXPECT_EQ(dir, "SUB");
}

TEST_F(DriveMapStart, UnsetMapsCToTheHostRoot) {
  // MapDrives would set the variable again, so this test unsets it and resets the layer itself.
  // The working directory is still the one from SetUp.
  unsetenv("ROZODEDU_DRIVES");
  ASSERT_EQ(dos::ResetDos(), "");
  EXPECT_EQ(dos::CurrentDrive(), 2);
  EXPECT_EQ(dos::HostPath("C:\\"), "/");
  std::string dir;
  dos::GetCurrentDir(0, dir);
  // With "/" as the root, the whole scratch path must consist of DOS names; "rz" plus six
  // characters just fits the eight allowed.
  EXPECT_EQ("C:\\" + dir, dos::DosPathOfHost(C("")));
  EXPECT_EQ(dos::DiskFree(4), -1);  // D: is not mapped then
}

TEST_F(DriveMapStart, RefusesAWorkingDirectoryOnNoDrive) {
  MkDir(base() + "/elsewhere");
  const std::string problem = MapDrives("C=" + C(""), base() + "/elsewhere");
  EXPECT_NE(problem.find(base() + "/elsewhere"), std::string::npos) << problem;
  EXPECT_NE(problem.find("ROZODEDU_DRIVES"), std::string::npos) << problem;
}

TEST_F(DriveMapStart, RefusesAWorkingDirectoryBelowANonDosName) {
  MkDir(C("My Files/bbs"));
  const std::string problem = MapDrives("C=" + C(""), C("My Files/bbs"));
  EXPECT_NE(problem.find("\"My Files\""), std::string::npos) << problem;
  // No space this time: 13 letters are too many for a DOS name.
  MkDir(C("averylongname/bbs"));
  EXPECT_NE(MapDrives("C=" + C(""), C("averylongname/bbs")).find("\"averylongname\""), std::string::npos);
}

TEST_F(DriveMapStart, AMalformedMapMapsNothing) {
  // The first entry is well formed, yet it must not take effect beside a bad one.
  EXPECT_NE(MapDrives("C=" + C("") + ";oops", C("")), "");
  EXPECT_EQ(dos::HostPath("C:\\"), "");
  EXPECT_EQ(dos::DiskFree(3), -1);
}

TEST_F(DriveMapStart, RootsGivenThroughALinkStillHoldTheWorkingDirectory) {
  ASSERT_EQ(symlink(C("").c_str(), (base() + "/link").c_str()), 0);
  MkDir(C("bbs"));
  // The host reports the working directory with links resolved, so comparing it with the root's
  // text as given would find no drive.
  EXPECT_EQ(MapDrives("C=" + base() + "/link", C("bbs")), "");
  std::string dir;
  dos::GetCurrentDir(0, dir);
  EXPECT_EQ(dir, "BBS");
}

TEST_F(DriveMapStart, HostDirectoriesReadBackAsDosPaths) {
  MkDir(C("files/New"));
  MkDir(C("files/Not a dos name"));
  EXPECT_EQ(dos::DosPathOfHost(C("")), "C:\\");
  EXPECT_EQ(dos::DosPathOfHost(C("files/New")), "C:\\FILES\\NEW");
  EXPECT_EQ(dos::DosPathOfHost(D("")), "D:\\");
  EXPECT_EQ(dos::DosPathOfHost(C("files/Not a dos name")), "");
  // The base directory lies above both roots, so no drive reaches it.
  EXPECT_EQ(dos::DosPathOfHost(base()), "");
}

}  // namespace
}  // namespace dos_test
