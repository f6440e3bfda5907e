// The listing's identity and hold: a replace goes through only while the
// listing is the one read, and waits for another copy's hold.
#include "listing/replace/listing_hold.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "listing/replace/replace_listing.h"
#include "listing/text_file/shared_access.h"
#include "listing/text_file/text_file.h"
#include "platform/dos/dos.h"
#include "support/change_under_hold.h"
#include "support/temp_board.h"

namespace {

namespace dos = platform::dos;
using testing_support::TempBoard;

constexpr const char* kListing = "C:\\FILES\\ZUVEDEV.BBS";
constexpr const char* kScratch = "C:\\FILES\\ZUVEDEV.$$$";
constexpr const char* kOther = "C:\\FILES\\OTHER.BBS";

class ListingHolds : public ::testing::Test {
 public:
  ListingHolds() : board_("dir C:\\FILES\n") {}
  // The shared listing file and the dry-run switch outlive a single test, and the dry-run test
  // leaves the switch on. Without this reset the tests after it would replace nothing.
  ~ListingHolds() override {
    listing::CloseListingIn();
    listing::SetDryRun(false);
  }

  // Writes the listing, opens and reads it as a pass does, and records it.
  listing::ListingIdentity Read(const std::string& bytes = "old listing\r\n") {
    board_.Write(kListing, bytes);
    listing::TextFile& in = listing::ListingIn();
    listing::BindShared(in, kListing);
    listing::ListingIdentity read;
    EXPECT_EQ(listing::OpenForReading(in), 0);
    // The identity is taken from the file while it is open. It stays usable after the close below,
    // and the tests hand it to StillAsRead and ReplaceListing later.
    EXPECT_EQ(listing::RecordIdentity(in, read), 0);
    EXPECT_TRUE(read.present);
    listing::CloseListingIn();
    return read;
  }
  void AppendToListing(const std::string& bytes) {
    // This goes straight to the host file, past the DOS layer, as a change from outside would. The
    // temporary stream is closed at the end of the statement, so the bytes are in the file before
    // the caller goes on.
    std::ofstream(board_.Host(kListing), std::ios::binary | std::ios::app) << bytes;
  }

