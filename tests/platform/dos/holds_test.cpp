// Holds between processes, the exclusive create and file identities.
#include <chrono>

#include "dos_fixture.h"
#include "dos_peer.h"

namespace dos_test {
namespace {

using Clock = std::chrono::steady_clock;

constexpr std::string_view kListing = "C:\\FILES\\LISTING.BBS";
constexpr std::string_view kScratch = "C:\\FILES\\SCRATCH.$$$";

// Each test starts from a fresh tree holding one listing of 18 bytes (16 letters and blanks plus
// CR LF), the size the identity test builds on.
class DosHolds : public DosTree {
 protected:
  void SetUp() override {
    DosTree::SetUp();
    Put(C("files/listing.bbs"), "complete listing\r\n");
  }
  // Builds the text command for the peer process: PeerHold(200) gives "hold C:\FILES\LISTING.BBS
  // 200", the last number being the wait in milliseconds.
  static std::string PeerHold(uint32_t wait_ms) { return "hold " + std::string(kListing) + " " + std::to_string(wait_ms); }
  // The steady clock is used because a change to the wall clock during a wait would falsify the
  // measurement.
  static double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }
};

TEST_F(DosHolds, OneProcessAtATimeTheOtherWaitsThenIsRefused) {
  Peer peer;
  dos::FileHold hold;
  ASSERT_EQ(dos::HoldFile(kListing, 0, hold), dos::kOk);
  const auto start = Clock::now();
  EXPECT_EQ(peer.Do(PeerHold(200)), dos::kSharingViolation);
  // Only a lower bound is checked, 10 ms short of the 200 asked for, so a slow machine cannot fail
  // it. A refusal without waiting would.
  EXPECT_GE(Seconds(start), 0.19);
  // Opens and reads go on while it is held; only holds wait.
  EXPECT_EQ(peer.Do("open 42 " + std::string(kListing)), dos::kOk);
  EXPECT_EQ(peer.Do("close"), dos::kOk);
  dos::ReleaseHold(hold);
  EXPECT_EQ(peer.Do(PeerHold(0)), dos::kOk);
  // Now the roles are swapped: the peer holds, so our own 50 ms wait must run out too.
  EXPECT_EQ(dos::HoldFile(kListing, 50, hold), dos::kSharingViolation);
  EXPECT_EQ(peer.Do("release"), dos::kOk);
  EXPECT_EQ(dos::HoldFile(kListing, 0, hold), dos::kOk);
  dos::ReleaseHold(hold);
  dos::ReleaseHold(hold);  // harmless
}

// Two holds of one process on the same file do not refuse each other, and the peer stays shut out
// until both are released. Its wait of 0 asks for the state at that moment.
TEST_F(DosHolds, NestInOneProcessUntilTheLastRelease) {
  Peer peer;
  dos::FileHold outer, inner;
  ASSERT_EQ(dos::HoldFile(kListing, 0, outer), dos::kOk);
  ASSERT_EQ(dos::HoldFile(kListing, 0, inner), dos::kOk);
  dos::ReleaseHold(inner);
  EXPECT_EQ(peer.Do(PeerHold(0)), dos::kSharingViolation);
  dos::ReleaseHold(outer);
  EXPECT_EQ(peer.Do(PeerHold(0)), dos::kOk);
}

TEST_F(DosHolds, AWaitingHoldEndsOnTheFileThatReplacedTheHeldOne) {
  Put(C("files/scratch.$$$"), "new listing\r\n");
  Peer peer;
  ASSERT_EQ(peer.Do(PeerHold(0)), dos::kOk);
  // Both identities must be taken before the replace: afterwards the scratch name is gone and the
  // listing's name stands for the new file.
  dos::FileIdentity old_file, new_file, held;
  ASSERT_EQ(dos::IdentifyFile(kListing, old_file), dos::kOk);
  ASSERT_EQ(dos::IdentifyFile(kScratch, new_file), dos::kOk);
  // The holder replaces the file, then lets go while we wait.
  const pid_t helper = fork();
  ASSERT_GE(helper, 0);
  if (helper == 0) {
    // The 100 ms let the parent get into its wait first. Its limit of 3000 ms leaves ample time
    // for the replace and the release.
    usleep(100000);
    // The child drives the inherited peer because the parent is blocked in HoldFile. _exit skips
    // destructors and exit handlers, so the child does not tear down the fixture or the peer the
    // parent still uses. The release is sent only if the replace worked.
    _exit(peer.Do("replace " + std::string(kScratch) + " " + std::string(kListing)) == dos::kOk &&
                  peer.Do("release") == dos::kOk
              ? 0
              : 1);
  }
  dos::FileHold hold;
  EXPECT_EQ(dos::HoldFile(kListing, 3000, hold), dos::kOk);
  int status = 0;
  // Reaps the child. A status of 0 means it exited normally with code 0, so both peer commands
  // succeeded.
  waitpid(helper, &status, 0);
  EXPECT_EQ(status, 0);
  ASSERT_EQ(dos::IdentifyHeldFile(hold, held), dos::kOk);
  // A wait that stuck to the file it first opened would end up holding the old one, which no
  // longer has the name.
  EXPECT_TRUE(held.SameFile(new_file));
  EXPECT_FALSE(held.SameFile(old_file));
  dos::ReleaseHold(hold);
}

TEST_F(DosHolds, ADeadHolderHoldsNothing) {
  Peer peer;
  ASSERT_EQ(peer.Do(PeerHold(0)), dos::kOk);
  dos::FileHold hold;
  EXPECT_EQ(dos::HoldFile(kListing, 0, hold), dos::kSharingViolation);
  // The peer gets no chance to send a release: its hold has to vanish with the process.
  peer.Kill();
  EXPECT_EQ(dos::HoldFile(kListing, 0, hold), dos::kOk);
  dos::ReleaseHold(hold);
}

TEST_F(DosHolds, OnlyOrdinaryWritableFilesThatAreThere) {
  dos::FileHold hold;
  EXPECT_EQ(dos::HoldFile("C:\\FILES\\MISSING.BBS", 0, hold), dos::kFileNotFound);
  EXPECT_EQ(dos::HoldFile("C:\\NODIR\\LISTING.BBS", 0, hold), dos::kPathNotFound);
  Put(C("files/readonly.bbs"), "x", 0444);
  EXPECT_EQ(dos::HoldFile("C:\\FILES\\READONLY.BBS", 0, hold), dos::kAccessDenied);
  EXPECT_EQ(dos::HoldFile("C:\\FILES", 0, hold), dos::kAccessDenied);
}

TEST_F(DosHolds, CreateNewNeverTouchesAFileThatIsThere) {
  uint16_t handle = dos::kNoHandle;
  EXPECT_EQ(dos::CreateNewFile(kListing, 0, handle), dos::kFileExists);
  // A refused create leaves the caller's handle as it was.
  EXPECT_EQ(handle, dos::kNoHandle);
  EXPECT_EQ(Slurp(C("files/listing.bbs")), "complete listing\r\n");
  ASSERT_EQ(dos::CreateNewFile("C:\\FILES\\NEW.BBS", 0, handle), dos::kOk);
  uint32_t written = 0;
  EXPECT_EQ(dos::WriteFile(handle, "x", 1, written), dos::kOk);
  EXPECT_EQ(dos::CloseFile(handle), dos::kOk);
  EXPECT_EQ(Slurp(C("files/NEW.BBS")), "x");
  EXPECT_EQ(dos::CreateNewFile("C:\\NODIR\\NEW.BBS", 0, handle), dos::kPathNotFound);
}

TEST_F(DosHolds, IdentityChangesWithEveryWriteAndReplace) {
  dos::FileIdentity before, open_now, after;
  ASSERT_EQ(dos::IdentifyFile(kListing, before), dos::kOk);
  uint16_t handle = dos::kNoHandle;
  ASSERT_EQ(dos::OpenFile(kListing, dos::kReadWriteDenyNone, handle), dos::kOk);
  ASSERT_EQ(dos::IdentifyHandle(handle, open_now), dos::kOk);
  EXPECT_EQ(open_now, before);  // opening changes nothing
  uint32_t at = 0, written = 0;
  // Without the seek the six bytes would overwrite the start and the size would stay 18.
  ASSERT_EQ(dos::SeekFile(handle, 0, dos::kSeekFromEnd, at), dos::kOk);
  ASSERT_EQ(dos::WriteFile(handle, "more\r\n", 6, written), dos::kOk);
  ASSERT_EQ(dos::CloseFile(handle), dos::kOk);
  ASSERT_EQ(dos::IdentifyFile(kListing, after), dos::kOk);
  // SameFile still holds after a write, while full equality does not: the first tells which file
  // it is, the second also whether it has changed.
  EXPECT_TRUE(after.SameFile(before));
  EXPECT_NE(after, before);
  EXPECT_EQ(after.size, before.size + 6);

  // The scratch file gets the very text the listing now has, 24 bytes, so neither size nor content
  // can tell the two apart. SameFile has to see that it is another file.
  Put(C("files/scratch.$$$"), "complete listing\r\nmore\r\n");
  ASSERT_EQ(dos::ReplaceFile(kScratch, kListing), dos::kOk);
  dos::FileIdentity replaced;
  ASSERT_EQ(dos::IdentifyFile(kListing, replaced), dos::kOk);
  EXPECT_FALSE(replaced.SameFile(after));
  EXPECT_EQ(dos::IdentifyFile("C:\\FILES\\MISSING.BBS", replaced), dos::kFileNotFound);
  EXPECT_EQ(dos::IdentifyHandle(dos::kNoHandle, replaced), dos::kInvalidHandle);
}

}  // namespace
}  // namespace dos_test
