// Uploads made to hurt, in every format where the case applies: whatever
// they hold, nothing is written anywhere, memory stays at the cap, and the
// outcome says why there is no description.
#include <archive.h>
#include <archive_entry.h>
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <set>

#include "platform/archive/pkunzip.h"
#include "platform/archive/tool_archives.h"

// Under the sanitizer a refused allocation returns null, as it does in the
// program, instead of ending the run: hostile headers make libarchive ask
// for absurd sizes.
extern "C" const char* __asan_default_options() { return "allocator_may_return_null=1"; }

namespace {

namespace fs = std::filesystem;
using archive_writers::StoredMember;
using platform::ExtractedMember;
using platform::ExtractOutcome;
using tool_archives::Format;

const Format& Named(const std::string& name) {
  for (const Format& format : tool_archives::Formats()) {
    if (name == format.name) return format;
  }
  throw std::runtime_error("no format " + name);
}

// A tar written by libarchive: names and kinds exactly as given.
struct TarMember {
  std::string name;
  std::string data;
  bool symlink = false;
};
std::string Tar(const std::vector<TarMember>& members) {
  size_t room = 64 << 10;
  for (const TarMember& m : members) room += 2048 + m.data.size() + m.name.size();
  std::string out(room, '\0');
  size_t used = 0;
  archive* a = archive_write_new();
  archive_write_set_format_pax_restricted(a);
  archive_write_set_bytes_in_last_block(a, 1);
  archive_write_open_memory(a, out.data(), out.size(), &used);
  for (const TarMember& m : members) {
    archive_entry* e = archive_entry_new();
    archive_entry_set_pathname(e, m.name.c_str());
    archive_entry_set_perm(e, 0644);
    if (m.symlink) {
      archive_entry_set_filetype(e, AE_IFLNK);
      archive_entry_set_symlink(e, m.data.c_str());
    } else {
      archive_entry_set_filetype(e, AE_IFREG);
      archive_entry_set_size(e, static_cast<la_int64_t>(m.data.size()));
    }
    archive_write_header(a, e);
    if (!m.symlink) archive_write_data(a, m.data.data(), m.data.size());
    archive_entry_free(e);
  }
  archive_write_close(a);
  archive_write_free(a);
  out.resize(used);
  return out;
}

class HostileArchiveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(temp_.path / "tmp");
    fs::create_directories(temp_.path / "upload");
    setenv("TMPDIR", (temp_.path / "tmp").c_str(), 1);
  }
  void TearDown() override { unsetenv("TMPDIR"); }

  std::set<std::string> Tree() {
    std::set<std::string> tree;
    for (const auto& e : fs::recursive_directory_iterator(temp_.path)) tree.insert(e.path().string());
    return tree;
  }
  // Reads FILE_ID.DIZ from the bytes as an upload named `name`, checking
  // that nothing appears or goes anywhere under the test's directory (the
  // readers' temporary directories included).
  ExtractedMember Read(const std::string& bytes, const std::string& name = "A.ARC") {
    const fs::path path = temp_.path / "upload" / name;
    zip_fixtures::WriteBytes(path, bytes);
    const auto before = Tree();
    ExtractedMember member = platform::ReadMembers(path.string(), {"FILE_ID.DIZ"})[0];
    EXPECT_EQ(Tree(), before);
    EXPECT_LE(member.data.size(), platform::kExtractCap);
    fs::remove(path);
    return member;
  }

  zip_fixtures::TempDir temp_;
};

TEST_F(HostileArchiveTest, TraversalAndAbsoluteNamesAreMatchedByBaseNameAndWriteNothing) {
  for (const char* hostile : {"../FILE_ID.DIZ", "../../x/FILE_ID.DIZ", "/etc/FILE_ID.DIZ", "C:/FILE_ID.DIZ"}) {
    SCOPED_TRACE(hostile);
    const std::vector<StoredMember> members = {{hostile, "hostile\r\n"}};
    for (const char* format : {"RAR", "RAR5", "ZOO"}) {
      SCOPED_TRACE(format);
      const ExtractedMember m = Read(tool_archives::Make(Named(format), members));
      EXPECT_EQ(m.outcome, ExtractOutcome::kExtracted);
      EXPECT_EQ(m.data, "hostile\r\n");
    }
    const ExtractedMember tar = Read(Tar({{hostile, "hostile\r\n"}}));
    EXPECT_EQ(tar.outcome, ExtractOutcome::kExtracted);
    EXPECT_EQ(tar.data, "hostile\r\n");
  }
}

