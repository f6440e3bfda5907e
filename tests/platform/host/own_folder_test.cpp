// The own folder's host-side services: subfolders made or refused, files
// committed whole or not at all, journal lines whole under two writers and
// rotated, the trash's move and its copy across file systems.
#include "platform/host/own_folder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <sstream>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/dos/dos_fixture.h"
#include "support/board_node.h"

namespace {

namespace fs = std::filesystem;
namespace folder = platform::own_folder;
namespace dos = platform::dos;
using dos_test::DosTree;

// Fixture that puts the own folder inside a DosTree, where C() turns a path below the board
// directory into a host path. The tests can so compare what the folder functions return with the
// files found on disk.
class OwnFolder : public DosTree {
 protected:
  void TearDown() override {
    // Injected faults outlive the call that set them, so they are cleared even when a test ends
    // early on a failed assertion.
    folder::ClearFaults();
    DosTree::TearDown();
  }
  std::string Folder() const { return folder::Locate(""); }
  // Every name in a folder, dot files included.
  static std::vector<std::string> AllNames(const std::string& dir) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename());
    // A directory iterator gives names in no fixed order; sorting makes the lists comparable. Dot
    // names come first, since '.' sorts before '0'.
    std::sort(names.begin(), names.end());
    return names;
  }
};

