// The archive extractor against real archives made in the tests, hostile
// ones among them: uploads come from strangers.
#include "platform/archive/pkunzip.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/archive/zip_fixtures.h"

namespace {

using namespace zip_fixtures;
using platform::ExtractedMember;
using platform::ExtractMember;
using platform::ExtractOptions;
using platform::ExtractOutcome;
using platform::ReadMembers;

// Serves both as the member asked for and as the name the output file must carry, so Extract,
// Output and the Names checks agree on one spelling.
constexpr const char* kDiz = "FILE_ID.DIZ";

// The archive, the target and a bystander directory are siblings under one temporary root. The
// target therefore lists just what an extraction put there, and a write that climbs out through
// ".." shows up in a place the tests look at. GoogleTest builds a new fixture object for each
// test, so nothing carries over between tests.
class PkunzipTest : public ::testing::Test {
 protected:
  void SetUp() override {
    archive_dir = temp.path / "upload";
    target = temp.path / "start";
    outside = temp.path / "outside";
    fs::create_directories(archive_dir);
    fs::create_directories(target);
    fs::create_directories(outside);
  }

  // Zip and Raw write to the same A.ZIP. A path kept from an earlier call names whatever archive
  // was built last, so a test that needs two archives must use them one after the other.
  fs::path Zip(const std::vector<Member>& members, const char* options = nullptr) {
    fs::path path = archive_dir / "A.ZIP";
    WriteZip(path, members, options);
    return path;
  }
  // For archives an ordinary writer would not produce: the test chooses the method, sizes, CRC and
  // flags itself, and they need not agree with the data.
  fs::path Raw(const std::vector<RawMember>& members) {
    fs::path path = archive_dir / "A.ZIP";
    WriteBytes(path, RawZip(members));
    return path;
  }
  // The result says whether a file was delivered, not whether it is complete: a member cut at the
  // cap still counts as true. Tests that need the reason for a failure call ReadMembers instead.
  bool Extract(const fs::path& archive, const ExtractOptions& options = {}) {
    return ExtractMember(archive.string(), kDiz, target.string(), options);
  }
  std::string Output() const { return ReadBytes(target / kDiz); }
  // Nothing at all in the target directory: no output, no temporary file.
  void ExpectNothingWritten() const {
    // The message operand is evaluated only when the expectation fails, which means the set has an
    // entry, so begin() is not dereferenced on an empty set.
    EXPECT_TRUE(Names(target).empty()) << *Names(target).begin();
    EXPECT_TRUE(Names(outside).empty());
  }