TEST_F(HostileArchiveTest, ASymbolicLinkMemberIsNoDescription) {
  EXPECT_EQ(Read(Tar({{"FILE_ID.DIZ", "/etc/passwd", true}})).outcome, ExtractOutcome::kNoMember);
  // A link to a folder, then a member "through" it: only its base name
  // counts, it is read from the archive, and nothing is followed.
  const ExtractedMember through = Read(Tar({{"docs", "/etc", true}, {"docs/FILE_ID.DIZ", "inside\r\n"}}));
  EXPECT_EQ(through.outcome, ExtractOutcome::kExtracted);
  EXPECT_EQ(through.data, "inside\r\n");
}

TEST_F(HostileArchiveTest, AHugeDescriptionIsCutAtTheCap) {
  const std::string big(16 << 20, 'B');
  for (const char* format : {"7Z", "TGZ", "TXZ", "RAR", "ARJ", "ZOO"}) {
    SCOPED_TRACE(format);
    const ExtractedMember m = Read(tool_archives::Make(Named(format), {{"FILE_ID.DIZ", big}}));
    EXPECT_EQ(m.outcome, ExtractOutcome::kExtracted);
    EXPECT_EQ(m.data, big.substr(0, platform::kExtractCap));
  }
}

TEST_F(HostileArchiveTest, ManyMembersAreReadToTheOneWanted) {
  std::vector<StoredMember> members;
  std::vector<TarMember> tar;
  for (int i = 0; i < 100000; ++i) members.push_back({"F" + std::to_string(i), "x"});
  for (int i = 0; i < 20000; ++i) tar.push_back({"F" + std::to_string(i), "x"});
  members.push_back({"FILE_ID.DIZ", "the last member\r\n"});
  tar.push_back({"FILE_ID.DIZ", "the last member\r\n"});
  EXPECT_EQ(Read(archive_writers::Rar4(members)).data, "the last member\r\n");
  EXPECT_EQ(Read(Tar(tar)).data, "the last member\r\n");
  // Through the external reader, a listing of 20,000 lines read as it comes.
  members.erase(members.begin() + 20000, members.end() - 1);
  EXPECT_EQ(Read(archive_writers::Zoo(members)).data, "the last member\r\n");
}

TEST_F(HostileArchiveTest, EncryptedArchivesSaySo) {
  const std::vector<StoredMember> members = {{"FILE_ID.DIZ", "secret\r\n"}};
  struct Case {
    const char* what;
    const char* command;
  };
  for (const Case& c : {Case{"7Z, data", "7z a -bd -bso0 -psecret OUT"}, Case{"7Z, names too", "7z a -bd -bso0 -psecret -mhe=on OUT"},
                        Case{"ARJ", "arj a -y -i -gsecret OUT >/dev/null"}}) {
    SCOPED_TRACE(c.what);
    const Format format{c.what[0] == '7' ? "7Z" : "ARJ", c.command};
    EXPECT_EQ(Read(tool_archives::Make(format, members)).outcome, ExtractOutcome::kEncrypted);
  }
  // RAR 4 with the member's "encrypted" flag set.
  EXPECT_EQ(Read(archive_writers::Rar4(members, 0, 0x0004)).outcome, ExtractOutcome::kEncrypted);
}

// Bytes no compressor can shrink.
std::string Noise(size_t size) {
  std::string bytes;
  uint32_t x = 7;
  while (bytes.size() < size) {
    x = x * 1103515245u + 12345u;
    bytes += static_cast<char>(x >> 24);
  }
  return bytes;
}

TEST_F(HostileArchiveTest, TruncatedArchivesSaySo) {
  const std::vector<StoredMember> members = {{"PROG.EXE", Noise(200000)}, {"FILE_ID.DIZ", "cut off\r\n"}};
  for (const Format& format : tool_archives::Formats()) {
    SCOPED_TRACE(format.name);
    const std::string whole = tool_archives::Make(format, members);
    EXPECT_EQ(Read(whole.substr(0, whole.size() / 2)).outcome, ExtractOutcome::kDamaged);
  }
}

TEST_F(HostileArchiveTest, OnePartOfAMultiVolumeSetGivesNoDescription) {
  const std::vector<StoredMember> members = {{"PROG.EXE", Noise(300000)}, {"FILE_ID.DIZ", "in the last part\r\n"}};
  // The first volume alone, as a board gets it.
  const Format seven{"7Z", "7z a -bd -bso0 -v100k OUT.v FILES && mv OUT.v.001 OUT"};
  EXPECT_NE(Read(tool_archives::Make(seven, members)).outcome, ExtractOutcome::kExtracted);
  const Format arj{"ARJ", "arj a -y -i -v100K OUT >/dev/null"};
  EXPECT_NE(Read(tool_archives::Make(arj, members)).outcome, ExtractOutcome::kExtracted);
  // A RAR 4 volume whose description goes on in the next one.
  const std::string rar = archive_writers::Rar4({{"FILE_ID.DIZ", Noise(5000)}}, 0x0001, 0x0002);
  EXPECT_NE(Read(rar.substr(0, rar.size() - 3000)).outcome, ExtractOutcome::kExtracted);
}