TEST_F(OwnFolder, SubfoldersAreMadeOnTheWayOrRefusedWithTheReason) {
  EXPECT_EQ(Folder(), C(".rozodedu"));
  std::string problem;
  // Without making, a missing folder is no problem: there is nothing in it.
  EXPECT_EQ(folder::Subfolder(Folder(), "generations/C+A+ZUVEDEV.BBS", false, problem), "");
  EXPECT_EQ(problem, "");
  EXPECT_EQ(folder::Subfolder(Folder(), "generations/C+A+ZUVEDEV.BBS", true, problem),
            C(".rozodedu/generations/C+A+ZUVEDEV.BBS"));
  EXPECT_EQ(problem, "");
  EXPECT_TRUE(fs::is_directory(C(".rozodedu/generations/C+A+ZUVEDEV.BBS")));
  // The cases below each build their own .rozodedu, so the one just made has to go first.
  fs::remove_all(C(".rozodedu"));

  // One obstacle to making the folder: arrange sets it up, and says is the full text expected as
  // the problem.
  struct Case {
    const char* what;
    std::function<void()> arrange;
    std::string says;
  };
  // Each case spoils either .rozodedu itself, the trash below it or the directory above it. Mode
  // 0555 takes away writing, and 0300 leaves writing and searching but no reading, so the two give
  // different reasons.
  const Case cases[] = {
      {"a file", [&] { Put(C(".rozodedu"), "x"); }, ".rozodedu is not a folder"},
      {"a link to itself", [&] { fs::create_symlink(".rozodedu", C(".rozodedu")); },
       ".rozodedu: Too many levels of symbolic links"},
      {"read-only", [&] { MkDir(C(".rozodedu")); chmod(C(".rozodedu").c_str(), 0555); }, ".rozodedu is read-only"},
      {"unreadable", [&] { MkDir(C(".rozodedu")); chmod(C(".rozodedu").c_str(), 0300); }, ".rozodedu cannot be read"},
      {"a subfolder that is a file", [&] { Put(C(".rozodedu/trash"), "x"); }, ".rozodedu/trash is not a folder"},
      {"in a read-only board directory", [&] { chmod(C("").c_str(), 0555); },
       "the board directory is read-only, so .rozodedu cannot be made"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.arrange();
    EXPECT_EQ(folder::Subfolder(Folder(), "trash", true, problem), "");
    EXPECT_EQ(problem, c.says);
    // Permissions are restored from the top down, because an entry cannot be removed from a
    // directory that is still read-only.
    chmod(C("").c_str(), 0755);
    // symlink_status looks at the link and does not follow it. Following the link to itself would
    // throw, and the cases where .rozodedu is a file or a link need no chmod.
    if (fs::is_directory(fs::symlink_status(C(".rozodedu")))) chmod(C(".rozodedu").c_str(), 0755);
    fs::remove_all(C(".rozodedu"));
  }
}

TEST_F(OwnFolder, ACommittedFileIsWholeOrNotThereAtAll) {
  std::string problem;
  const std::string dir = folder::Subfolder(Folder(), "g", true, problem);
  ASSERT_FALSE(dir.empty()) << problem;
  const std::string bytes(600 * 1024, 'x');  // more than one write
  EXPECT_EQ(folder::CommitNewFile(dir, "000001.gen", bytes, problem), folder::CommitResult::Done) << problem;
  EXPECT_EQ(Slurp(dir + "/000001.gen"), bytes);
  // A name another file holds is never taken from it.
  EXPECT_EQ(folder::CommitNewFile(dir, "000001.gen", "other", problem), folder::CommitResult::NameTaken);
  EXPECT_EQ(Slurp(dir + "/000001.gen"), bytes);
  EXPECT_EQ(AllNames(dir), std::vector<std::string>{"000001.gen"});

  // Makes the first or second call of each operation fail with a full disk. Creating, committing
  // and renaming happen once per file, so their second fault never fires and the commit succeeds;
  // the 600 KB need several writes, so both write faults fire. That gives three successes and five
  // failures.
  for (folder::FaultOp op : {folder::FaultOp::Create, folder::FaultOp::Write, folder::FaultOp::Commit,
                             folder::FaultOp::Rename}) {
    for (int nth : {1, 2}) {
      SCOPED_TRACE(std::to_string(static_cast<int>(op)) + " numbered " + std::to_string(nth));
      folder::InjectFault(op, nth, ENOSPC);
      const folder::CommitResult result = folder::CommitNewFile(dir, "000002.gen", bytes, problem);
      // A fault that did not fire would otherwise stay armed and hit a later call.
      folder::ClearFaults();
      if (result == folder::CommitResult::Done) {
        // Only the writes come twice in one commit.
        EXPECT_NE(op, folder::FaultOp::Write);
        EXPECT_EQ(nth, 2);
        // The file has to go before the next round, which would otherwise get NameTaken in place
        // of the fault under test.
        fs::remove(dir + "/000002.gen");
        continue;
      }
      EXPECT_EQ(result, folder::CommitResult::Failed);
      EXPECT_EQ(problem, ".rozodedu/g/000002.gen: No space left on device");
      EXPECT_EQ(AllNames(dir), std::vector<std::string>{"000001.gen"}) << "a temporary file stayed";
    }
  }

  EXPECT_TRUE(folder::ReplaceSmallFile(dir, "last-change", "one\n", problem));
  // Unlike CommitNewFile, this call may take a name already in use, and the new text replaces the
  // old one entirely.
  EXPECT_TRUE(folder::ReplaceSmallFile(dir, "last-change", "two\n", problem));
  EXPECT_EQ(Slurp(dir + "/last-change"), "two\n");
  // The limit cuts the text and is no error: two bytes of "two\n" are "tw".
  EXPECT_EQ(folder::ReadFileStart(dir, "last-change", 2, problem), "tw");
  EXPECT_EQ(folder::ListNames(dir), (std::vector<std::string>{"000001.gen", "last-change"}));
}

TEST_F(OwnFolder, LeftoversOfADeadWriterGoOnlyWhenOld) {
  std::string problem;
  const std::string dir = folder::Subfolder(Folder(), "g", true, problem);
  Put(dir + "/.tmp-1-old", "old");
  Put(dir + "/.tmp-2-new", "new");
  Put(dir + "/000001.gen", "kept");
  // 1000 seconds after the epoch is far beyond the age limit of 3600 seconds, while .tmp-2-new was
  // written just now.
  const struct timeval old_times[2] = {{1000, 0}, {1000, 0}};
  utimes((dir + "/.tmp-1-old").c_str(), old_times);
  folder::RemoveLeftovers(dir, 3600);
  EXPECT_EQ(AllNames(dir), (std::vector<std::string>{".tmp-2-new", "000001.gen"}));
}

TEST_F(OwnFolder, JournalLinesOfTwoWritersAreWholeAndTheFileRotates) {
  std::string problem;
  // A line a disk filled cut short does not swallow the next one.
  MkDir(C(".rozodedu"));
  // The text has no line end, so the next append has to add one before its own first line.
  Put(C(".rozodedu/journal"), "cut sho");
  ASSERT_TRUE(folder::AppendLines(Folder(), "journal", {"first", "second"}, 0, problem)) << problem;
  EXPECT_EQ(Slurp(C(".rozodedu/journal")), "cut sho\nfirst\nsecond\n");

  // Past the limit the file becomes journal.1 before the next lines.
  ASSERT_TRUE(folder::AppendLines(Folder(), "journal", {"third"}, 20, problem));
  EXPECT_EQ(Slurp(C(".rozodedu/journal.1")), "cut sho\nfirst\nsecond\n");
  EXPECT_EQ(Slurp(C(".rozodedu/journal")), "third\n");
  // Both files go, so that the count further down covers only the lines of the two children.
  fs::remove(C(".rozodedu/journal"));
  fs::remove(C(".rozodedu/journal.1"));

  constexpr int kLines = 1500;
  // Lines of over 3000 bytes, 1500 from each child, make about 9 MB in all and give the two
  // writers many chances to meet.
  const std::string body(3000, '=');
  std::vector<pid_t> children;
  for (char who : {'a', 'b'}) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      std::string why;
      for (int i = 0; i < kLines; ++i) {
        // Limit 0 keeps the journal from rotating, so every line stays in the one file that is
        // counted.
        if (!folder::AppendLines(Folder(), "journal", {std::string(1, who) + std::to_string(i) + body}, 0, why)) {
          _exit(1);
        }
      }
      _exit(0);
    }
    children.push_back(child);
  }
  for (pid_t child : children) {
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  std::istringstream lines(Slurp(C(".rozodedu/journal")));
  int count = 0;
  for (std::string line; std::getline(lines, line); ++count) {
    // The shortest line is the writer's letter, a one-digit number and the body, 3002 bytes.
    ASSERT_GE(line.size(), body.size() + 2) << "line " << count;
    ASSERT_TRUE(line[0] == 'a' || line[0] == 'b') << "line " << count;
    // The start names one writer and the end has to be an unbroken body, so a line cut by the
    // other writer's letter and number fails here.
    ASSERT_EQ(line.substr(line.size() - body.size()), body) << "line " << count << " is mixed";
  }
  EXPECT_EQ(count, 2 * kLines);

  Put(C(".rozodedu/journal"), "");
  fs::remove(C(".rozodedu/journal"));
  // A directory under the journal's name cannot be opened for writing, which gives an error that
  // does not depend on permissions.
  MkDir(C(".rozodedu/journal"));
  EXPECT_FALSE(folder::AppendLines(Folder(), "journal", {"x"}, 0, problem));
  EXPECT_EQ(problem, ".rozodedu/journal: Is a directory");
}