  TempBoard board_;
};

TEST_F(ListingHolds, AReplaceGoesThroughOnlyWhileTheListingIsTheOneRead) {
  struct Case {
    const char* what;
    std::function<void(ListingHolds&)> meanwhile;
    bool replaced;
    std::string listing_after;
  };
  const Case cases[] = {
      {"nothing happened", [](ListingHolds&) {}, true, "new listing\r\n"},
      {"an entry was appended", [](ListingHolds& t) { t.AppendToListing("ADDED\r\n"); }, false,
       "old listing\r\nADDED\r\n"},
      {"it was rewritten in place to the same size",
       [](ListingHolds& t) {
         // Both texts are 13 bytes long, so the size cannot show this change. Without the pause
         // the rewrite could carry the same file time as the listing that was read.
         usleep(20000);  // past the file system's clock tick
         t.board_.Write(kListing, "OLD LISTING\r\n");
       },
       false, "OLD LISTING\r\n"},
      {"another copy replaced it",
       [](ListingHolds& t) {
         t.board_.Write(kOther, "sorted listing\r\n");
         // A failed ASSERT leaves only this lambda, not the test, so the checks in the loop still
         // run after it.
         ASSERT_EQ(dos::ReplaceFile(kOther, kListing), dos::kOk);
       },
       false, "sorted listing\r\n"},
      {"it was removed", [](ListingHolds& t) { std::filesystem::remove(t.board_.Host(kListing)); }, false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Read writes the old listing anew, so each case starts from the same bytes even after one
    // that replaced or removed the file. The identity has to be taken before the change in
    // between.
    const listing::ListingIdentity read = Read();
    board_.Write(kScratch, "new listing\r\n");
    c.meanwhile(*this);
    EXPECT_EQ(listing::StillAsRead(kListing, read), c.replaced);
    const uint16_t code = listing::ReplaceListing(kScratch, kListing, read);
    EXPECT_EQ(code, c.replaced ? dos::kOk : listing::kListingChanged);
    // The removed listing counts as empty text here, which spares a read of a file that is not
    // there.
    EXPECT_EQ(board_.Exists(kListing) ? board_.Read(kListing) : "", c.listing_after);
    // A refused replace leaves the new copy for the pass to erase.
    EXPECT_EQ(board_.Exists(kScratch), !c.replaced);
  }
}

TEST_F(ListingHolds, AReplaceWaitsForAnotherCopysHoldAndSeesWhatItDid) {
  const listing::ListingIdentity read = Read();
  board_.Write(kScratch, "new listing\r\n");
  // The other copy appends once it sees the trigger, then lets go.
  const std::string trigger = board_.Host("C:\\FILES\\GO");
  testing_support::ChangeUnderHold other(kListing, board_.Host(kListing), trigger, "ADDED\r\n");
  // The replace may start only once the other copy has its hold. Otherwise it could go through
  // before the append, and the test would see the wrong ending.
  ASSERT_TRUE(other.Ready());
  std::ofstream(trigger) << "";
  EXPECT_EQ(listing::ReplaceListing(kScratch, kListing, read), listing::kListingChanged);
  EXPECT_TRUE(other.Finished());
  EXPECT_EQ(board_.Read(kListing), "old listing\r\nADDED\r\n");
}

TEST_F(ListingHolds, AHoldKeptTooLongIsASharingViolation) {
  const listing::ListingIdentity read = Read();
  board_.Write(kScratch, "new listing\r\n");
  // The trigger never comes: the other copy keeps its hold.
  testing_support::ChangeUnderHold other(kListing, board_.Host(kListing), board_.Host("C:\\FILES\\NEVER"), "");
  ASSERT_TRUE(other.Ready());
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(listing::ReplaceListing(kScratch, kListing, read), dos::kSharingViolation);
  // Only the lower bound is checked: the replace must have kept trying for the whole patience,
  // less 50 ms of tolerance.
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(listing::kHoldPatienceMs - 50));
  EXPECT_EQ(board_.Read(kListing), "old listing\r\n");
  // Creating the trigger at last lets the other copy finish. Its text is empty, so it adds nothing
  // to the listing.
  board_.Write("C:\\FILES\\NEVER", "");
}

TEST_F(ListingHolds, WithNoListingReadNoneMayHaveAppeared) {
  const listing::ListingIdentity none = listing::NoListingRead();
  listing::ListingHold hold;
  // Success does not imply a hold: with no listing read and none there, the call returns 0 and the
  // hold stays empty. Callers must ask Held.
  EXPECT_EQ(listing::HoldUnchanged(kListing, none, hold), 0);
  EXPECT_FALSE(hold.Held());
  EXPECT_TRUE(listing::StillAsRead(kListing, none));
  board_.Write(kListing, "made by another copy\r\n");
  EXPECT_EQ(listing::HoldUnchanged(kListing, none, hold), listing::kListingChanged);
  EXPECT_FALSE(hold.Held());
  EXPECT_FALSE(listing::StillAsRead(kListing, none));
}

TEST_F(ListingHolds, HoldingForAnAppendMakesAMissingListingAndHoldsIt) {
  listing::ListingHold hold;
  ASSERT_EQ(listing::HoldListingCreatingIt(kListing, hold), 0);
  EXPECT_TRUE(hold.Held());
  EXPECT_EQ(board_.Read(kListing), "");
  // It nests with the append's own hold.
  listing::TextFile& out = listing::ListingIn();
  listing::BindShared(out, kListing);
  ASSERT_EQ(listing::OpenForAppending(out), 0);
  ASSERT_EQ(listing::WriteLine(out, "one"), 0);
  ASSERT_EQ(listing::Close(out), 0);
  // The append opened, wrote and closed the file while this hold was still in force, so the hold
  // has to survive that close until it is released here.
  listing::ReleaseListing(hold);
  EXPECT_FALSE(hold.Held());
  EXPECT_EQ(board_.Read(kListing), "one\r\n");
  listing::ListingHold none;
  // Only the listing itself is made when missing. A missing directory is reported and not created.
  EXPECT_EQ(listing::HoldListingCreatingIt("C:\\NODIR\\ZUVEDEV.BBS", none), dos::kPathNotFound);
}

TEST_F(ListingHolds, ADryRunReplacesNothing) {
  const listing::ListingIdentity read = Read();
  board_.Write(kScratch, "new listing\r\n");
  listing::SetDryRun(true);
  // A dry run reports success, so the caller carries on as after a real replace. The scratch file
  // is gone as well, only the listing keeps its old bytes.
  EXPECT_EQ(listing::ReplaceListing(kScratch, kListing, read), 0);
  EXPECT_EQ(board_.Read(kListing), "old listing\r\n");
  EXPECT_FALSE(board_.Exists(kScratch));
}

}  // namespace