  TempDir temp;
  fs::path archive_dir, target, outside;
};

// ---- finding the member ---------------------------------------------------

struct FindCase {
  // Becomes part of the test's name after the generator below replaces spaces, so labels must
  // still differ once every character that is not alphanumeric has become an underscore.
  const char* label;
  std::vector<Member> members;
  std::string expected;
};

// Takes the directories and helpers from PkunzipTest and adds the parameter, so each FindCase runs
// in a temporary tree of its own.
class PkunzipFindTest : public PkunzipTest, public ::testing::WithParamInterface<FindCase> {};

TEST_P(PkunzipFindTest, MatchesBaseNameWithoutCaseAndPrefersTopLevel) {
  for (const char* options : {"zip:compression=store", "zip:compression=deflate"}) {
    SCOPED_TRACE(options);
    // Both rounds of the loop share one fixture. Without a fresh target, the file from the stored
    // round could satisfy the checks of the deflated round.
    fs::remove_all(target);
    fs::create_directories(target);
    ASSERT_TRUE(Extract(Zip(GetParam().members, options)));
    EXPECT_EQ(Output(), GetParam().expected);
    // The output always takes the name as asked for, whatever the stored case.
    EXPECT_EQ(Names(target), std::set<std::string>{kDiz});
  }
}

// Together the cases fix the order of preference: a top-level member wins wherever it stands in
// the archive, and among nested ones the first stored wins. With a/FILE_ID.DIZ first and
// FILE_ID.DIZ second the answer is "top"; with a/ and b/ alone it is "first". An empty member is
// still a find, not a miss.
INSTANTIATE_TEST_SUITE_P(
    Members, PkunzipFindTest,
    ::testing::Values(
        FindCase{"upper", {{"README.TXT", "no"}, {"FILE_ID.DIZ", "upper\r\n"}}, "upper\r\n"},
        FindCase{"lower", {{"file_id.diz", "lower"}}, "lower"},
        FindCase{"mixed", {{"File_Id.Diz", "mixed"}}, "mixed"},
        FindCase{"in a folder", {{"docs/", "", Member::kDirectory}, {"docs/file_id.diz", "nested"}}, "nested"},
        FindCase{"dos folder", {{"DOCS\\FILE_ID.DIZ", "backslash"}}, "backslash"},
        FindCase{"top after nested", {{"a/FILE_ID.DIZ", "nested"}, {"FILE_ID.DIZ", "top"}}, "top"},
        FindCase{"top before nested", {{"FILE_ID.DIZ", "top"}, {"a/FILE_ID.DIZ", "nested"}}, "top"},
        FindCase{"first nested", {{"a/FILE_ID.DIZ", "first"}, {"b/FILE_ID.DIZ", "second"}}, "first"},
        FindCase{"directory of that name skipped",
                 {{"FILE_ID.DIZ/", "", Member::kDirectory}, {"x/FILE_ID.DIZ", "file"}},
                 "file"},
        FindCase{"empty member", {{"FILE_ID.DIZ", ""}}, ""}),
    [](const auto& test_info) {
      // GoogleTest accepts only letters, digits and underscores in a parameter name, so "dos
      // folder" becomes "dos_folder".
      std::string name;
      // The cast matters because std::isalnum is undefined for negative values, which a plain char
      // can hold.
      for (char c : std::string(test_info.param.label)) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
      return name;
    });

TEST_F(PkunzipTest, NoSuchMemberWritesNothing) {
  // Near misses on both sides: one name has a suffix too many, another a prefix. The whole base
  // name has to match, not a part of it.
  EXPECT_FALSE(Extract(Zip({{"README.TXT", "x"}, {"FILE_ID.DIZ.BAK", "x"}, {"XFILE_ID.DIZ", "x"}})));
  ExpectNothingWritten();
}

TEST_F(PkunzipTest, SymlinkMemberIsNoFile) {
  EXPECT_FALSE(Extract(Zip({{"FILE_ID.DIZ", "/etc/passwd", Member::kSymlink}})));
  ExpectNothingWritten();
}

TEST_F(PkunzipTest, MemberNameMustBePlain) {
  fs::path archive = Zip({{"FILE_ID.DIZ", "x"}});
  // The archive does hold FILE_ID.DIZ, so a false here comes from the requested name itself.
  // "../FILE_ID.DIZ" in particular must be refused, not reduced to its base name and then found.
  for (const char* name : {"", ".", "..", "../FILE_ID.DIZ", "A/FILE_ID.DIZ", "A\\FILE_ID.DIZ"}) {
    EXPECT_FALSE(ExtractMember(archive.string(), name, target.string())) << name;
  }
  ExpectNothingWritten();
}

// ---- in memory ------------------------------------------------------------

// Several names in one reading, each with its own member; nothing is
// written anywhere, not even in the archive's own directory.
TEST_F(PkunzipTest, ReadMembersTakesEveryNameInMemoryAndWritesNothing) {
  // The order is chosen on purpose. The nested DESC.SDI comes before the top-level one, so a
  // reader that settled for the first match would return "nested sdi". The description is third in
  // the archive but first in the request, which shows that results follow the order of the names
  // asked for.
  fs::path archive = Zip({{"docs/DESC.SDI", "nested sdi"},
                          {"README.TXT", "read me"},
                          {"file_id.diz", "top diz"},
                          {"DESC.SDI", "top sdi"}});
  // Taken after Zip has written A.ZIP, so the archive itself belongs to the expected listing.
  const auto before = Names(archive_dir);
  const std::vector<ExtractedMember> read = ReadMembers(archive.string(), {kDiz, "DESC.SDI", "MISSING.TXT"});
  // An ASSERT, because the lines below index the vector and must not run on a shorter one.
  ASSERT_EQ(read.size(), 3u);
  EXPECT_EQ(read[0].outcome, ExtractOutcome::kExtracted);
  EXPECT_EQ(read[0].data, "top diz");
  EXPECT_EQ(read[1].outcome, ExtractOutcome::kExtracted);
  EXPECT_EQ(read[1].data, "top sdi");
  EXPECT_EQ(read[2].outcome, ExtractOutcome::kNoMember);
  EXPECT_EQ(Names(archive_dir), before);
  ExpectNothingWritten();
}

// ---- size cap -------------------------------------------------------------

TEST_F(PkunzipTest, MemberIsCutAtTheCap) {
  std::string big;
  // Numbered lines make each stretch of the text different, so output taken from the wrong offset
  // could not pass for the beginning.
  for (int i = 0; big.size() < 200 * 1024; ++i) big += "line " + std::to_string(i) + "\r\n";
  for (const char* options : {"zip:compression=store", "zip:compression=deflate"}) {
    SCOPED_TRACE(options);
    ASSERT_TRUE(Extract(Zip({{"FILE_ID.DIZ", big}}, options)));
    EXPECT_EQ(Output(), big.substr(0, platform::kExtractCap));
  }
  // The boundary: a member of exactly the cap's size must come through whole.
  std::string exact(platform::kExtractCap, 'x');
  ASSERT_TRUE(Extract(Zip({{"FILE_ID.DIZ", exact}})));
  EXPECT_EQ(Output(), exact);
}

// ---- never outside the target ---------------------------------------------

TEST_F(PkunzipTest, StoredPathNeverBuildsTheOutputPath) {
  // Both separators, a drive letter and an absolute path appear, each ending in the wanted base
  // name. The member is therefore found every time, and the question is just where its data lands.
  const char* hostile[] = {"../FILE_ID.DIZ", "../outside/FILE_ID.DIZ", "/etc/x/FILE_ID.DIZ",
                           "..\\..\\FILE_ID.DIZ", "C:\\FILE_ID.DIZ", "./../../FILE_ID.DIZ"};
  for (const char* name : hostile) {
    SCOPED_TRACE(name);
    // Each name has to produce its own file; one left over from the previous round would hide a
    // failure.
    fs::remove(target / kDiz);
    // Hand-made, so the names are stored exactly as written.
    ASSERT_TRUE(Extract(Raw({Stored(name, "hostile")})));
    EXPECT_EQ(Output(), "hostile");
    EXPECT_EQ(Names(target), std::set<std::string>{kDiz});
    EXPECT_TRUE(Names(outside).empty());
    // The target is temp/start, so "../FILE_ID.DIZ" taken literally would land here, and
    // "../outside/FILE_ID.DIZ" in the directory checked just above.
    EXPECT_FALSE(fs::exists(temp.path / kDiz));
    EXPECT_FALSE(fs::exists(archive_dir / kDiz));
  }
}

TEST_F(PkunzipTest, SymlinkInTheTargetIsNotFollowed) {
  fs::path victim = outside / "victim";
  WriteBytes(victim, "precious");
  fs::create_symlink(victim, target / kDiz);
  // The extraction is refused outright. Replacing the link with a regular file would spare the
  // victim too, but the checks below require the link itself to stay.
  EXPECT_FALSE(Extract(Zip({{"FILE_ID.DIZ", "evil"}})));
  EXPECT_EQ(ReadBytes(victim), "precious");
  EXPECT_TRUE(fs::is_symlink(target / kDiz));
  EXPECT_EQ(Names(target), std::set<std::string>{kDiz});

  // A dangling link is not created through either.
  fs::remove(target / kDiz);
  fs::remove(victim);
  fs::create_symlink(victim, target / kDiz);
  EXPECT_FALSE(Extract(Zip({{"FILE_ID.DIZ", "evil"}})));
  EXPECT_FALSE(fs::exists(victim));
}

TEST_F(PkunzipTest, ExistingOutputFollowsTheOverwriteSwitch) {
  fs::path archive = Zip({{"FILE_ID.DIZ", "new"}});
  WriteBytes(target / kDiz, "old");
  ExtractOptions keep;
  keep.overwrite = false;
  EXPECT_FALSE(Extract(archive, keep));
  EXPECT_EQ(Output(), "old");
  // The default options replace an existing file; keeping it has to be asked for.
  EXPECT_TRUE(Extract(archive));
  EXPECT_EQ(Output(), "new");
}

// DOS names ignore case, so the old file counts as the same one. The new data goes under the
// spelling already on disk, and no second file differing only in case appears beside it.
TEST_F(PkunzipTest, ExistingNameInOtherCaseIsTheOneReplaced) {
  WriteBytes(target / "file_id.diz", "old");
  EXPECT_TRUE(Extract(Zip({{"FILE_ID.DIZ", "new"}})));
  EXPECT_EQ(Names(target), std::set<std::string>{"file_id.diz"});
  EXPECT_EQ(ReadBytes(target / "file_id.diz"), "new");
}

TEST_F(PkunzipTest, ReadOnlyOutputAndDirectoryInItsPlaceStay) {
  fs::path archive = Zip({{"FILE_ID.DIZ", "new"}});
  WriteBytes(target / kDiz, "old");
  // The directory stays writable, and renaming over a file needs permission on the directory
  // alone. The file's own mode must therefore be respected for the old text to survive. For the
  // same reason the test can remove the file afterwards without changing its mode.
  chmod((target / kDiz).c_str(), 0444);
  EXPECT_FALSE(Extract(archive));
  EXPECT_EQ(Output(), "old");
  fs::remove(target / kDiz);
  fs::create_directory(target / kDiz);
  EXPECT_FALSE(Extract(archive));
  EXPECT_TRUE(fs::is_directory(target / kDiz));
  EXPECT_EQ(Names(target), std::set<std::string>{kDiz});
}

TEST_F(PkunzipTest, FailedWriteLeavesNoPartialFile) {
  fs::path archive = Zip({{"FILE_ID.DIZ", std::string(5000, 'x')}});
  WriteBytes(target / kDiz, "old");
  // A file size limit makes the write fail half-way.
  rlimit saved;
  getrlimit(RLIMIT_FSIZE, &saved);
  // By default SIGXFSZ ends the process. Ignored, it lets the write past the limit fail with an
  // error the extractor can handle.
  auto old_handler = signal(SIGXFSZ, SIG_IGN);
  // Only the soft limit is lowered, to 1000 bytes against a member of 5000. Keeping the hard limit
  // lets an unprivileged process raise it again.
  rlimit small{1000, saved.rlim_max};
  setrlimit(RLIMIT_FSIZE, &small);
  bool written = Extract(archive);
  // The limit covers the whole test process, so it is lifted and the handler restored before any
  // expectation runs; an early return in between would leave later tests under it.
  setrlimit(RLIMIT_FSIZE, &saved);
  signal(SIGXFSZ, old_handler);
  EXPECT_FALSE(written);
  EXPECT_EQ(Output(), "old");
  EXPECT_EQ(Names(target), std::set<std::string>{kDiz});
}

// ---- archives that are not what they claim --------------------------------

struct BadCase {
  // Used unchanged as the test name, unlike the labels of FindCase, so it may hold only letters,
  // digits and underscores.
  const char* label;
  // A plain function pointer, so the lambdas in the table cannot capture anything; what they need
  // on disk goes into the directory passed in.
  std::string (*make)(const fs::path& dir);
  ExtractOutcome outcome;
};

// The description comes first and PROGRAM.EXE with its 3000 bytes second. The cases below rely on
// that order when they cut from the end or change bytes near the start.
std::string GoodZipBytes(const fs::path& dir, const char* options) {
  std::string text;
  for (int i = 0; i < 200; ++i) text += "A description line that compresses well, number " + std::to_string(i) + "\r\n";
  WriteZip(dir / "good.zip", {{"FILE_ID.DIZ", text}, {"PROGRAM.EXE", std::string(3000, 'p')}}, options);
  return ReadBytes(dir / "good.zip");
}

class PkunzipBadArchiveTest : public PkunzipTest, public ::testing::WithParamInterface<BadCase> {};

TEST_P(PkunzipBadArchiveTest, GivesNoFileAndSaysWhy) {
  fs::path archive = archive_dir / "A.ZIP";
  WriteBytes(archive, GetParam().make(temp.path));
  // Some cases build their archive in this scratch file. For the others it does not exist, and
  // fs::remove just returns false.
  fs::remove(temp.path / "good.zip");
  EXPECT_FALSE(Extract(archive));
  ExpectNothingWritten();
  // ExtractMember gives a bare false, so the same archive is read again for the reason. The data
  // must be empty as well: part of a description recovered before the failure is not handed out.
  const std::vector<ExtractedMember> read = ReadMembers(archive.string(), {kDiz});
  ASSERT_EQ(read.size(), 1u);
  EXPECT_EQ(read[0].outcome, GetParam().outcome);
  EXPECT_EQ(read[0].data, "");
}

INSTANTIATE_TEST_SUITE_P(
    Archives, PkunzipBadArchiveTest,
    ::testing::Values(
        BadCase{"empty_file", [](const fs::path&) { return std::string(); }, ExtractOutcome::kNotAnArchive},
        BadCase{"empty_zip",
                [](const fs::path& dir) {
                  // A ZIP without members is still a valid archive and gives kNoMember, whereas a
                  // file of zero bytes is no archive at all.
                  WriteZip(dir / "good.zip", {});
                  return ReadBytes(dir / "good.zip");
                }, ExtractOutcome::kNoMember},
        BadCase{"text", [](const fs::path&) { return std::string("This is not an archive.\r\n"); }, ExtractOutcome::kNotAnArchive},
        BadCase{"end_record_only", [](const fs::path&) { return RawZip({}); }, ExtractOutcome::kNoMember},
        BadCase{"truncated",
                [](const fs::path& dir) {
                  std::string bytes = GoodZipBytes(dir, "zip:compression=deflate");
                  // A ZIP's end record without a comment is 22 bytes long, so cutting 30 takes it
                  // away along with the last 8 bytes of the central directory.
                  return bytes.substr(0, bytes.size() - 30);
                }, ExtractOutcome::kDamaged},
        BadCase{"cut_after_first_member",
                [](const fs::path& dir) {
                  // FILE_ID.DIZ whole, the archive's end gone.
                  std::string bytes = GoodZipBytes(dir, "zip:compression=store");
                  // The cut ends inside PROGRAM.EXE's 3000 stored bytes, since the directory and
                  // end record take up far less than 2000. An intact description does not rescue
                  // the archive.
                  return bytes.substr(0, bytes.size() - 2000);
                }, ExtractOutcome::kDamaged},
        BadCase{"corrupt_deflate_data",
                [](const fs::path& dir) {
                  std::string bytes = GoodZipBytes(dir, "zip:compression=deflate");
                  // The local header takes 30 bytes and the name 11, so offsets 0 to 40 stay as
                  // written and the member can still be found; the failure comes from reading it.
                  for (size_t i = 60; i < 120; ++i) bytes[i] = static_cast<char>(bytes[i] ^ 0x5A);
                  return bytes;
                }, ExtractOutcome::kDamaged},
        BadCase{"corrupt_stored_data",
                [](const fs::path& dir) {
                  std::string bytes = GoodZipBytes(dir, "zip:compression=store");
                  // Stored data has no structure that could break, so a single flipped bit shows
                  // only against the CRC.
                  bytes[100] = static_cast<char>(bytes[100] ^ 1);
                  return bytes;
                }, ExtractOutcome::kDamaged},
        BadCase{"wrong_size_in_directory",
                [](const fs::path&) {
                  RawMember m = Stored("FILE_ID.DIZ", "short");
                  // Claims 4,000,000 bytes for a member that holds five.
                  m.size = 4000000;
                  return RawZip({m});
                }, ExtractOutcome::kDamaged},
        BadCase{"encrypted",
                [](const fs::path& dir) {
                  WriteZip(dir / "good.zip", {{"FILE_ID.DIZ", "secret description"}}, "zip:encryption=zipcrypt",
                           "password");
                  return ReadBytes(dir / "good.zip");
                }, ExtractOutcome::kEncrypted},
        BadCase{"encrypted_aes",
                [](const fs::path& dir) {
                  WriteZip(dir / "good.zip", {{"FILE_ID.DIZ", "secret description"}}, "zip:encryption=aes256",
                           "password");
                  return ReadBytes(dir / "good.zip");
                }, ExtractOutcome::kEncrypted},
        BadCase{"random_bytes",
                [](const fs::path&) {
                  std::string bytes;
                  uint32_t x = 12345;
                  for (int i = 0; i < 5000; ++i) {
                    // Unsigned arithmetic wraps by definition and the seed is fixed, so every run
                    // tests the same bytes. The top byte is taken because the low bits of such a
                    // generator repeat quickly.
                    x = x * 1103515245u + 12345u;
                    bytes += static_cast<char>(x >> 24);
                  }
                  // RawZip with no members is just an end record, so its first four bytes are that
                  // record's signature. Standing at the very end with no record behind it, the
                  // signature must not make the noise count as a ZIP.
                  return bytes + RawZip({}).substr(0, 4);
                }, ExtractOutcome::kNotAnArchive}),
    [](const auto& test_info) { return std::string(test_info.param.label); });

TEST_F(PkunzipTest, ArchiveThatIsNoRegularFileIsNotOpened) {
  EXPECT_FALSE(Extract(archive_dir / "MISSING.ZIP"));
  EXPECT_FALSE(Extract(archive_dir));
  // A FIFO would block an open for reading forever.
  fs::path fifo = archive_dir / "FIFO.ZIP";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
  EXPECT_FALSE(Extract(fifo));
  ExpectNothingWritten();
}

TEST_F(PkunzipTest, MissingTargetDirectoryWritesNothing) {
  // The check covers the parent directory, so it also shows that the missing folder was not
  // created.
  EXPECT_FALSE(ExtractMember(Zip({{"FILE_ID.DIZ", "x"}}).string(), kDiz, (target / "gone").string()));
  ExpectNothingWritten();
}

// ---- the unzip fallback ---------------------------------------------------

class PkunzipFallbackTest : public PkunzipTest {
 protected:
  // A stand-in for unzip; its output becomes the member.
  ExtractOptions Fake(const std::string& body) {
    ExtractOptions options;
    // The first candidate does not exist, so every test using Fake also needs the search to move
    // on to the second.
    options.unzip_candidates = {(temp.path / "missing-unzip").string(),
                                FakeProgram(temp.path, "unzip", body).string()};
    options.unzip_timeout_ms = 1500;  // short, with room for a loaded machine
    return options;
  }
};

TEST_F(PkunzipFallbackTest, Deflate64MemberComesThroughRealUnzip) {
  if (access("/usr/bin/unzip", X_OK) != 0) GTEST_SKIP() << "Info-ZIP unzip is not installed";
  std::string text = "Deflate64 description\r\nsecond line\r\n";
  // The test without any unzip below shows that this method is not read without the external
  // program, so text arriving here came through it. The nested, mixed-case name must still give an
  // output named as requested.
  ASSERT_TRUE(Extract(Raw({Stored("README.TXT", "x"), Deflate64("Docs/File_Id.Diz", text)})));
  EXPECT_EQ(Output(), text);
  EXPECT_EQ(Names(target), std::set<std::string>{kDiz});
}

TEST_F(PkunzipFallbackTest, RealUnzipFindsMemberInDosFolder) {
  if (access("/usr/bin/unzip", X_OK) != 0) GTEST_SKIP() << "Info-ZIP unzip is not installed";
  ASSERT_TRUE(Extract(Raw({Deflate64("DOCS\\FILE_ID.DIZ", "dos folder")})));
  EXPECT_EQ(Output(), "dos folder");
}

TEST_F(PkunzipFallbackTest, RealUnzipOutputIsCutAtTheCap) {
  if (access("/usr/bin/unzip", X_OK) != 0) GTEST_SKIP() << "Info-ZIP unzip is not installed";
  std::string big(300 * 1024, 'd');
  ASSERT_TRUE(Extract(Raw({Deflate64("FILE_ID.DIZ", big)})));
  EXPECT_EQ(Output(), big.substr(0, platform::kExtractCap));
}

TEST_F(PkunzipFallbackTest, RealUnzipFailureGivesNoFile) {
  if (access("/usr/bin/unzip", X_OK) != 0) GTEST_SKIP() << "Info-ZIP unzip is not installed";
  // Implode (6) with bytes that are no imploded data, and deflate64 whose
  // CRC does not match.
  RawMember imploded{"FILE_ID.DIZ", 6, "\x05\x00\xff\x13garbage", 0x12345678, 100, 0};
  RawMember bad_crc = Deflate64("FILE_ID.DIZ", "text");
  // The data still unpacks to the right text and only the checksum disagrees. unzip can have
  // printed that text before it notices, so its exit status has to decide, not the presence of
  // output.
  bad_crc.crc ^= 1;
  for (const RawMember& m : {imploded, bad_crc}) {
    EXPECT_FALSE(Extract(Raw({m})));
    ExpectNothingWritten();
  }
}

TEST_F(PkunzipFallbackTest, UnsupportedMethodRunsUnzipWithAnArgumentVectorAndCleanEnvironment) {
  // The script prints a bar after each argument, so the boundaries are visible: a command line
  // split by a shell would break "a dir" in two.
  ExtractOptions options = Fake(R"(printf '%s|' "$@"; printf 'PATH=%s HOME=%s LANG=%s' "$PATH" "$HOME" "$LANG")");
  fs::path archive = Raw({RawMember{"a dir/[x]/file_id.diz", 6, "??", 0, 2, 0}});
  ASSERT_TRUE(Extract(archive, options));
  // unzip takes member names as patterns: the brackets are escaped, and a
  // folder separator matches a DOS one too.
  EXPECT_EQ(Output(), "-p|--|" + archive.string() + R"(|a dir[/\\]\[x\][/\\]file_id.diz|)" +
                          "PATH=/usr/bin:/bin HOME= LANG=C");
}

TEST_F(PkunzipFallbackTest, ChildStartsWithoutTheParentsDescriptorsOrTerminal) {
  // An inherited descriptor would show up as an extra number in the listing. Opening /dev/tty
  // succeeds only with a controlling terminal, and the subshell keeps a failed exec from ending
  // the script.
  ExtractOptions options =
      Fake("ls /proc/self/fd | tr '\\n' ' '; if (exec 3</dev/tty) 2>/dev/null; then echo tty; fi");
  ASSERT_TRUE(Extract(Raw({Deflate64("FILE_ID.DIZ", "x")}), options));
  // 0, 1, 2 and the descriptor ls reads the directory with.
  EXPECT_EQ(Output(), "0 1 2 3 ");
}

TEST_F(PkunzipFallbackTest, ChildFailureHangAndFloodAreHandled) {
  fs::path archive = Raw({Deflate64("FILE_ID.DIZ", "x")});
  EXPECT_FALSE(Extract(archive, Fake("echo partial; exit 1")));
  EXPECT_FALSE(Extract(archive, Fake("kill -9 $$")));
  // Output followed by a hang: what was already printed does not count once the 1500 ms are over.
  EXPECT_FALSE(Extract(archive, Fake("echo partial; exec sleep 30")));
  // With its standard output redirected, the child can bring the extractor to the end of output
  // while still running, so the time limit must also cover the wait for its exit.
  EXPECT_FALSE(Extract(archive, Fake("exec sleep 30 >/dev/null")));
  ExpectNothingWritten();
  // The child never finishes by itself, yet this is a success: reaching the cap completes the
  // member, and how the child ends no longer matters.
  ASSERT_TRUE(Extract(archive, Fake("exec cat /dev/zero")));
  EXPECT_EQ(Output(), std::string(platform::kExtractCap, '\0'));
}

TEST_F(PkunzipFallbackTest, ChildRunsUnderResourceLimits) {
  // A file size limit does not apply to pipes, which is why the script can still print its three
  // lines under a limit of 0.
  ASSERT_TRUE(Extract(Raw({Deflate64("FILE_ID.DIZ", "x")}), Fake("ulimit -f; ulimit -c; ulimit -t")));
  EXPECT_EQ(Output(), "0\n0\n2\n");  // CPU seconds: the timeout rounded up
}

TEST_F(PkunzipFallbackTest, NoUnzipInstalledGivesNoFile) {
  ExtractOptions options;
  // The second candidate exists but is a directory. Directories usually carry execute permission,
  // so testing for that alone would accept it.
  options.unzip_candidates = {(temp.path / "missing").string(), archive_dir.string()};
  EXPECT_FALSE(Extract(Raw({Deflate64("FILE_ID.DIZ", "x")}), options));
  ExpectNothingWritten();
}

TEST_F(PkunzipFallbackTest, NamesUnzipWouldMisreadAreNotPassed) {
  // Had the program been started, "ran" would have become the description. The empty target
  // therefore shows that it was not.
  ExtractOptions options = Fake("echo ran");
  // The names cover a leading dash that reads as an option, a byte outside ASCII and a control
  // character. They are refused although a "--" precedes the name on the command line.
  for (const char* stored : {"-d/FILE_ID.DIZ", "-x/FILE_ID.DIZ", "caf\xe9/FILE_ID.DIZ", "tab\t/FILE_ID.DIZ"}) {
    SCOPED_TRACE(stored);
    EXPECT_FALSE(Extract(Raw({Deflate64(stored, "x")}), options));
    ExpectNothingWritten();
  }
}

TEST_F(PkunzipFallbackTest, EncryptedMemberInOldMethodIsNotHandedToUnzip) {
  RawMember m = Deflate64("FILE_ID.DIZ", "x");
  // Bit 0 of a ZIP member's flags marks it as encrypted. unzip would ask for a password, and
  // nobody is there to answer.
  m.flags = 1;
  EXPECT_FALSE(Extract(Raw({m}), Fake("echo ran")));
  ExpectNothingWritten();
}

}  // namespace