TEST_F(OwnFolder, TheTrashTakesAnUploadUnderAFreeNameAndRefusesWhatAnEraseWould) {
  std::string problem, stored_as;
  const std::string trash = folder::Subfolder(Folder(), "trash", true, problem);
  Put(C("FILES/JUNK.EXE"), "first");
  EXPECT_EQ(folder::MoveToTrash("C:\\FILES\\JUNK.EXE", trash, stored_as, problem), dos::kOk) << problem;
  EXPECT_EQ(stored_as, "JUNK.EXE");
  Put(C("FILES/junk.exe"), "second");
  EXPECT_EQ(folder::MoveToTrash("C:\\FILES\\JUNK.EXE", trash, stored_as, problem), dos::kOk);
  EXPECT_EQ(stored_as, "junk.exe");  // the host's own name
  // JUNK.EXE is in the trash already, so this third file gets a number after its name. The second
  // one kept its lower-case spelling, which is a different name to the host, and needed none.
  Put(C("FILES/JUNK.EXE"), "third");
  EXPECT_EQ(folder::MoveToTrash("C:\\FILES\\JUNK.EXE", trash, stored_as, problem), dos::kOk);
  EXPECT_EQ(stored_as, "JUNK.EXE.1");
  EXPECT_EQ(Slurp(trash + "/JUNK.EXE"), "first");
  EXPECT_EQ(Slurp(trash + "/JUNK.EXE.1"), "third");
  EXPECT_FALSE(Exists(C("FILES/JUNK.EXE")));
  EXPECT_EQ(folder::TrashItems(trash).size(), 3u);

  // What an erase may not take, the trash does not take either.
  Put(C("FILES/KEEP.ZIP"), "read-only", 0444);
  // The file is there but its mode is 0444, so the answer is access denied, while a name that does
  // not exist gives file not found.
  EXPECT_EQ(folder::MoveToTrash("C:\\FILES\\KEEP.ZIP", trash, stored_as, problem), dos::kAccessDenied);
  EXPECT_EQ(folder::MoveToTrash("C:\\FILES\\NONE.ZIP", trash, stored_as, problem), dos::kFileNotFound);
  Put(C("FILES/OPEN.ZIP"), "held");
  {
    // The node holds the file open until the end of this block, so the move is tried while the
    // file is in use.
    testing_support::BoardNode node("C:\\FILES\\OPEN.ZIP", dos::kReadDenyNone);
    ASSERT_TRUE(node.Holds());
    EXPECT_EQ(folder::MoveToTrash("C:\\FILES\\OPEN.ZIP", trash, stored_as, problem), dos::kAccessDenied);
  }
  EXPECT_EQ(Slurp(C("FILES/OPEN.ZIP")), "held");
  // Still three items: none of the refused moves left a copy behind in the trash.
  EXPECT_EQ(folder::TrashItems(trash).size(), 3u);
}

