// Listing generations and the journal below the menus: what is kept before
// the verify and sort passes change a listing, how a kept copy is checked,
// the journal's lines, and the refusal when nothing can be kept.
#include "listing/history/generations.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "listing/history/journal.h"
#include "listing/history/listing_bytes.h"
#include "listing/replace/replace_listing.h"
#include "listing/sort_pass.h"
#include "listing/text_file/text_file.h"
#include "listing/verify_pass.h"
#include "platform/dos/dos.h"
#include "platform/host/own_folder.h"
#include "support/headless_screen.h"
#include "support/listing_text.h"
#include "support/temp_board.h"
#include "platform/halt.h"
#include "ui/popup.h"
#include "ui/program_state.h"
#include "ui/questions.h"
#include "ui/settings.h"

namespace {

namespace fs = std::filesystem;
using testing_support::Crlf;
using testing_support::EntryLine;

constexpr std::string_view kListing = "C:\\FILES\\ZUVEDEV.BBS";
// The folder under the board's directory that holds the copies of kListing: the drive's ":\" and
// each later backslash become one "+". It starts with a slash so that it can be appended to the
// board's path as it is.
constexpr const char* kFolder = "/.rozodedu/generations/C+FILES+ZUVEDEV.BBS";

TEST(Checksum, IsXxh64) {
  // Figures from the reference xxhsum -H1.
  EXPECT_EQ(listing::Checksum(""), 0xEF46DB3751D8E999ull);
  EXPECT_EQ(listing::Checksum("abc"), 0x44BC2CF5AD770999ull);
  std::string bytes;
  // A thousand bytes in a pattern that repeats only after 251 bytes, which does not line up with
  // the 32-byte blocks XXH64 works in, so blocks taken in the wrong order or twice would show in
  // the sum.
  for (int i = 0; i < 1000; ++i) bytes += static_cast<char>((i * 7) % 251);
  EXPECT_EQ(listing::Checksum(bytes), 0x023FD2ED1FF957D5ull);
  // 37 bytes are one full 32-byte block and a tail of five, while "abc" never fills a block; the
  // two take different ways through the checksum.
  EXPECT_EQ(listing::Checksum(bytes.substr(0, 37)), 0x478890C607390313ull);

  // In pieces of every size, as a file is read, it is the same.
  for (size_t piece : {1u, 3u, 31u, 32u, 33u, 100u}) {
    // Sizes 31, 32 and 33 lie around the 32-byte block, so the state has to carry a part-filled
    // block from one Update to the next. substr cuts the last piece to what is left: with 32 it is
    // 8 bytes long.
    listing::ChecksumState state;
    for (size_t at = 0; at < bytes.size(); at += piece) state.Update(std::string_view(bytes).substr(at, piece));
    EXPECT_EQ(state.Digest(), 0x023FD2ED1FF957D5ull) << piece;
  }

  const listing::Fingerprint print = listing::FingerprintOf("abc");
  // The text is the length in decimal, a colon and sixteen hexadecimal digits. The bad spellings
  // below each break one part: no colon, no length, too few digits, a length that is no number, a
  // digit past f.
  EXPECT_EQ(listing::FingerprintText(print), "3:44bc2cf5ad770999");
  EXPECT_EQ(listing::ParseFingerprint("3:44bc2cf5ad770999"), print);
  for (const char* bad : {"", "3", ":44bc2cf5ad770999", "3:44bc", "x:44bc2cf5ad770999", "3:44bc2cf5ad77099z"}) {
    EXPECT_EQ(listing::ParseFingerprint(bad), std::nullopt) << bad;
  }
}

TEST(EntryCounter, CountsEntryLinesOverPiecesByTheLineRules) {
  const std::string entry = EntryLine("A.ZIP", "1", "01-01-99", "x");
  // CR LF, a lone CR, a lone LF, an entry line without its end, and
  // nothing counted past a 1Ah.
  const std::string bytes = "head\r\n" + entry + "\r\n\x02" "more\r" + entry + "\n" + entry + "\x1A" + entry + "\r\n";
  // With pieces of one byte a CR and its LF arrive in separate calls, and the counter still has to
  // see one line end; with 1000 the whole text comes at once. The total is asked for after the
  // last piece.
  for (size_t piece : {1u, 2u, 7u, 1000u}) {
    listing::EntryCounter counter;
    for (size_t at = 0; at < bytes.size(); at += piece) counter.Update(std::string_view(bytes).substr(at, piece));
    EXPECT_EQ(counter.Finish(), 3u) << piece;
  }
  EXPECT_EQ(listing::CountEntries(entry + "\r"), 1u);
  EXPECT_EQ(listing::CountEntries("\r\n\r\n"), 0u);
}

// A board with one area whose listing disagrees with its files, and the journal started as the
// menus start it. The tests change that listing through the passes or by hand, then look at the
// kept copies, the journal and the screen.
class Generations : public ::testing::Test {
 protected:
  void SetUp() override {
    ui::ResetState();
    board_ = std::make_unique<testing_support::TempBoard>(
        "board C:\\BBS\\\nsystem C:\\BBS\\\nnode\narea Uploads path=C:\\FILES\\\ndir C:\\FILES\\\n"
        "file C:\\FILES\\A.ZIP size=5\nfile C:\\FILES\\B.ZIP size=7\n");
    screen_ = std::make_unique<testing_support::HeadlessScreen>();
    ui::State().StartDir = "C:\\BBS";
    ui::State().CurrentArea = 1;
    ui::State().CurrentAreaPath = "C:\\FILES\\";
    ui::State().ListingName = "ZUVEDEV.BBS";
    ui::State().Area.AreaPath = "C:\\FILES\\";
    listing::StartJournal(listing::JournalMode::Menu);
    // Each line gives a pass something to do: B.ZIP and A.ZIP are listed with 9 bytes but hold 7
    // and 5, GONE.ZIP has no file and takes its continuation line along, and B stands before A so
    // that a sort by name changes the order.
    old_ = Crlf({"Our files", EntryLine("B.ZIP", "9", "01-01-99", "second"),
                 EntryLine("GONE.ZIP", "3", "01-01-99", "gone"), "\x02" "its line",
                 EntryLine("A.ZIP", "9", "01-01-99", "first")});
    board_->Write(kListing, old_);
  }
  // Dry run, injected faults, the answerer and the environment variable outlive a fixture object,
  // so each is put back here or it would reach the next test. The listing files are closed before
  // the board they lie on goes away.
  void TearDown() override {
    listing::CloseListingIn();
    listing::CloseListingOut();
    listing::SetDryRun(false);
    platform::own_folder::ClearFaults();
    platform::dos::ClearFaults();
    ui::SetAnswerer({});
    unsetenv("ROZODEDU_GENERATIONS");
    screen_.reset();
    board_.reset();
    ui::ResetState();
  }

