// The board writer that every board fixture comes from, and the temporary
// board around it: a fault here would make other tests pass or fail for
// the wrong reason, so the records, archives and listings are checked byte
// for byte.
#include "mkboard/board_writer.h"

#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/dos/dos.h"
#include "support/temp_board.h"

namespace {

namespace fs = std::filesystem;
using testing_support::TempBoard;

// Reads a host file whole, in binary so that line ends and NUL bytes come through unchanged. A
// file that can't be opened gives an empty string, so callers that expect content check the size
// first.
std::string ReadHost(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Builds the time stamp expected of a file from local calendar fields. struct tm counts years from
// 1900 and months from 0, so 1999, 3, 7 becomes 99, 2, 7. tm_isdst = -1 lets mktime work out
// summer time itself; a fixed 0 would be an hour off for dates inside it.
time_t LocalTime(int y, int mo, int d, int h, int mi, int s) {
  std::tm tm{};
  tm.tm_year = y - 1900;
  tm.tm_mon = mo - 1;
  tm.tm_mday = d;
  tm.tm_hour = h;
  tm.tm_min = mi;
  tm.tm_sec = s;
  tm.tm_isdst = -1;
  return std::mktime(&tm);
}

// An empty directory for the writer when no TempBoard is wanted.
struct OutDir {
  // mkdtemp fills in the X's in place, so on success pattern itself holds the new name; on failure
  // path is left empty. The parent comes from temp_directory_path(), which follows TMPDIR.
  OutDir() {
    std::string pattern = fs::temp_directory_path().string() + "/mkboard-test-XXXXXX";
    path = mkdtemp(pattern.data()) ? pattern : "";
  }
  // The error_code overload keeps the destructor from throwing when something can't be removed.
  ~OutDir() {
    std::error_code ec;
    fs::remove_all(path, ec);
  }
  bool Empty() const { return fs::is_empty(path); }
  std::string path;
};

// ---- configuration records ---------------------------------------------

// A record of the given size, all `fill`, with bytes set at offsets.
std::string Expected(size_t size, char fill, const std::map<size_t, std::string>& at) {
  // Each replacement is as long as the bytes it covers, so the record keeps its size as long as
  // they fit inside it. Bytes that run past the end make the string longer, and the comparison
  // then fails; an offset beyond the end throws. The map applies entries in offset order, so on an
  // overlap the higher offset wins.
  std::string record(size, fill);
  for (const auto& [offset, bytes] : at) record.replace(offset, bytes.size(), bytes);
  return record;
}

TEST(BoardWriterRecords, SystemRecordHoldsItsTwoFieldsAmongReservedBytes) {
  // With 0xAA as the reserved byte, a stray write anywhere outside offsets 27 and 155 shows up as
  // a difference. A zero fill would hide a stray zero.
  TempBoard board("system C:\\BBS\\ desc_lines=7 conversion=0x80 reserved=0xAA\n");
  EXPECT_EQ(board.Read("C:\\BBS\\KDSYSTEM.DAT"),
            Expected(256, '\xAA', {{27, "\x07"}, {155, "\x80"}}));
}

TEST(BoardWriterRecords, NodeRecordStoresCountedPathsExactlyAsWritten) {
  TempBoard board(
      "board C:\\BBS\\\n"
      "node keep_colour=on system_path='c: \\bbs' cdlist=C:\\BBS\\CDLIST\\ reserved=0xAA\n");
  // The field bytes after each text stay reserved.
  EXPECT_EQ(board.Read("C:\\BBS\\KDNODE.DAT"),
            Expected(512, '\xAA', {{4, "\x01"}, {18, "\x07" "c: \\bbs"}, {47, "\x0E" "C:\\BBS\\CDLIST\\"}}));
}

TEST(BoardWriterRecords, AreasFollowEachOtherInStatementOrder) {
  TempBoard board(
      "board C:\\BBS\\\n"
      "area \"New uploads\" path=C:\\FILES\\NEW\\\n"
      "area 'Shareware CD' path=d:\\share cdrom\n");
  // Two area statements give two 256-byte records in one file. Within a record the name's count is
  // at 2, the path's count at 43 and the CD-ROM flag at 167. Unlike the first area, the second
  // sets the flag, and its lower-case path without a final backslash is kept as given.
  std::string areas = board.Read("C:\\BBS\\KDFAREA.DAT");
  ASSERT_EQ(areas.size(), 512u);
  EXPECT_EQ(areas.substr(0, 256), Expected(256, '\0', {{2, "\x0B" "New uploads"}, {43, "\x0D" "C:\\FILES\\NEW\\"}}));
  EXPECT_EQ(areas.substr(256), Expected(256, '\0', {{2, "\x0C" "Shareware CD"}, {43, "\x08" "d:\\share"}, {167, "\x01"}}));
}

TEST(BoardWriterRecords, LongestTextsFillTheirFields) {
  // Each text is at its limit, so an error of one byte would run into the next field: the node's
  // path takes 18 + 1 + 28 = 47, exactly where the cdlist count begins, and the area's name takes
  // 2 + 1 + 40 = 43, where its path count begins. A count of 255 is also the largest that one byte
  // can hold.
  std::string path28(28, 'P'), name40(40, 'N'), path60(60, 'A'), list255(255, 'L');
  TempBoard board("node system_path=" + path28 + " cdlist=" + list255 + "\narea " + name40 + " path=" + path60 + "\n");
  std::string node = board.Read("C:\\KDNODE.DAT");
  EXPECT_EQ(node, Expected(512, '\0', {{18, "\x1C" + path28}, {47, "\xFF" + list255}}));
  std::string area = board.Read("C:\\KDFAREA.DAT");
  EXPECT_EQ(area, Expected(256, '\0', {{2, "\x28" + name40}, {43, "\x3C" + path60}}));
}

TEST(BoardWriterRecords, SeveralRecordsPatchesAndTrailingBytes) {
  // A patch is an offset, decimal or 0x hexadecimal, and then hexadecimal bytes. The second node
  // takes two of them: 18 overwrites the path's count and 0x1FF = 511 the record's last byte. The
  // option may be repeated, unlike size=.
  TempBoard board(
      "board C:\\BBS\\\n"
      "node system_path=C:\\BBS\\\n"
      "node system_path=C:\\OTHER\\ patch=18:FF patch=0x1FF:02\n"
      "area One path=C:\\ONE\\\n"
      "append C:\\BBS\\KDFAREA.DAT size=44 fill=0x55\n");
  std::string nodes = board.Read("C:\\BBS\\KDNODE.DAT");
  ASSERT_EQ(nodes.size(), 1024u);
  // The first node must stay as its own statement made it: the patches belong to the second record
  // and count from that record's start, not from the start of the file.
  EXPECT_EQ(nodes.substr(0, 512), Expected(512, '\0', {{18, "\x07" "C:\\BBS\\"}}));
  // patch= runs after the fields, so it can break them; it may reach the
  // record's last byte but not beyond.
  EXPECT_EQ(nodes.substr(512), Expected(512, '\0', {{18, "\xFF" "C:\\OTHER\\"}, {511, "\x02"}}));
  // The 44 appended bytes follow the 256-byte area record directly, giving 300, a file that ends
  // in a partial record.
  std::string areas = board.Read("C:\\BBS\\KDFAREA.DAT");
  ASSERT_EQ(areas.size(), 300u);
  EXPECT_EQ(areas.substr(256), std::string(44, '\x55'));
}

TEST(BoardWriterRecords, PatchPastTheRecordIsRefused) {
  OutDir out;
  // Offset 511 is still inside the 512-byte record, but the second byte would land on 512. The
  // whole run has to fit, not just its start.
  EXPECT_THROW(mkboard::WriteBoard("node patch=0x1FF:0102\n", out.path), std::runtime_error);
}

// ---- plain files, directories, paths, dates --------------------------------

struct FileCase {
  // Becomes the last part of the test's name, so labels must stay different once their punctuation
  // is replaced.
  const char* label;
  std::string description;
  const char* dos_path;
  // A std::string rather than a C string, so that expected content can hold NUL bytes.
  std::string bytes;
};

class BoardWriterFiles : public ::testing::TestWithParam<FileCase> {};

TEST_P(BoardWriterFiles, WritesTheBytesAsked) {
  const FileCase& c = GetParam();
  TempBoard board(c.description);
  EXPECT_EQ(board.Read(c.dos_path), c.bytes);
}

// Several cases come in pairs: double quotes and a plain <<EOF block decode backslash escapes,
// while single quotes and <<'EOF' keep them as typed. Blanks around a block's lines are content,
// yet the closing word is still recognised with blanks around it. The hex case passes its length
// of 4 explicitly, because the expected bytes contain a NUL that would otherwise end the literal
// early.
INSTANTIATE_TEST_SUITE_P(
    Contents, BoardWriterFiles,
    ::testing::Values(
        FileCase{"fill", "file C:\\A.DAT size=5 fill=0x41", "C:\\A.DAT", "AAAAA"},
        FileCase{"empty", "file C:\\A.DAT", "C:\\A.DAT", ""},
        FileCase{"escapes", "file C:\\A.DAT content=\"a\\\\b\\r\\n\\x1A\\x02\\\"\\t\"", "C:\\A.DAT",
                 std::string("a\\b\r\n\x1A\x02\"\t")},
        FileCase{"raw quotes keep backslashes", "file C:\\A.DAT content='a\\r\\n'", "C:\\A.DAT", "a\\r\\n"},
        FileCase{"hex", "file C:\\A.DAT hex=\"4b 44 00 ff\"", "C:\\A.DAT", std::string("KD\0\xFF", 4)},
        FileCase{"block ends lines with CR LF", "file C:\\A.TXT <<EOF\n  one\\x02\n\ntwo  \nEOF\n", "C:\\A.TXT",
                 "  one\x02\r\n\r\ntwo  \r\n"},
        FileCase{"raw block", "file C:\\A.TXT eol=lf <<'EOF'\n\\x02 stays\n  EOF  \n", "C:\\A.TXT", "\\x02 stays\n"},
        FileCase{"append", "file C:\\A.TXT content=ab\nappend C:\\A.TXT content=cd", "C:\\A.TXT", "abcd"},
        FileCase{"lower-case host names as written", "file c:\\files\\new\\readme.1st content=x",
                 "C:\\files\\new\\readme.1st", "x"},
        FileCase{"comments and blank lines", "# board\n\nfile C:\\A.TXT content=\"# kept\" # dropped\n", "C:\\A.TXT",
                 "# kept"}),
    [](const ::testing::TestParamInfo<FileCase>& param_info) {
      // GoogleTest refuses parameter names with blanks or punctuation such as a hyphen, so
      // "lower-case host names as written" becomes lower_case_host_names_as_written. The cast
      // matters because isalnum is undefined for negative char values.
      std::string name;
      for (const char* p = param_info.param.label; *p; ++p) name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
      return name;
    });

TEST(BoardWriterFileOptions, SizeWithoutFillIsAFixedRunOfBytes) {
  // Two separate directories get the same statement, so equal bytes show that the content depends
  // on neither the place nor the run. The last check rules out a single byte repeated 4096 times,
  // which would be equal as well.
  OutDir first, second;
  mkboard::WriteBoard("file C:\\A.BIN size=4096", first.path);
  mkboard::WriteBoard("file C:\\A.BIN size=4096", second.path);
  std::string a = ReadHost(first.path + "/c/A.BIN");
  ASSERT_EQ(a.size(), 4096u);
  EXPECT_EQ(a, ReadHost(second.path + "/c/A.BIN"));
  EXPECT_NE(a.find_first_not_of(a[0]), std::string::npos);
}

TEST(BoardWriterFileOptions, DatesReadOnlyAndDirectories) {
  // The three files cover the defaults. A.TXT gives date and time in full; B.TXT gives neither and
  // gets 2000-01-01 at noon; C.TXT is first dated 09:00 and then appended to with a date alone,
  // which moves it to the new date at noon instead of keeping 09:00. B.TXT is made read-only by a
  // later statement, A.TXT by its own flag.
  TempBoard board(
      "dir C:\\EMPTY\\\n"
      "dir C:\\LOCKED\\ readonly\n"
      "file C:\\FILES\\A.TXT date=1999-03-07 time=12:30:44 readonly\n"
      "file C:\\FILES\\B.TXT\n"
      "file C:\\FILES\\C.TXT date=2000-01-01 time=09:00\n"
      "append C:\\FILES\\C.TXT content=x date=2001-02-03\n"
      "readonly C:\\FILES\\B.TXT\n");
  struct stat st{};
  ASSERT_EQ(stat(board.Host("C:\\FILES\\A.TXT").c_str(), &st), 0);
  EXPECT_EQ(st.st_mtime, LocalTime(1999, 3, 7, 12, 30, 44));
  // 0222 covers the write bits of owner, group and others, so none may remain. The mode is
  // examined instead of trying to write, because root can write to a read-only file.
  EXPECT_EQ(st.st_mode & 0222, 0u);
  ASSERT_EQ(stat(board.Host("C:\\FILES\\B.TXT").c_str(), &st), 0);
  EXPECT_EQ(st.st_mtime, LocalTime(2000, 1, 1, 12, 0, 0));
  EXPECT_EQ(st.st_mode & 0222, 0u);
  ASSERT_EQ(stat(board.Host("C:\\FILES\\C.TXT").c_str(), &st), 0);
  EXPECT_EQ(st.st_mtime, LocalTime(2001, 2, 3, 12, 0, 0));
  // The counterpart to the read-only checks: a file without the flag keeps its owner's write bit,
  // even after an append.
  EXPECT_NE(st.st_mode & 0200, 0u);
  EXPECT_TRUE(fs::is_directory(board.Host("C:\\EMPTY")));
  ASSERT_EQ(stat(board.Host("C:\\LOCKED").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0222, 0u);
}

TEST(BoardWriterPaths, DriveLettersBecomeLowerCaseDirectories) {
  OutDir out;
  // Each drive is introduced in a different way: D by a drive statement, C by the board and E by a
  // file alone. D comes first here, yet the expected value starts with C, so the result doesn't
  // follow statement order. Only the drive letter is lowered; Bbs keeps its case.
  std::string description = "drive D\nboard c:\\Bbs\\\nfile E:\\X\\Y.TXT\n";
  EXPECT_EQ(mkboard::WriteBoard(description, out.path), out.path + "/c/Bbs");
  EXPECT_EQ(mkboard::DrivesValue(out.path, description),
            "C=" + out.path + "/c;D=" + out.path + "/d;E=" + out.path + "/e");
  EXPECT_TRUE(fs::is_directory(out.path + "/d"));
  EXPECT_TRUE(fs::exists(out.path + "/e/X/Y.TXT"));
  EXPECT_EQ(mkboard::HostPath(out.path, "d:\\SHARE\\a.zip"), out.path + "/d/SHARE/a.zip");
  EXPECT_EQ(mkboard::HostPath(out.path, "C:\\"), out.path + "/c");
  // A path with .. is refused rather than resolved, since this one would climb above the drive's
  // directory. The next path has no drive letter, so there is no directory to put it under.
  EXPECT_THROW(mkboard::HostPath(out.path, "C:\\A\\..\\..\\B"), std::runtime_error);
  EXPECT_THROW(mkboard::HostPath(out.path, "\\FILES\\A"), std::runtime_error);
}

TEST(BoardWriterPaths, BoardDefaultsToTheRootOfC) {
  OutDir out;
  EXPECT_EQ(mkboard::WriteBoard("node\n", out.path), out.path + "/c");
  EXPECT_TRUE(fs::exists(out.path + "/c/KDNODE.DAT"));
  // Drive C is listed even for an empty description, in keeping with a board that defaults to C's
  // root.
  EXPECT_EQ(mkboard::DrivesValue(out.path, ""), "C=" + out.path + "/c");
}

// ---- archives -------------------------------------------------------------

struct ZipMember {
  std::string name;
  std::string bytes;
  time_t mtime = 0;
  bool directory = false;
};

// Reads an archive back through libarchive with ZIP as its one enabled format. The loop stops at
// the end of the archive and also at any header that isn't ARCHIVE_OK, so a damaged archive gives
// a shorter list; callers should check the member count before indexing.
std::vector<ZipMember> ReadZip(const std::string& path) {
  std::vector<ZipMember> members;
  archive* a = archive_read_new();
  archive_read_support_format_zip(a);
  EXPECT_EQ(archive_read_open_filename(a, path.c_str(), 4096), ARCHIVE_OK) << archive_error_string(a);
  archive_entry* entry = nullptr;
  while (archive_read_next_header(a, &entry) == ARCHIVE_OK) {
    ZipMember m;
    // The entry belongs to the reader and is reused for the next header, so its fields are copied
    // into m here.
    m.name = archive_entry_pathname(entry);
    m.mtime = archive_entry_mtime(entry);
    m.directory = archive_entry_filetype(entry) == AE_IFDIR;
    char buffer[4096];
    la_ssize_t n;
    while ((n = archive_read_data(a, buffer, sizeof buffer)) > 0) m.bytes.append(buffer, static_cast<size_t>(n));
    members.push_back(m);
  }
  archive_read_free(a);
  return members;
}

TEST(BoardWriterZip, ReadsBackWithItsMembersDatesAndFileIdDiz) {
  // The members cover the inheritance of dates and the forms a name can take. TOOLS.EXE has no
  // date and takes the archive's; READ.ME has its own. A backslash becomes the slash that ZIP
  // names use, and a final one makes a directory. Each quoted diz text becomes one CR LF line, so
  // the empty third text adds a blank line.
  TempBoard board(
      "zip C:\\FILES\\NEW\\TOOLS.ZIP date=1999-03-07 time=12:30\n"
      "  member TOOLS.EXE size=1000 fill=0x90\n"
      "  member DOCS\\READ.ME content=\"hi\\r\\n\" date=1998-12-31 time=23:58\n"
      "  member EMPTY\\\n"
      "  diz \"Handy tools\" \"  indented, kept\" \"\"\n"
      "end\n");
  std::string host = board.Host("C:\\FILES\\NEW\\TOOLS.ZIP");
  std::vector<ZipMember> members = ReadZip(host);
  ASSERT_EQ(members.size(), 4u);
  time_t zip_time = LocalTime(1999, 3, 7, 12, 30, 0);
  EXPECT_EQ(members[0].name, "TOOLS.EXE");
  EXPECT_EQ(members[0].bytes, std::string(1000, '\x90'));
  EXPECT_EQ(members[0].mtime, zip_time);
  EXPECT_EQ(members[1].name, "DOCS/READ.ME");
  EXPECT_EQ(members[1].bytes, "hi\r\n");
  EXPECT_EQ(members[1].mtime, LocalTime(1998, 12, 31, 23, 58, 0));
  EXPECT_EQ(members[2].name, "EMPTY/");
  EXPECT_TRUE(members[2].directory);
  EXPECT_EQ(members[3].name, "FILE_ID.DIZ");
  EXPECT_EQ(members[3].bytes, "Handy tools\r\n  indented, kept\r\n\r\n");
  struct stat st{};
  ASSERT_EQ(stat(host.c_str(), &st), 0);
  // The archive's date also goes on the host file itself, not just on the members inside.
  EXPECT_EQ(st.st_mtime, zip_time);
}

TEST(BoardWriterZip, MethodIsStoredInEveryLocalHeader) {
  const struct {
    const char* option;
    uint16_t method;
  } cases[] = {{"", 8}, {" method=deflate", 8}, {" method=store", 0}};
  // The empty option shows the default: no method= gives 8, deflate, the same as asking for it;
  // store gives 0.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.option);
    TempBoard board(std::string("zip C:\\A.ZIP") + c.option +
                    "\n member A.TXT size=300 fill=0x41\n diz <<EOF\nOne line\nEOF\nend\n");
    std::string bytes = board.Read("C:\\A.ZIP");
    // A local header has 30 fixed bytes before its name, so this check must come before the
    // indexing below. The method is the little-endian pair at offsets 8 and 9 of the first header;
    // the uint8_t casts stop a negative char from spreading its sign into the result. The end
    // record is 22 bytes when it has no comment, which is where the last check looks for its
    // signature.
    ASSERT_GT(bytes.size(), 30u);
    ASSERT_EQ(bytes.substr(0, 4), std::string("PK\x03\x04"));
    auto method = static_cast<uint16_t>(static_cast<uint8_t>(bytes[8]) | static_cast<uint8_t>(bytes[9]) << 8);
    EXPECT_EQ(method, c.method);
    std::vector<ZipMember> members = ReadZip(board.Host("C:\\A.ZIP"));
    ASSERT_EQ(members.size(), 2u);
    EXPECT_EQ(members[0].bytes, std::string(300, 'A'));
    EXPECT_EQ(members[1].bytes, "One line\r\n");
    // The writer's blocks are not padded: the file ends with the archive.
    EXPECT_EQ(bytes.substr(bytes.size() - 22, 4), std::string("PK\x05\x06"));
  }
}

// ---- listings ---------------------------------------------------------------

TEST(BoardWriterListing, EntryLinesKeepTheirColumns) {
  const struct {
    uint64_t size;
    const char* column;  // columns 13-21
  } cases[] = {{0, "    0,000"}, {7, "    0,007"},   {999, "    0,999"},   {1000, "    1,000"},   {65535, "   65,535"},
               {999999, "  999,999"}, {1000000, "1,000,000"}, {9999999, "9,999,999"}, {12345678, "12345,678"}};
  // The size is right-aligned in nine characters and has at least four digits, so 7 is written
  // 0,007. Seven digits just fit with both commas, as in 9,999,999. An eighth would need ten
  // characters, so the millions comma is dropped and 12345678 becomes 12345,678.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.size);
    TempBoard board("listing C:\\L.BBS\n entry A.TXT " + std::to_string(c.size) + " 03-07-99 \"Text\"\nend\n");
    EXPECT_EQ(board.Read("C:\\L.BBS"), std::string("A.TXT       ") + c.column + "  03-07-99  Text\r\n");
  }
}

TEST(BoardWriterListing, OversizedEntryWidensTheHeadAndNamesArePadded) {
  // With nine digits even the single comma isn't enough: 123456,789 takes ten characters and
  // pushes the date one column right instead of losing a digit. A twelve-character name fills its
  // field, leaving the size's own padding as the gap. An entry without text still ends in the two
  // blanks after its date.
  TempBoard board(
      "listing C:\\L.BBS\n"
      " entry BIG.ZIP 123456789 01-01-00\n"
      " entry LONGNAME.TXT 5 12-31-99 \"x\"\n"
      "end\n");
  EXPECT_EQ(board.Read("C:\\L.BBS"),
            "BIG.ZIP     123456,789  01-01-00  \r\n"
            "LONGNAME.TXT    0,005  12-31-99  x\r\n");
}

TEST(BoardWriterListing, LinesWithEscapesContinuationsAndEndMark) {
  // Here cont puts \x02 before its text, line without an argument gives an empty line, and lines
  // decodes escapes while keeping the leading blanks. raw adds its bytes with no line end, so the
  // listing finishes on the bare \x1A.
  TempBoard board(
      "listing C:\\FILES\\ZUVEDEV.BBS\n"
      "  line \"Our files \\xB3\\x1A!\"\n"
      "  entry A.TXT 5 03-07-99 \"Five bytes\"\n"
      "  cont \"more\"\n"
      "  line\n"
      "  lines <<END\n"
      "tab\\there\n"
      "  \\x02indented\n"
      "END\n"
      "  raw \"\\x1A\"\n"
      "end\n");
  EXPECT_EQ(board.Read("C:\\FILES\\ZUVEDEV.BBS"),
            "Our files \xB3\x1A!\r\n"
            "A.TXT           0,005  03-07-99  Five bytes\r\n"
            "\x02more\r\n"
            "\r\n"
            "tab\there\r\n"
            "  \x02indented\r\n"
            "\x1A");
}

TEST(BoardWriterListing, HeaderIsTheSixLinesOfANewListing) {
  TempBoard board("listing C:\\L.BBS eol=lf\n header\nend\n");
  // The first line is 45 + 1 + 17 + 1 = 64 characters, and the two below it must match that for
  // the small box at the right to join up. With eol=lf each line end adds one byte, so the total
  // is 3 * 65 + 3 * 55 = 360.
  std::string expected =
      std::string(45, ' ') + "\xDA" + std::string(17, '\xC4') + "\xBF\n" +
      "\xC9\xCD\xCD\xCD\xCD\xCD[ KELDORIN Bulletin Board System ]\xCD\xCD\xCD\xCD\xCD\xB5 File Area No. ? \xB3\n" +
      "\xBA" + std::string(44, ' ') + "\xC0\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xD2" + std::string(9, '\xC4') + "\xD9\n" +
      "\xBA         Place File Area Description Here!          \xBA\n" + "\xBA" + std::string(52, ' ') + "\xBA\n" +
      "\xC8" + std::string(52, '\xCD') + "\xBC\n";
  std::string header = board.Read("C:\\L.BBS");
  EXPECT_EQ(header, expected);
  // Line lengths 64, 64, 64, 54, 54, 54 and line ends.
  EXPECT_EQ(header.size(), 3 * 65u + 3 * 55u);
}

// ---- bad descriptions ---------------------------------------------------------

struct BadCase {
  std::string description;
  std::string message;  // the start of the error text
};

TEST(BoardWriterErrors, NameTheLineAndWriteNothing) {
  const BadCase cases[] = {
      {"board C:\\BBS\\\nfiel C:\\A", "line 2: unknown statement 'fiel'"},
      {"file C:\\A size=12 colour=red", "line 1: unknown option colour= for file"},
      {"file C:\\A size=1 size=2", "line 1: option size= given twice"},
      {"file C:\\A content=\"abc", "line 1: unterminated \"text\""},
      {"file C:\\A content='abc", "line 1: unterminated 'text'"},
      {"file C:\\A content=\"\\q\"", "line 1: unknown escape \\q"},
      {"file C:\\A content=\"\\x4\"", "line 1: \\x needs two hexadecimal digits"},
      {"file C:\\A content=\"\xC4\"", "line 1: non-ASCII byte in the description"},
      {"file C:\\A size=1 content=x", "line 1: give only one of size=, content=, hex= and a <<text block"},
      {"file C:\\A hex=123", "line 1: hex= needs an even number of digits"},
      {"file C:\\A size=ten", "line 1: size= needs a number, not 'ten'"},
      {"file C:\\..\\A size=1", "line 1: bad path component '..' in C:\\..\\A"},
      {"file FILES\\A size=1", "line 1: a path begins with its drive letter"},
      {"file C:\\FILES\\ size=1", "line 1: 'C:\\FILES\\' names a directory, not a file"},
      {"file C:\\A readonly extra", "line 1: unexpected 'extra' after file (flags here: readonly)"},
      {"\n\nnode system_path='12345678901234567890123456789'", "line 3: system_path= holds at most 28 characters"},
      {"area '12345678901234567890123456789012345678901'", "line 1: the area name holds at most 40 characters"},
      {"node keep_colour=maybe", "line 1: keep_colour= (on, off or a byte value) needs a number"},
      {"system C:\\ desc_lines=256", "line 1: desc_lines= is at most 255"},
      {"system C:\\ patch=300:FF", "line 1: patch=300:FF does not fit the 256-byte record"},
      {"node\nboard C:\\BBS\\", "line 2: board must come before node and area"},
      {"zip C:\\A.ZIP\n member A size=1\n", "line 1: zip is not closed by end"},
      {"zip C:\\A.ZIP\n member A\n member A\nend", "line 3: the archive already holds A"},
      {"zip C:\\A.ZIP\n entry A 1 01-01-00\nend", "line 2: 'entry' cannot stand inside a zip"},
      {"listing C:\\L\n member A\nend", "line 2: 'member' cannot stand inside a listing"},
      {"listing C:\\L\n entry A 1\nend", "line 2: entry needs 3 arguments"},
      {"member A", "line 1: member belongs between zip and end"},
      {"end", "line 1: end without zip or listing"},
      {"file C:\\A <<EOF\nabc\n", "line 1: text block <<EOF is not closed by a line EOF"},
      {"file C:\\A <<EOF extra\nEOF", "line 1: nothing may follow <<EOF"},
      {"append C:\\A size=1", "line 1: append needs a file written above it"},
      {"file C:\\A size=1\nfile C:\\A size=2", "line 2: this file was already written on line 1; use append"},
      {"file C:\\A date=1999-02-29", "line 1: no such DOS date: 1999-02-29"},
      {"file C:\\A date=07.03.1999", "line 1: date= is written YYYY-MM-DD"},
      {"file C:\\A time=25:00", "line 1: no such time: 25:00"},
      {"drive 7", "line 1: drive takes a drive letter"},
  };
  for (const BadCase& c : cases) {
    SCOPED_TRACE(c.description);
    // A new directory for each case, so that anything left by one description can't be blamed on
    // the next.
    OutDir out;
    try {
      mkboard::WriteBoard(c.description, out.path);
      ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& e) {
      // Compares just the beginning, so a message may go on with more detail; the full text is
      // printed on a mismatch.
      EXPECT_EQ(std::string(e.what()).substr(0, c.message.size()), c.message) << e.what();
    }
    EXPECT_TRUE(out.Empty());
  }
}

// ---- the program -----------------------------------------------------------------

struct ProgramRun {
  // Stays -1 when the pipe can't be made, and is also -1 when the program ends by a signal, so it
  // can't be mistaken for an exit code.
  int status = -1;
  std::string out;
};

// Runs the mkboard program with the given arguments and collects its standard output through a
// pipe. Its error output goes to /dev/null, so tests can judge a failure by exit status and empty
// output, not by message.
ProgramRun RunMkboard(const std::vector<std::string>& args) {
  int pipe_fds[2];
  if (pipe(pipe_fds) != 0) return {};
  pid_t pid = fork();
  if (pid == 0) {
    dup2(pipe_fds[1], 1);
    int null = open("/dev/null", O_WRONLY);
    dup2(null, 2);
    close(pipe_fds[0]);
    std::vector<char*> argv;
    std::string program = ROZODEDU_MKBOARD;
    argv.push_back(program.data());
    // execv wants pointers to writable char, so the arguments are copied. The copies are complete
    // before any pointer is taken, and nothing resizes the vector afterwards, which would leave
    // the pointers dangling. argv must end in a null pointer.
    std::vector<std::string> copies = args;
    for (std::string& a : copies) argv.push_back(a.data());
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    // Reached only when execv fails. _exit leaves without running the test program's exit handlers
    // or flushing its stdio buffers a second time from the child; 127 is the shell's code for a
    // command not found.
    _exit(127);
  }
  // The parent must give up its write end, or the read loop would never see end of file. Output is
  // drained before waitpid because a child that fills the pipe would block, and both sides would
  // then wait for each other.
  close(pipe_fds[1]);
  ProgramRun run;
  char buffer[512];
  ssize_t n;
  while ((n = read(pipe_fds[0], buffer, sizeof buffer)) > 0) run.out.append(buffer, static_cast<size_t>(n));
  close(pipe_fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

TEST(MkboardProgram, PrintsTheBoardDirectoryAndRefusesBadUse) {
  ASSERT_TRUE(fs::exists(ROZODEDU_MKBOARD)) << "build the mkboard target first";
  OutDir out;
  std::string description = out.path + "/board.txt";
  // The temporary stream is destroyed at the end of this statement, which flushes and closes the
  // file before the program is started to read it.
  std::ofstream(description) << "board C:\\BBS\\\nnode\n";
  ProgramRun ok = RunMkboard({description, out.path + "/board"});
  EXPECT_EQ(ok.status, 0);
  EXPECT_EQ(ok.out, out.path + "/board/c/BBS\n");
  EXPECT_TRUE(fs::exists(out.path + "/board/c/BBS/KDNODE.DAT"));

  // Exit status 2 stands for a wrong argument count or a missing description, 1 for a description
  // with an error in it. In the latter case nothing is printed, so a script can't take a directory
  // name from a failed run.
  EXPECT_EQ(RunMkboard({description}).status, 2);
  EXPECT_EQ(RunMkboard({out.path + "/missing.txt", out.path + "/x"}).status, 2);
  std::ofstream(description) << "bored C:\\BBS\\\n";
  ProgramRun bad = RunMkboard({description, out.path + "/bad"});
  EXPECT_EQ(bad.status, 1);
  EXPECT_EQ(bad.out, "");
}

// ---- the demo board ------------------------------------------------------------------

bool IsEntry(const std::string& line) {
  // Recognises an entry by its fixed columns, counted from 0: name 0-11, size 12-20 with its comma
  // at 17, blanks 21-22, date 23-30 with dashes at 25 and 28, blanks 31-32. The length test comes
  // first, so the indexing after it stays in range. A nine-digit size shifts the date and isn't
  // recognised.
  return line.size() >= 33 && line[25] == '-' && line[28] == '-' && line.substr(21, 2) == "  " &&
         line.substr(31, 2) == "  " && line[20] >= '0' && line[20] <= '9' && line[17] == ',';
}

// Splits text at CR LF and drops the line ends; empty text gives no lines.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find("\r\n", start);
    EXPECT_NE(end, std::string::npos) << "line without CR LF";
    // The break is needed as well as the expectation, which doesn't stop the function: npos + 2
    // wraps round to 1, and the loop would start again near the beginning.
    if (end == std::string::npos) break;
    lines.push_back(text.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

TEST(DemoBoard, HasItsThreeAreasListingsAndArchives) {
  std::ifstream in(std::string(ROZODEDU_SOURCE_DIR) + "/demo/board.txt", std::ios::binary);
  std::string description((std::istreambuf_iterator<char>(in)), {});
  TempBoard board(description);
  EXPECT_EQ(board.board_dir(), board.root() + "/c/BBS");
  EXPECT_EQ(board.drives(), "C=" + board.root() + "/c;D=" + board.root() + "/d");

  std::string node = board.Read("C:\\BBS\\KDNODE.DAT");
  ASSERT_EQ(node.size(), 512u);
  // Checks the count and text alone, leaving the rest of the record to the demo description. The
  // same holds for the fields read below.
  EXPECT_EQ(node.substr(18, 7), "\x06" "c:\\bbs");
  EXPECT_EQ(node.substr(47, 15), "\x0E" "C:\\BBS\\CDLIST\\");
  std::string system = board.Read("C:\\BBS\\KDSYSTEM.DAT");
  ASSERT_EQ(system.size(), 256u);
  EXPECT_EQ(system[27], 5);
  EXPECT_NE(system[155], 0);
  std::string areas = board.Read("C:\\BBS\\KDFAREA.DAT");
  ASSERT_EQ(areas.size(), 3 * 256u);
  // The three records start at 0, 256 and 512, so each field is found by adding 43 or 167 to
  // those. The third area, on drive D, is the one marked as a CD-ROM.
  EXPECT_EQ(areas.substr(43, 14), "\x0D" "C:\\FILES\\NEW\\");
  EXPECT_EQ(areas[167], 0);
  EXPECT_EQ(areas.substr(256 + 43, 15), "\x0E" "C:\\FILES\\UTIL\\");
  EXPECT_EQ(areas[256 + 167], 0);
  EXPECT_EQ(areas.substr(512 + 43, 10), "\x09" "D:\\SHARE\\");
  EXPECT_NE(areas[512 + 167], 0);

  EXPECT_FALSE(board.Exists("C:\\FILES\\NEW\\ZUVEDEV.BBS"));
  // The second area's listing lies in its own directory. The CD-ROM area's lies in the node's
  // cdlist directory instead, with the area number 3 as its extension.
  for (const char* listing : {"C:\\FILES\\UTIL\\ZUVEDEV.BBS", "C:\\BBS\\CDLIST\\ZUVEDEV.3"}) {
    SCOPED_TRACE(listing);
    std::vector<std::string> lines = Lines(board.Read(listing));
    ASSERT_GT(lines.size(), 6u);
    int entries = 0;
    // Skips the six header lines. Lines that begin with \x02 continue the entry above them and
    // aren't counted; anything else must have an entry's columns.
    for (size_t i = 6; i < lines.size(); ++i) {
      if (lines[i][0] == '\x02') continue;
      EXPECT_TRUE(IsEntry(lines[i])) << lines[i];
      ++entries;
    }
    EXPECT_GE(entries, 3);
  }

  // Every archive of area 1 but one carries a FILE_ID.DIZ, some in a folder.
  int with_diz = 0, zips = 0;
  for (const auto& e : fs::directory_iterator(board.Host("C:\\FILES\\NEW"))) {
    if (e.path().extension() != ".ZIP") continue;
    ++zips;
    for (const ZipMember& m : ReadZip(e.path().string())) {
      // Comparing the last path component finds the file inside a folder too. This counts members,
      // so the equality below relies on no archive holding two of them.
      if (fs::path(m.name).filename() == "FILE_ID.DIZ") ++with_diz;
    }
  }
  EXPECT_GE(zips, 3);
  EXPECT_EQ(with_diz, zips - 1);
}

// ---- the temporary board ------------------------------------------------------------

TEST(TempBoardFixture, PointsTheDosLayerAtTheBoardAndRemovesItAfter) {
  std::string before = fs::current_path().string();
  // Declared outside the block so that the directory's name is still known after the board is
  // gone.
  std::string root;
  {
    // The read-only directory also holds a file, which tests order at both ends: the file has to
    // be created before write permission is taken away, and permission has to be given back before
    // an ordinary user can delete the contents.
    TempBoard board(
        "board C:\\BBS\\\n"
        "node system_path=C:\\BBS\\\n"
        "file D:\\CD\\A.ZIP size=10 readonly\n"
        "dir C:\\LOCKED\\ readonly\n"
        "file C:\\LOCKED\\IN.TXT content=x\n");
    root = board.root();
    EXPECT_EQ(fs::current_path().string(), board.board_dir());
    ASSERT_NE(std::getenv("ROZODEDU_DRIVES"), nullptr);
    EXPECT_EQ(std::string(std::getenv("ROZODEDU_DRIVES")), board.drives());
    EXPECT_EQ(board.Host("d:\\CD\\A.ZIP"), root + "/d/CD/A.ZIP");

    // No statement creates C:\FILES, so Write has to make the missing directory as well as the
    // file.
    board.Write("C:\\FILES\\NEW.TXT", "abc");
    EXPECT_TRUE(board.Exists("C:\\FILES\\NEW.TXT"));
    EXPECT_EQ(board.Read("C:\\FILES\\NEW.TXT"), "abc");
    EXPECT_FALSE(board.Exists("C:\\FILES\\OLD.TXT"));

    // The DOS layer sees the board: its current directory and its files.
    uint16_t handle = platform::dos::kNoHandle;
    // The name has no drive or directory, so it is found only if the DOS layer starts in the board
    // directory, C:\BBS.
    ASSERT_EQ(platform::dos::OpenFile("KDNODE.DAT", platform::dos::kReadDenyNone, handle), platform::dos::kOk);
    char record[512];
    uint32_t got = 0;
    EXPECT_EQ(platform::dos::ReadFile(handle, record, sizeof record, got), platform::dos::kOk);
    EXPECT_EQ(got, 512u);
    platform::dos::CloseFile(handle);
    std::string dir;
    // Drive 0 means the current drive in DOS. The answer has neither drive letter nor leading
    // backslash, hence BBS.
    EXPECT_EQ(platform::dos::GetCurrentDir(0, dir), platform::dos::kOk);
    EXPECT_EQ(dir, "BBS");
  }
  // Leaving the block must restore the working directory as well as delete the board; otherwise
  // later tests would run from a directory that no longer exists.
  EXPECT_EQ(fs::current_path().string(), before);
  EXPECT_FALSE(fs::exists(root));
}

TEST(TempBoardFixture, BadDescriptionLeavesNoDirectoryBehind) {
  // Created before TMPDIR is changed, so it lies in the usual place. TempBoard is then pointed
  // inside it, and anything it leaves behind becomes visible.
  OutDir tmp;
  const char* old = std::getenv("TMPDIR");
  // Copied because setenv may invalidate the pointer getenv returned. After this, old just tells
  // whether the variable was set at all, so that an unset TMPDIR is unset again and not left as an
  // empty string.
  std::string saved = old ? old : "";
  setenv("TMPDIR", tmp.path.c_str(), 1);
  // A destructor doesn't run for an object whose constructor throws, so the constructor has to
  // remove its directory itself. EXPECT_THROW lets the test go on after a failure, which ensures
  // that TMPDIR is restored below.
  EXPECT_THROW(TempBoard("nonsense"), std::runtime_error);
  if (old) {
    setenv("TMPDIR", saved.c_str(), 1);
  } else {
    unsetenv("TMPDIR");
  }
  EXPECT_TRUE(tmp.Empty());
}

}  // namespace