TEST_F(OwnFolder, AcrossFileSystemsTheTrashCopiesCommitsThenErases) {
  if (!fs::is_directory("/dev/shm")) GTEST_SKIP() << "no /dev/shm for a second file system";
  char templ[] = "/dev/shm/rzXXXXXX";
  ASSERT_NE(mkdtemp(templ), nullptr);
  const std::string other = templ;
  // E: lies on another file system than the trash under C:. A rename cannot cross from one to the
  // other, so the move has to copy.
  ASSERT_EQ(MapDrives("C=" + C("") + ";E=" + other, C("")), "");
  Put(other + "/UP/BIG.ZIP", std::string(200000, 'b'));
  const struct timeval dated[2] = {{946684800, 0}, {946684800, 0}};  // 2000-01-01
  // A copy gets the current time unless its date is set, so an old date shows whether the upload's
  // own was carried over.
  utimes((other + "/UP/BIG.ZIP").c_str(), dated);
  std::string problem, stored_as;
  const std::string trash = folder::Subfolder(Folder(), "trash", true, problem);
  EXPECT_EQ(folder::MoveToTrash("E:\\UP\\BIG.ZIP", trash, stored_as, problem), dos::kOk) << problem;
  EXPECT_EQ(stored_as, "BIG.ZIP");
  EXPECT_FALSE(Exists(other + "/UP/BIG.ZIP"));
  EXPECT_EQ(Slurp(trash + "/BIG.ZIP"), std::string(200000, 'b'));
  struct stat info {};
  stat((trash + "/BIG.ZIP").c_str(), &info);
  EXPECT_EQ(info.st_mtime, 946684800);
  // The temporary file of the copy is gone too, as AllNames would list it.
  EXPECT_EQ(AllNames(trash), std::vector<std::string>{"BIG.ZIP"});

  // A copy that cannot be committed leaves the upload where it was.
  Put(other + "/UP/TWO.ZIP", "two");
  // The failure comes at the commit, after the copying but before the upload is erased, so the
  // only whole copy is still the one on E:.
  folder::InjectFault(folder::FaultOp::Commit, 1, EIO);
  EXPECT_NE(folder::MoveToTrash("E:\\UP\\TWO.ZIP", trash, stored_as, problem), dos::kOk);
  EXPECT_EQ(Slurp(other + "/UP/TWO.ZIP"), "two");
  EXPECT_EQ(AllNames(trash), std::vector<std::string>{"BIG.ZIP"});
  // This directory is outside the fixture's tree, so the test removes it itself.
  fs::remove_all(other);
}

}  // namespace