TEST_F(HostileArchiveTest, EscapeBytesInNamesAreOnlyBytes) {
  const std::string folder = "\x1B]0;owned\x07\x1B[2J";
  for (const char* format : {"RAR", "RAR5", "ZOO"}) {
    SCOPED_TRACE(format);
    EXPECT_EQ(Read(tool_archives::Make(Named(format), {{folder + "/FILE_ID.DIZ", "found\r\n"}})).data, "found\r\n");
    EXPECT_EQ(Read(tool_archives::Make(Named(format), {{"FILE_ID.DIZ\x1B[0m", "no\r\n"}})).outcome,
              ExtractOutcome::kNoMember);
  }
}

// A compressed file that holds no tar is no archive, not a damaged one.
TEST_F(HostileArchiveTest, ACompressedFileOfNoTarIsNoArchive) {
  const std::string bytes = tool_archives::Make(Named("TGZ"), {{"FILE_ID.DIZ", "x"}});
  const Format plain_gzip{"TGZ", "gzip -c FILES > OUT"};
  EXPECT_EQ(Read(tool_archives::Make(plain_gzip, {{"FILE_ID.DIZ", "only a file"}})).outcome,
            ExtractOutcome::kNotAnArchive);
  EXPECT_EQ(Read(bytes.substr(0, 4)).outcome, ExtractOutcome::kNotAnArchive);
}

TEST_F(HostileArchiveTest, AMissingReaderLeavesTypedEntry) {
  platform::ExtractOptions nowhere;
  nowhere.reader_dirs = {(temp_.path / "no-such-dir").string()};
  for (const char* format : {"ARJ", "ARC", "PAK", "ZOO"}) {
    SCOPED_TRACE(format);
    const fs::path path = temp_.path / "upload" / "A.ARC";
    zip_fixtures::WriteBytes(path, tool_archives::Make(Named(format), {{"FILE_ID.DIZ", "x"}}));
    EXPECT_EQ(platform::ReadMembers(path.string(), {"FILE_ID.DIZ"}, nowhere)[0].outcome, ExtractOutcome::kNoReader);
  }
}

}  // namespace

