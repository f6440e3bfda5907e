// COMSPEC and Exec end to end: the built-in interpreter's PKUNZIP on a
// temporary drive map, extracting into the current directory.
#include "platform/environment.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>

#include "platform/dos/dos.h"
#include "platform/archive/zip_fixtures.h"
#include "support/headless_screen.h"

namespace {

using namespace zip_fixtures;
using platform::Exec;
using platform::GetEnv;

// Sets a host variable for one test and puts the old value back.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value != nullptr) {
      setenv(name, value, 1);
    } else {
      unsetenv(name);
    }
  }
  ~ScopedEnv() {
    if (old_) {
      setenv(name_, old_->c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  const char* name_;
  std::optional<std::string> old_;
};

TEST(GetEnvTest, ComspecIsTheBuiltInInterpreter) {
  ScopedEnv own("ROZODEDU_COMSPEC", nullptr);
  ScopedEnv host("COMSPEC", "/bin/sh");  // a host path never becomes a DOS one
  EXPECT_EQ(GetEnv("COMSPEC"), "C:\\COMMAND.COM");
  EXPECT_EQ(GetEnv("comspec"), "C:\\COMMAND.COM");
}

TEST(GetEnvTest, HostMayNameAnotherComspecOrNone) {
  {
    ScopedEnv own("ROZODEDU_COMSPEC", "D:\\DOS\\COMMAND.COM");
    EXPECT_EQ(GetEnv("COMSPEC"), "D:\\DOS\\COMMAND.COM");
  }
  ScopedEnv own("ROZODEDU_COMSPEC", "");
  EXPECT_EQ(GetEnv("COMSPEC"), std::nullopt);
}

TEST(GetEnvTest, OtherNamesComeFromTheHost) {
  ScopedEnv set("RZ_TEST_VALUE", "C:\\TEMP");
  ScopedEnv unset("RZ_TEST_MISSING", nullptr);
  EXPECT_EQ(GetEnv("rz_test_value"), "C:\\TEMP");
  EXPECT_EQ(GetEnv("RZ_TEST_MISSING"), std::nullopt);
  EXPECT_EQ(GetEnv(""), std::nullopt);
  EXPECT_EQ(GetEnv("RZ_TEST_VALUE=C:\\TEMP"), std::nullopt);
}

// C: is a temporary directory holding C:\FILES\A.ZIP; the current
// directory is C:\BBS.
class ExecTest : public ::testing::Test {
 protected:
  void SetUp() override {
    drive_c = temp.path / "c";
    files = drive_c / "FILES";
    bbs = drive_c / "BBS";
    fs::create_directories(files);
    fs::create_directories(bbs);
    WriteZip(files / "A.ZIP", {{"README.TXT", "read me"}, {"DOCS/file_id.diz", "Nice tool.\r\n"}});
    previous_cwd = fs::current_path();
    fs::current_path(bbs);
    drives.emplace("ROZODEDU_DRIVES", ("C=" + drive_c.string()).c_str());
    ASSERT_EQ(platform::dos::ResetDos(), "");
  }
  void TearDown() override {
    fs::current_path(previous_cwd);
    drives.reset();
    platform::dos::ResetDos();
  }
  // Every file anywhere on the drive, as a path relative to its root.
  std::set<std::string> AllFiles() const {
    std::set<std::string> all;
    for (const auto& e : fs::recursive_directory_iterator(temp.path)) {
      if (!e.is_directory()) all.insert(fs::relative(e.path(), drive_c).string());
    }
    return all;
  }
  const std::set<std::string> kBefore = {"FILES/A.ZIP"};

  TempDir temp;
  fs::path drive_c, files, bbs, previous_cwd;
  std::optional<ScopedEnv> drives;
};

TEST_F(ExecTest, PkunzipExtractsIntoTheCurrentDirectory) {
  const char* tails[] = {
      "/C PKUNZIP C:\\FILES\\A.ZIP FILE_ID.DIZ -o",
      "/c pkunzip c:\\files\\a.zip file_id.diz -O",
      "  /C   PKUNZIP.EXE\tC:\\FILES\\A.ZIP  FILE_ID.DIZ  -o  ",
      "/C C:\\PKWARE\\PKUNZIP -o C:\\FILES\\A FILE_ID.DIZ",  // .ZIP is implied
      "/C PKUNZIP ..\\FILES\\A.ZIP FILE_ID.DIZ -o",
      "/C PKUNZIP C:\\FILES\\A.ZIP FILE_ID.DIZ -o & DEL C:\\FILES\\A.ZIP",  // no second command
  };
  for (const char* tail : tails) {
    SCOPED_TRACE(tail);
    fs::remove(bbs / "FILE_ID.DIZ");
    EXPECT_EQ(Exec("C:\\COMMAND.COM", tail), platform::dos::kOk);
    EXPECT_EQ(ReadBytes(bbs / "FILE_ID.DIZ"), "Nice tool.\r\n");
    EXPECT_EQ(AllFiles(), (std::set<std::string>{"FILES/A.ZIP", "BBS/FILE_ID.DIZ"}));
  }
}

// A caller that takes the members in memory gets each one named, and no
// file is written: not in the current directory, not anywhere.
TEST_F(ExecTest, PkunzipHandsTheMembersToACaptureAndWritesNoFile) {
  platform::MemberCapture capture;
  EXPECT_EQ(Exec("C:\\COMMAND.COM", "/C PKUNZIP C:\\FILES\\A.ZIP FILE_ID.DIZ desc.sdi -o", &capture),
            platform::dos::kOk);
  ASSERT_EQ(capture.members.size(), 2u);
  EXPECT_EQ(capture.members[0].name, "FILE_ID.DIZ");
  EXPECT_EQ(capture.members[0].member.outcome, platform::ExtractOutcome::kExtracted);
  EXPECT_EQ(capture.members[0].member.data, "Nice tool.\r\n");
  EXPECT_EQ(capture.members[1].name, "DESC.SDI");
  EXPECT_EQ(capture.members[1].member.outcome, platform::ExtractOutcome::kNoMember);
  EXPECT_EQ(AllFiles(), kBefore);

  // Nothing runs, nothing is captured, for a tail that extracts nothing.
  platform::MemberCapture none;
  Exec("C:\\COMMAND.COM", "/C PKUNZIP C:\\FILES\\A.ZIP ..\\FILE_ID.DIZ -o", &none);
  EXPECT_TRUE(none.members.empty());
}

TEST_F(ExecTest, OnlyTheBuiltInInterpreterRuns) {
  const std::string tail = "/C PKUNZIP C:\\FILES\\A.ZIP FILE_ID.DIZ -o";
  for (const char* program : {"COMMAND.COM", "c:\\dos\\command.com", "D:COMMAND.COM"}) {
    SCOPED_TRACE(program);
    fs::remove(bbs / "FILE_ID.DIZ");
    EXPECT_EQ(Exec(program, tail), platform::dos::kOk);
    EXPECT_TRUE(fs::exists(bbs / "FILE_ID.DIZ"));
  }
  fs::remove(bbs / "FILE_ID.DIZ");
  for (const char* program : {"", "C:\\PKUNZIP.EXE", "C:\\COMMAND.COM.EXE", "C:\\XCOMMAND.COM", "/bin/sh",
                              "C:\\COMMAND.COM\\"}) {
    SCOPED_TRACE(program);
    EXPECT_EQ(Exec(program, tail), platform::dos::kFileNotFound);
  }
  EXPECT_EQ(AllFiles(), kBefore);
}

TEST_F(ExecTest, WithoutOverwriteSwitchAnExistingFileStays) {
  WriteBytes(bbs / "FILE_ID.DIZ", "stale");
  Exec("C:\\COMMAND.COM", "/C PKUNZIP C:\\FILES\\A.ZIP FILE_ID.DIZ");
  EXPECT_EQ(ReadBytes(bbs / "FILE_ID.DIZ"), "stale");
  Exec("C:\\COMMAND.COM", "/C PKUNZIP C:\\FILES\\A.ZIP FILE_ID.DIZ -o");
  EXPECT_EQ(ReadBytes(bbs / "FILE_ID.DIZ"), "Nice tool.\r\n");
}

TEST_F(ExecTest, CommandLinesThatExtractNothing) {
  const char* tails[] = {
      "",
      "PKUNZIP C:\\FILES\\A.ZIP FILE_ID.DIZ -o",     // no /C: an interactive session
      "/C PKUNZIP C:\\FILES\\A.ZIP -o",              // no member: never the whole upload
      "/C PKUNZIP -o",                               // no archive
      "/C PKUNZIP C:\\FILES\\B.ZIP FILE_ID.DIZ -o",  // no such archive
      "/C PKUNZIP Q:\\A.ZIP FILE_ID.DIZ -o",         // unmapped drive
      "/C PKUNZIP C:\\FILES\\A.ZIP ..\\FILE_ID.DIZ -o",
      "/C PKUNZIP C:\\FILES\\A.ZIP C:\\FILES\\FILE_ID.DIZ -o",
      "/C PKUNZIP C:\\FILES\\A.ZIP *.DIZ -o",
      "/C PKUNZIP C:\\FILES\\A.ZIP FILE_ID.DIZ>C:\\FILES\\X -o",  // no redirection
  };
  for (const char* tail : tails) {
    SCOPED_TRACE(tail);
    EXPECT_EQ(Exec("C:\\COMMAND.COM", tail), platform::dos::kOk);
    EXPECT_EQ(AllFiles(), kBefore);
  }
}

TEST_F(ExecTest, UnknownCommandSaysSoOnTheConsole) {
  testing_support::HeadlessScreen screen;
  EXPECT_EQ(Exec("C:\\COMMAND.COM", "/C FORMAT C: /U"), platform::dos::kOk);
  EXPECT_EQ(screen.Utf8Row(1), "Bad command or file name");
  EXPECT_EQ(AllFiles(), kBefore);
}

}  // namespace