  std::string Board(const std::string& rel = "") const { return board_->board_dir() + rel; }
  // File names in the listing's folder, sorted because a directory is read in no fixed order. A
  // folder that does not exist gives an empty list, the same as one with nothing in it.
  std::vector<std::string> Kept() const {
    std::vector<std::string> names;
    if (!fs::is_directory(Board(kFolder))) return names;
    for (const auto& entry : fs::directory_iterator(Board(kFolder))) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }
  // The kept bytes, or the problem in angle brackets, so that a failed comparison says why nothing
  // was read. This relies on the C++17 rule that ReadGeneration runs before the argument of
  // value_or is built; otherwise the brackets would be empty.
  std::string Payload(uint32_t id) const {
    std::string problem;
    return listing::ReadGeneration(kListing, id, problem).value_or("<" + problem + ">");
  }
  // The journal's lines without their time.
  std::vector<std::string> Journal() const {
    std::ifstream in(Board("/.rozodedu/journal"));
    std::vector<std::string> lines;
    // Matches a time with its offset from UTC and the blank after it, such as
    // "2024-05-17T09:30:00+02:00 ". The time differs from run to run, so each line must have one
    // and is then compared without it.
    const std::regex time("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d[+-]\\d\\d:\\d\\d ");
    for (std::string line; std::getline(in, line);) {
      EXPECT_TRUE(std::regex_search(line, time)) << line;
      lines.push_back(std::regex_replace(line, time, ""));
    }
    return lines;
  }
  // The fingerprint of the listing as it is at the moment of the call. A test that needs the one
  // from between two passes has to save it before the second pass runs.
  std::string Print() const { return listing::FingerprintText(listing::FingerprintOf(board_->Read(kListing))); }
  // Sets how many generations are kept per listing, with every other setting at its default; 0
  // turns the keeping off.
  void Settings(uint32_t generations) {
    ui::Settings settings;
    settings.generations = generations;
    ui::SetSettings(settings);
  }