namespace {

// Stand-ins for lsar and unar: the listing names FILE_ID.DIZ as member 0,
// the reader does what the test says.
class ExternalReaderChildTest : public HostileArchiveTest {
 protected:
  platform::ExtractOptions Fake(const std::string& unar_body) {
    const fs::path bin = temp_.path / "bin";
    fs::create_directories(bin);
    zip_fixtures::FakeProgram(bin, "lsar",
                              "printf '{\\n  \"lsarContents\": [\\n    {\\n      \"XADFileName\": \"FILE_ID.DIZ\",\\n"
                              "      \"XADIndex\": 0\\n    }\\n  ]\\n}\\n'");
    zip_fixtures::FakeProgram(bin, "unar", unar_body);
    platform::ExtractOptions options;
    options.reader_dirs = {bin.string()};
    options.reader_timeout_ms = 1500;
    return options;
  }
  ExtractedMember ReadWith(const platform::ExtractOptions& options) {
    const fs::path path = temp_.path / "upload" / "A.ARJ";
    zip_fixtures::WriteBytes(path, tool_archives::Make(Named("ARJ"), {{"FILE_ID.DIZ", "x"}}));
    return platform::ReadMembers(path.string(), {"FILE_ID.DIZ"}, options)[0];
  }
};

TEST_F(ExternalReaderChildTest, RunsWithAnArgumentVectorInAPrivateDirectoryUnderLimits) {
  const ExtractedMember m =
      ReadWith(Fake(R"(printf '%s|' "$@"; pwd; ls -A | wc -l; ulimit -f; printf 'PATH=%s HOME=%s' "$PATH" "$HOME")"));
  ASSERT_EQ(m.outcome, ExtractOutcome::kExtracted);
  const std::string archive = (temp_.path / "upload" / "A.ARJ").string();
  const std::string args = "-o|-|-q|-nr|-i|--|" + archive + "|0|";
  ASSERT_EQ(m.data.substr(0, args.size()), args);
  const std::string rest = m.data.substr(args.size());
  const std::string dir = rest.substr(0, rest.find('\n'));
  EXPECT_EQ(dir.rfind((temp_.path / "tmp" / "rozodedu-unar-").string(), 0), 0u) << dir;
  EXPECT_EQ(rest.substr(dir.size()), "\n0\n0\nPATH=/usr/bin:/bin HOME=");
  EXPECT_FALSE(fs::exists(dir));  // removed afterwards
}

// Processes whose command line holds this text.
int ProcessesWith(const std::string& text) {
  int count = 0;
  for (const auto& e : fs::directory_iterator("/proc")) {
    const std::string cmdline = zip_fixtures::ReadBytes(e.path() / "cmdline");
    if (cmdline.find(text) != std::string::npos) ++count;
  }
  return count;
}

TEST_F(ExternalReaderChildTest, AHangingReaderIsKilledWithItsWholeGroup) {
  // A duration no other process has: the reader's own child is found by it.
  const std::string mark = "61." + std::to_string(getpid());
  const ExtractedMember m = ReadWith(Fake("sleep " + mark + " & wait"));
  EXPECT_EQ(m.outcome, ExtractOutcome::kTimedOut);
  int left = 1;
  for (int i = 0; i < 100 && left > 0; ++i) {
    left = ProcessesWith(mark);
    if (left > 0) usleep(20000);
  }
  EXPECT_EQ(left, 0) << "the reader's own child lives on";
  EXPECT_TRUE(fs::is_empty(temp_.path / "tmp"));
}

TEST_F(ExternalReaderChildTest, FloodIsCutAtTheCapAndFailureIsDamage) {
  ExtractedMember flood = ReadWith(Fake("exec cat /dev/zero"));
  EXPECT_EQ(flood.outcome, ExtractOutcome::kExtracted);
  EXPECT_EQ(flood.data, std::string(platform::kExtractCap, '\0'));
  EXPECT_EQ(ReadWith(Fake("echo partial; exit 1")).outcome, ExtractOutcome::kDamaged);
  // It can write no file: the limit is 0.
  EXPECT_EQ(ReadWith(Fake("echo x > written && echo made")).outcome, ExtractOutcome::kDamaged);
  EXPECT_TRUE(fs::is_empty(temp_.path / "tmp"));
}

}  // namespace

namespace {

// Found by fuzz_file_id: a 7Z header that makes libarchive ask for about
// 2 TB. The allocation fails (as it does in the program) and the archive
// counts as damaged; nothing more is used than for any other upload.
TEST_F(HostileArchiveTest, AHeaderAskingForTerabytesIsDamage) {
  const std::string bytes(
    "\x37\x7a\xbc\xaf\x27\x1c\x00\x04\x7b\xef\x19\x35\x9e\x00\x00\x00\x00\x00\x00\x00\x20\x00\x00\x00\x00\x00\x00\x74\x19\xfb\x7a\x01"
    "\x00\x2d\x6f\x6c\x64\x28\x6e\x61\x6d\x65\x0d\x0a\x53\x65\x64\x64\x72\x65\x20\x73\x65\x63\x69\x70\x74\x69\x6f\x6e\x0d\x0a\x73\x65"
    "\x63\x6f\x6e\x64\x20\x6c\x69\x6e\x65\x0a\x74\x68\x69\x72\x64\x09\x08\x00\x00\x81\x31\x07\xae\x0f\xd1\x1f\x19\x34\xa0\x90\xa0\x77"
    "\x5e\xc5\x40\x18\x8c\x95\x96\x50\xba\xe1\x44\xe6\x2c\x40\xc1\xc2\xe1\x23\x1c\x57\xe5\xed\xd6\xc4\x71\x3c\x82\xea\x2e\xa3\x0a\xe7"
    "\xaa\x88\x90\xee\x7a\x84\xfb\x94\x78\x06\xc0\x6d\xfc\x79\x9a\x70\xc6\x88\x08\x9c\x21\xcd\xfd\xb9\x8d\x32\xf1\xd1\x2e\x53\xf8\xee"
    "\xa6\xd5\xae\x73\xc4\x8d\xd6\xde\x5a\xcd\xb6\xc4\x3b\xfc\x14\xcb\x69\x32\x4a\xc1\x9c\xd2\x21\x24\xd4\x04\x94\x00\x00\x00\x17\x06"
    "\x32\x01\x09\x6c\x00\x07\x0b\x01\x00\x01\x23\xfd\xfe\xfe\xfa\xa2\xff\xef\xf6\x00\x0c\x7e\x0a\x01\x43\x4d\xb4\x9e\x00\x00",
      222);
  EXPECT_EQ(Read(bytes).outcome, ExtractOutcome::kDamaged);
}

}  // namespace
