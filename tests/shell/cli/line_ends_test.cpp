// Listings whose lines end otherwise than in CR LF (written on Linux, by
// hand, cut off), through verify, sort and the already-listed test of add;
// and every dry run against its real run on a copy: "not changed" exactly
// when the real run leaves every byte as it is.
#include <gtest/gtest.h>

#include "cli_fixture.h"
#include "support/listing_text.h"

namespace shell_tests {
namespace {

using testing_support::Crlf;
using testing_support::EntryLine;

constexpr const char* kListing = "C:\\FILES\\ZUVEDEV.BBS";

// B.ZIP, A.ZIP and C.ZIP lie on the disk with the sizes listed; NEW.TXT is
// new. Sorted by name the order is A, B, C.
constexpr const char* kBoard = R"(
board C:\BBS\
system C:\BBS\
node system_path=C:\BBS\
area "Uploads" path=C:\FILES\
file C:\FILES\A.ZIP size=1 date=1999-01-01
file C:\FILES\B.ZIP size=2 date=1999-01-02
file C:\FILES\C.ZIP size=3 date=1999-01-03
file C:\FILES\NEW.TXT size=4 date=1999-01-04
)";

const std::vector<std::string> kLines = {
    "Files of the board",
    EntryLine("B.ZIP", "0,002", "01-02-99", "Second"),
    "\x02" "its second line",
    EntryLine("A.ZIP", "0,001", "01-01-99", "First"),
    EntryLine("C.ZIP", "0,003", "01-03-99", "Third"),
};

struct LineEndCase {
  const char* what;
  std::vector<std::string> ends;  // after each of kLines
};

const std::vector<LineEndCase> kCases = {
    {"LF", {"\n", "\n", "\n", "\n", "\n"}},
    {"CR", {"\r", "\r", "\r", "\r", "\r"}},
    {"CR LF", {"\r\n", "\r\n", "\r\n", "\r\n", "\r\n"}},
    {"mixed", {"\r\n", "\n", "\r", "\n", "\r\n"}},
    {"none at the end", {"\r\n", "\r\n", "\r\n", "\r\n", ""}},
    {"LF, none at the end", {"\n", "\n", "\n", "\n", ""}},
};

std::string Bytes(const LineEndCase& c) {
  std::string bytes;
  for (size_t i = 0; i < kLines.size(); ++i) bytes += kLines[i] + c.ends[i];
  return bytes;
}

uint32_t NotCrLf(const LineEndCase& c) {
  uint32_t n = 0;
  for (const std::string& end : c.ends) n += end != "\r\n" ? 1 : 0;
  return n;
}

class CliLineEndsTest : public CliTest {
 protected:
  CliRun RunOn(const std::string& listing, const std::vector<std::string>& args) {
    MakeBoard(kBoard);
    board_->Write(kListing, listing);
    return Cli(args);
  }
};

TEST_F(CliLineEndsTest, EveryKindOfLineEndIsALineEndForVerifySortAndTheAlreadyListedTest) {
  const std::vector<std::string> sorted = {kLines[0], kLines[3], kLines[1], kLines[2], kLines[4]};
  for (const LineEndCase& c : kCases) {
    SCOPED_TRACE(c.what);
    const std::string ends_line =
        "ENDS 1 C:\\FILES\\ZUVEDEV.BBS " + std::to_string(NotCrLf(c)) + " line end" + (NotCrLf(c) == 1 ? "" : "s") +
        " made CR LF";
    // Verify: every entry checked and found, every line kept, each with CR LF.
    CliRun run = RunOn(Bytes(c), {"verify", "1", "--sizes"});
    EXPECT_EQ(board_->Read(kListing), Crlf(kLines));
    EXPECT_EQ(run.code, 0) << run.out;
    EXPECT_NE(run.out.find("3 entries checked"), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find(ends_line) != std::string::npos, NotCrLf(c) > 0) << run.out;
    // Sort: each entry moves whole.
    run = RunOn(Bytes(c), {"sort", "1", "--by=name"});
    EXPECT_EQ(board_->Read(kListing), Crlf(sorted));
    EXPECT_NE(run.out.find("3 entries by name, ascending, order changed"), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find(ends_line) != std::string::npos, NotCrLf(c) > 0) << run.out;
    // Add: the listed files are listed, the new one goes on a line of its own.
    run = RunOn(Bytes(c), {"add", "1", "--default-description", "Fourth"});
    EXPECT_NE(run.out.find("4 files, 1 added, 3 already listed"), std::string::npos) << run.out;
    const std::string after = board_->Read(kListing);
    const bool last_has_end = !c.ends.back().empty();
    EXPECT_EQ(after.substr(0, Bytes(c).size()), Bytes(c));
    EXPECT_EQ(after.substr(Bytes(c).size()),
              std::string(last_has_end ? "" : "\r\n") + EntryLine("NEW.TXT", "0,004", "01-04-99", "Fourth") + "\r\n");
    EXPECT_EQ(run.out.find("ENDS 1") != std::string::npos, !last_has_end) << run.out;
  }
}

// Each command on two copies of one listing: its dry run, then its real
// run. The dry run's lines are the real run's; its summary says "not
// changed" exactly when the real run left every byte as it was.
TEST_F(CliLineEndsTest, ADryRunSaysNotChangedExactlyWhenTheRealRunChangesNoByte) {
  struct Listing {
    std::string what;
    std::string bytes;
  };
  std::vector<Listing> listings;
  for (const LineEndCase& c : kCases) listings.push_back({c.what, Bytes(c)});
  listings.push_back({"in order, CR LF", Crlf({kLines[0], kLines[3], kLines[1], kLines[2], kLines[4]})});
  listings.push_back({"a lone 1Ah at the end", Crlf(kLines) + "\x1A"});
  listings.push_back({"text after a 1Ah", Crlf(kLines) + "\x1A" "87 bytes of an old tail"});
  listings.push_back({"a size column whose blanks move",
                      Crlf({kLines[0], "A.ZIP       0,001      01-01-99  First"})});
  listings.push_back({"a blank line under an entry", Crlf({kLines[0], kLines[3], "", kLines[1]})});
  listings.push_back({"a 300-character line", Crlf({kLines[0], kLines[3] + std::string(300, 'L')})});
  const std::vector<std::vector<std::string>> commands = {
      {"verify", "1", "--sizes"}, {"verify", "1"}, {"sort", "1", "--by=name"}, {"sort", "1", "--by=date"}};
  int unchanged = 0, changed = 0;
  for (const Listing& listing : listings) {
    for (const std::vector<std::string>& command : commands) {
      const std::string what = listing.what + ": " + command[0] + " " + command.back();
      std::vector<std::string> dry_args = command;
      dry_args.push_back("--dry-run");
      const CliRun dry = RunOn(listing.bytes, dry_args);
      EXPECT_EQ(board_->Read(kListing), listing.bytes) << what;
      const CliRun real = RunOn(listing.bytes, command);
      const bool bytes_stay = board_->Read(kListing) == listing.bytes;
      (bytes_stay ? unchanged : changed) += 1;
      const std::vector<std::string> dry_lines = Lines(dry.out), real_lines = Lines(real.out);
      ASSERT_EQ(dry_lines.size(), real_lines.size()) << what << "\n" << dry.out << real.out;
      for (size_t i = 0; i + 1 < real_lines.size(); ++i) EXPECT_EQ(dry_lines[i], real_lines[i]) << what;
      const std::string& summary = dry_lines.back();
      EXPECT_EQ(summary.rfind(real_lines.back(), 0), 0u) << what << "\n" << summary;
      EXPECT_EQ(summary.find("not changed") != std::string::npos, bytes_stay) << what << "\n" << summary;
      EXPECT_EQ(dry.code, real.code) << what;
      // A real run that changed bytes names what it changed.
      if (!bytes_stay) {
        EXPECT_GT(real_lines.size(), 1u) << what << "\n" << real.out;
        EXPECT_EQ(real.out.find("REWRITTEN"), std::string::npos) << what << "\n" << real.out;
      }
    }
  }
  EXPECT_GT(unchanged, 0);
  EXPECT_GT(changed, 0);
}

// Text after a 1Ah: the run tells which listing and how many bytes, and
// that is worth a look (exit 1); a lone 1Ah at the end is not.
TEST_F(CliLineEndsTest, TextAfterAnEndOfFileMarkIsReportedWithItsSize) {
  CliRun run = RunOn(Crlf(kLines) + "\x1A" + std::string(87, 't'), {"verify", "1", "--dry-run"});
  EXPECT_EQ(Lines(run.out).front(),
            "TAIL 1 C:\\FILES\\ZUVEDEV.BBS the end-of-file mark (1Ah) and the 87 bytes after it dropped");
  EXPECT_NE(run.err.find("TAIL 1"), std::string::npos);
  EXPECT_EQ(run.code, 1);
  run = RunOn(Crlf(kLines) + "\x1A" + std::string(87, 't'), {"verify", "1"});
  EXPECT_EQ(board_->Read(kListing), Crlf(kLines));
  EXPECT_EQ(run.code, 1);
  run = RunOn(Crlf(kLines) + "\x1A", {"sort", "1", "--by=date"});
  EXPECT_EQ(Lines(run.out).front(), "TAIL 1 C:\\FILES\\ZUVEDEV.BBS the end-of-file mark (1Ah) dropped");
  EXPECT_EQ(run.code, 0);
  // An append goes over the first 1Ah, wherever it is.
  run = RunOn(Crlf({kLines[0], kLines[1]}) + "\x1A" + std::string(500, 't') + "\r\n" + Crlf({kLines[3]}),
              {"add", "1", "--default-description", "New"});
  EXPECT_NE(run.out.find("TAIL 1 C:\\FILES\\ZUVEDEV.BBS the end-of-file mark (1Ah) and the 542 bytes after it dropped"),
            std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("ADDED 1 A.ZIP"), std::string::npos) << run.out;
  EXPECT_EQ(board_->Read(kListing).rfind(Crlf({kLines[0], kLines[1]}), 0), 0u);
}

}  // namespace
}  // namespace shell_tests