  std::unique_ptr<testing_support::TempBoard> board_;
  std::unique_ptr<testing_support::HeadlessScreen> screen_;
  std::string old_;
};

// Case, slashes and dot steps must not matter, or one listing reached by two spellings would get
// two separate histories. For "C:/FILES/OLD/../NEW/./ZUVEDEV.BBS" the ".." takes OLD away again
// and the "." adds nothing, which leaves C:\FILES\NEW.
TEST_F(Generations, ListingsAreKeyedByOneSpellingOfTheirDosPath) {
  struct Case {
    const char* path;
    const char* key;
    const char* folder;
  };
  const Case cases[] = {
      {"C:\\FILES\\NEW\\ZUVEDEV.BBS", "C:\\FILES\\NEW\\ZUVEDEV.BBS", "C+FILES+NEW+ZUVEDEV.BBS"},
      {"c:\\files\\new\\zuvedev.bbs", "C:\\FILES\\NEW\\ZUVEDEV.BBS", "C+FILES+NEW+ZUVEDEV.BBS"},
      {"C:/FILES/OLD/../NEW/./ZUVEDEV.BBS", "C:\\FILES\\NEW\\ZUVEDEV.BBS", "C+FILES+NEW+ZUVEDEV.BBS"},
      {"D:\\CDLIST\\ZUVEDEV.12", "D:\\CDLIST\\ZUVEDEV.12", "D+CDLIST+ZUVEDEV.12"},
      // Relative to the current directory, the board's.
      {"..\\FILES\\ZUVEDEV.BBS", "C:\\FILES\\ZUVEDEV.BBS", "C+FILES+ZUVEDEV.BBS"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(listing::ListingKey(c.path), c.key) << c.path;
    EXPECT_EQ(listing::GenerationFolderName(c.path), c.folder) << c.path;
  }
}

// Five versions with a limit of three leave generations 3, 4 and 5. Numbers go on counting when
// old copies are dropped and are not given out again, so an id keeps meaning the same bytes.
TEST_F(Generations, EachChangeKeepsWhatWasThereTheNewestNAndNoTwinOfTheNewest) {
  Settings(3);
  std::vector<std::string> versions;
  for (int i = 0; i < 5; ++i) {
    const std::string bytes = old_ + Crlf({"version " + std::to_string(i)});
    versions.push_back(bytes);
    board_->Write(kListing, bytes);
    // The copy is made from what the listing holds now, so a caller has to ask for it before it
    // writes its change.
    const listing::KeepResult kept = listing::KeepGeneration(kListing, "test");
    EXPECT_TRUE(kept.may_change);
    EXPECT_EQ(kept.id, static_cast<uint32_t>(i + 1));
    // The same bytes again are the newest generation already.
    EXPECT_EQ(listing::KeepGeneration(kListing, "test").id, static_cast<uint32_t>(i + 1));
  }
  EXPECT_EQ(Kept(), (std::vector<std::string>{"000003.gen", "000004.gen", "000005.gen"}));
  // Ids start at 1 and the vector at 0, so generation 3 holds versions[2].
  for (uint32_t id : {3u, 4u, 5u}) EXPECT_EQ(Payload(id), versions[id - 1]);

  std::string problem;
  const auto list = listing::ListGenerations(kListing, problem);
  ASSERT_EQ(list.size(), 3u);
  EXPECT_TRUE(list[2].readable);
  EXPECT_EQ(list[2].id, 5u);
  EXPECT_EQ(list[2].listing, "C:\\FILES\\ZUVEDEV.BBS");
  EXPECT_EQ(list[2].before_what, "test");
  // The list runs from oldest to newest, so index 2 is generation 5. Only its lines for B.ZIP,
  // GONE.ZIP and A.ZIP count as entries; the title, the continuation line and "version 4" do not.
  EXPECT_EQ(list[2].entries, 3u);
  EXPECT_EQ(list[2].fingerprint, listing::FingerprintOf(versions[4]));
}

// Nothing kept is no refusal: in each case the caller may go on with its change, the id is 0, and
// not even the generations folder is made.
TEST_F(Generations, NothingIsKeptWhenOffInADryRunWithoutAListingOrWithoutAChange) {
  struct Case {
    const char* what;
    std::function<void()> arrange;
    std::string_view new_copy;
  };
  const Case cases[] = {
      {"the setting off", [&] { Settings(0); }, ""},
      {"ROZODEDU_GENERATIONS=off", [] { setenv("ROZODEDU_GENERATIONS", "off", 1); ui::ForgetSettings(); }, ""},
      {"a dry run", [] { listing::SetDryRun(true); }, ""},
      {"no listing yet", [&] { fs::remove(board_->Host(kListing)); }, ""},
      {"a new copy of the same bytes", [&] { board_->Write("C:\\FILES\\ZUVEDEV.$$$", old_); }, "C:\\FILES\\ZUVEDEV.$$$"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each turn starts by dropping the settings of the turn before and ends by undoing the dry
    // run, the variable and the removed listing, so the cases do not depend on their order.
    ui::ForgetSettings();
    c.arrange();
    const listing::KeepResult kept = listing::KeepGeneration(kListing, "test", c.new_copy);
    EXPECT_TRUE(kept.may_change);
    EXPECT_EQ(kept.id, 0u);
    EXPECT_FALSE(fs::exists(Board("/.rozodedu/generations")));
    listing::SetDryRun(false);
    unsetenv("ROZODEDU_GENERATIONS");
    board_->Write(kListing, old_);
  }
}

TEST_F(Generations, ADamagedOrCutGenerationIsToldNotGiven) {
  ASSERT_EQ(listing::KeepGeneration(kListing, "test").id, 1u);
  const std::string file = Board(std::string(kFolder) + "/000001.gen");
  std::ifstream in(file, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), {});
  in.close();
  EXPECT_EQ(Payload(1), old_);
  struct Case {
    const char* what;
    std::string bytes;
    std::string says;
  };
  std::string flipped = bytes;
  // One bit is changed and the length stays the same, so only the checksum can tell. The listing's
  // bytes are at the end of the file, which is why cutting ten bytes from the file also makes the
  // payload ten bytes short.
  flipped[bytes.size() - 5] ^= 0x20;
  const Case cases[] = {
      {"a byte changed", flipped, "generation 1 is damaged: its checksum does not match"},
      {"cut short", bytes.substr(0, bytes.size() - 10),
       "generation 1 is damaged: it holds " + std::to_string(old_.size() - 10) + " bytes of " +
           std::to_string(old_.size())},
      {"longer", bytes + "x", "generation 1 is damaged: it holds " + std::to_string(old_.size() + 1) +
                                  " bytes of " + std::to_string(old_.size())},
      {"its header cut", bytes.substr(0, 30), "generation 1 is damaged: its header cannot be read"},
  };
  for (const Case& c : cases) {
    // Each case is written over the whole file from the untouched bytes read above. The unnamed
    // stream closes at the end of the statement, so the read below sees all of it.
    std::ofstream(file, std::ios::binary | std::ios::trunc) << c.bytes;
    std::string problem;
    EXPECT_EQ(listing::ReadGeneration(kListing, 1, problem), std::nullopt) << c.what;
    EXPECT_EQ(problem, c.says) << c.what;
  }
  std::string problem;
  EXPECT_EQ(listing::ReadGeneration(kListing, 2, problem), std::nullopt);
  EXPECT_EQ(problem, "there is no generation 2");
}

TEST_F(Generations, VerifyAndSortKeepTheOldBytesAndPutEveryChangeOnRecord) {
  ui::SetAnswerer([](ui::Question, std::string_view) { return 'Y'; });
  listing::CheckListing(true, false);
  const std::string verified = board_->Read(kListing);
  ASSERT_NE(verified, old_);
  EXPECT_EQ(Payload(1), old_);
  // Taken before the sort, because Print reads the listing as it stands and the sort gives it
  // another fingerprint.
  const std::string after_verify = Print();

  listing::SortListing(true, false, true);
  const std::string sorted = board_->Read(kListing);
  ASSERT_NE(sorted, verified);
  // Generation 2 is what the verify pass left, not the first listing: each pass keeps the bytes it
  // found.
  EXPECT_EQ(Payload(2), verified);
  EXPECT_EQ(listing::LastChangeOnRecord(kListing), listing::FingerprintOf(sorted));

  const std::string head = "menu 1 C:\\FILES\\ZUVEDEV.BBS ";
  // The three verify records follow the order of the old listing and share one fingerprint, that
  // of the finished file, so they cannot be written until the pass is done. A size is shown as the
  // old text against the new, 9→0,007, and the sort counts two entries because GONE.ZIP has been
  // purged.
  EXPECT_EQ(Journal(), (std::vector<std::string>{
                           head + after_verify + " size B.ZIP 9→0,007",
                           head + after_verify + " purged GONE.ZIP",
                           head + after_verify + " size A.ZIP 9→0,005",
                           head + Print() + " sorted by name ascending (2 entries, order changed)",
                       }));

  // A pass that finds nothing to change keeps nothing; its record stays.
  listing::CheckListing(true, false);
  EXPECT_EQ(board_->Read(kListing), sorted);
  EXPECT_EQ(Kept(), (std::vector<std::string>{"000001.gen", "000002.gen", "last-change"}));
  EXPECT_EQ(Journal().size(), 4u);
}

TEST_F(Generations, NamesGoOnRecordAsUtf8ThroughTheCodePage) {
  // "ÉTÉ.ZIP" in code page 437, whose file is not there.
  board_->Write(kListing, Crlf({"Our files", EntryLine("\x90T\x90.ZIP", "3", "01-01-99", "summer")}));
  // Answering Y purges the entry, and the purge is what brings its name into the journal. Byte 90h
  // is É in code page 437 and must come out as the UTF-8 form.
  ui::SetAnswerer([](ui::Question, std::string_view) { return 'Y'; });
  listing::CheckListing(false, false);
  EXPECT_EQ(Journal(), std::vector<std::string>{"menu 1 C:\\FILES\\ZUVEDEV.BBS " + Print() + " purged ÉTÉ.ZIP"});
}

TEST_F(Generations, APassThatFailsOrOnlyTriesPutsNothingOnRecord) {
  ui::SetAnswerer([](ui::Question, std::string_view) { return 'Y'; });
  listing::SetDryRun(true);
  listing::CheckListing(true, false);
  listing::SetDryRun(false);
  EXPECT_EQ(board_->Read(kListing), old_);
  // The second try is a real one that gets as far as putting the new listing in place of the old
  // and is refused there. Its records must be dropped with it, or the journal would tell of
  // changes that never reached the listing.
  platform::dos::InjectFault(platform::dos::FaultOp::Replace, 1, platform::dos::kAccessDenied);
  // The key that the error box waits for; with none queued the headless screen would throw
  // instead.
  screen_->Keys("x");
  listing::CheckListing(true, false);
  EXPECT_EQ(board_->Read(kListing), old_);
  EXPECT_FALSE(fs::exists(Board("/.rozodedu/journal")));
  EXPECT_EQ(listing::TakeJournalTrouble(), "");
}

TEST_F(Generations, WhenNothingCanBeKeptTheListingStaysAndABoxSaysWhy) {
  // A plain file takes the name the folder needs, so no copy can be stored, and without a copy the
  // passes must leave the listing alone.
  std::ofstream(Board("/.rozodedu")) << "not a folder";
  ui::SetAnswerer([](ui::Question, std::string_view) { return 'Y'; });
  // The box as the operator sees it, waiting for the key.
  EXPECT_THROW(listing::CheckListing(true, false), platform::KeysExhausted);
  // Row 11 still shows the pass's last "Checking" on its left.
  const std::vector<std::string> box = {
      "     ╒═[ Error ]════════════════════════════════════════════════════════╕",
      "Check│                                                                  │",
      "     │  Unable to keep a copy of ZUVEDEV for undo!                      │",
      "     │  .rozodedu is not a folder                                       │",
      "     │                                                                  │",
      "     │  ZUVEDEV has not been changed.                                   │",
      "     │                                                                  │",
      "     │  Press your favorite key to continue...                          │",
      "     ╘══════════════════════════════════════════════════════════════════╛",
  };
  for (int row = 10; row <= 18; ++row) EXPECT_EQ(screen_->Utf8Row(row), box[static_cast<size_t>(row - 10)]);
  EXPECT_EQ(screen_->Attr(20, 12), 0x4F);  // white on red
  EXPECT_EQ(screen_->CursorX(), 48);
  EXPECT_EQ(screen_->CursorY(), 17);
  // The exception left the box and the listing files open, so both are closed by hand before the
  // passes run again below.
  ui::ClosePopup(1, 1);
  listing::CloseListingIn();
  listing::CloseListingOut();

  for (bool sort : {false, true}) {
    SCOPED_TRACE(sort ? "sort" : "verify");
    // The bell count runs on over both turns, so each turn compares with the count before its own
    // pass.
    const unsigned bells = screen_->Bells();
    screen_->Keys("x");
    if (sort) {
      listing::SortListing(true, false, true);
    } else {
      listing::CheckListing(true, false);
    }
    // A refusal has to end cleanly for both passes: the old bytes in place, no work file left
    // behind, one bell, the key taken by the box, the box closed and no trouble noted for the
    // journal.
    EXPECT_EQ(board_->Read(kListing), old_);
    EXPECT_FALSE(board_->Exists("C:\\FILES\\ZUVEDEV.$$$"));
    EXPECT_FALSE(board_->Exists("C:\\FILES\\!@#$%^&.#@!"));
    EXPECT_EQ(screen_->Bells(), bells + 1);
    EXPECT_EQ(screen_->KeysLeft(), 0u);
    EXPECT_FALSE(ui::PopupOpen());
    EXPECT_EQ(listing::TakeJournalTrouble(), "");
  }
}

}  // namespace
