// DOS file sharing between processes: each test runs a peer process (a
// fork()ed child driven through pipes) that opens, deletes and renames
// files through the DOS layer while this process does the same.
#include <sys/mman.h>
#include <sys/wait.h>

#include <atomic>

#include <sstream>
#include <vector>

#include "dos_fixture.h"
#include "dos_peer.h"

namespace dos_test {
namespace {

class DosSharing : public DosTree {
 protected:
  void SetUp() override {
    DosTree::SetUp();
    Put(C("files/listing.bbs"), "complete listing\r\n");
    Put(C("files/scratch.$$$"), "new listing\r\n");
  }

  // This process's opens; the handles to close at the end of a case.
  uint16_t Open(uint8_t mode, std::string_view path = kListing) {
    uint16_t handle = dos::kNoHandle;
    last = mode == kCreate ? dos::CreateFile(path, 0, handle) : dos::OpenFile(path, mode, handle);
    if (last == dos::kOk) mine.push_back(handle);
    return last;
  }
  void CloseMine() {
    for (uint16_t handle : mine) EXPECT_EQ(dos::CloseFile(handle), dos::kOk);
    mine.clear();
  }
  static std::string PeerOpen(uint8_t mode, std::string_view path = kListing) {
    if (mode == kCreate) return "create " + std::string(path);
    char hex[8];
    std::snprintf(hex, sizeof hex, "%02X", mode);
    return "open " + std::string(hex) + " " + std::string(path);
  }

  static constexpr uint8_t kCreate = 0xFF;  // DOS create: read/write, compatibility
  static constexpr std::string_view kListing = "C:\\FILES\\LISTING.BBS";
  uint16_t last = 0;
  std::vector<uint16_t> mine;
};

const char* ModeName(uint8_t mode) {
  switch (mode) {
    case 0x00: return "00h";
    case 0x02: return "02h";
    case 0x40: return "40h";
    case 0x42: return "42h";
    default: return "create";
  }
}

// first mode, second mode, may the second share with the first
struct ShareCase {
  uint8_t first, second;
  bool shares;
};

constexpr uint8_t kC = 0xFF;
const ShareCase kTable[] = {
    // Compatibility opens never conflict with each other.
    {0x00, 0x00, true}, {0x00, 0x02, true}, {0x02, 0x02, true}, {0x02, kC, true}, {kC, kC, true}, {0x00, kC, true},
    // Compatibility and deny-none opens for reading only may share.
    {0x00, 0x40, true},
    // Deny-none opens never conflict with each other.
    {0x40, 0x40, true}, {0x40, 0x42, true}, {0x42, 0x42, true},
    // A compatibility open for writing conflicts with any deny-none open.
    {0x02, 0x40, false}, {0x02, 0x42, false}, {kC, 0x40, false}, {kC, 0x42, false},
    // A deny-none open for writing conflicts with any compatibility open.
    {0x42, 0x00, false},
};

TEST_F(DosSharing, OpensBetweenProcessesFollowTheSharingTableInEitherOrder) {
  for (const ShareCase& c : kTable) {
    for (bool peer_first : {true, false}) {
      const uint8_t first = peer_first ? c.first : c.second;
      const uint8_t second = peer_first ? c.second : c.first;
      SCOPED_TRACE(std::string(ModeName(c.first)) + " and " + ModeName(c.second) +
                   (peer_first ? ", the other process first" : ", this process first"));
      Put(C("files/listing.bbs"), "complete listing\r\n");
      {
        Peer peer;
        if (peer_first) {
          ASSERT_EQ(peer.Do(PeerOpen(first)), dos::kOk);
          EXPECT_EQ(Open(second), c.shares ? dos::kOk : dos::kSharingViolation);
        } else {
          ASSERT_EQ(Open(first), dos::kOk);
          EXPECT_EQ(peer.Do(PeerOpen(second)), c.shares ? dos::kOk : dos::kSharingViolation);
        }
        // A refused create empties nothing.
        if (!c.shares && second == kC) {
          EXPECT_EQ(Slurp(C("files/listing.bbs")), "complete listing\r\n");
        }
        EXPECT_EQ(peer.Do("exit"), 0xEEEE);
      }
      CloseMine();
      // Once the other side is gone, the refused open goes through.
      EXPECT_EQ(Open(second), dos::kOk);
      CloseMine();
    }
  }
}

TEST_F(DosSharing, OneProcessNeverConflictsWithItself) {
  // The passes reopen files of their own in every order: the listing read
  // with deny-none while the sort reads it in compatibility mode, a create
  // over a file still open for appending, a configuration file opened 02h
  // while the listing is open 42h.
  for (const ShareCase& c : kTable) {
    SCOPED_TRACE(std::string(ModeName(c.first)) + " then " + ModeName(c.second));
    ASSERT_EQ(Open(c.first), dos::kOk);
    EXPECT_EQ(Open(c.second), dos::kOk);
    CloseMine();
  }
  ASSERT_EQ(Open(0x40), dos::kOk);
  EXPECT_EQ(Open(0x02), dos::kOk);
  EXPECT_EQ(Open(kC), dos::kOk);
  EXPECT_EQ(Open(0x42), dos::kOk);
  EXPECT_EQ(Open(0x00), dos::kOk);
  CloseMine();
}

TEST_F(DosSharing, ClosingOneOfTwoOpensKeepsTheOtherInForce) {
  ASSERT_EQ(Open(0x40), dos::kOk);
  ASSERT_EQ(Open(0x40), dos::kOk);
  Peer peer;
  EXPECT_EQ(peer.Do(PeerOpen(0x02)), dos::kSharingViolation);
  EXPECT_EQ(dos::CloseFile(mine.back()), dos::kOk);
  mine.pop_back();
  EXPECT_EQ(peer.Do(PeerOpen(0x02)), dos::kSharingViolation);
  CloseMine();
  EXPECT_EQ(peer.Do(PeerOpen(0x02)), dos::kOk);
}

TEST_F(DosSharing, NoDeleteRenameOrReplaceOfAFileAnotherProcessHoldsOpen) {
  Peer peer;
  ASSERT_EQ(peer.Do(PeerOpen(0x40)), dos::kOk);
  EXPECT_EQ(dos::DeleteFile(kListing), dos::kAccessDenied);
  EXPECT_EQ(dos::RenameFile(kListing, "C:\\FILES\\OTHER.BBS"), dos::kAccessDenied);
  EXPECT_EQ(dos::ReplaceFile("C:\\FILES\\SCRATCH.$$$", kListing), dos::kAccessDenied);  // the target
  EXPECT_EQ(dos::ReplaceFile(kListing, "C:\\FILES\\NEW.BBS"), dos::kAccessDenied);      // the source
  EXPECT_EQ(Slurp(C("files/listing.bbs")), "complete listing\r\n");
  EXPECT_EQ(Slurp(C("files/scratch.$$$")), "new listing\r\n");
  // This process's own open does not stand in the way, the other's does.
  ASSERT_EQ(Open(0x40), dos::kOk);
  EXPECT_EQ(dos::DeleteFile(kListing), dos::kAccessDenied);
  ASSERT_EQ(peer.Do("close"), dos::kOk);
  EXPECT_EQ(dos::ReplaceFile("C:\\FILES\\SCRATCH.$$$", kListing), dos::kOk);
  CloseMine();
  EXPECT_EQ(Slurp(C("files/listing.bbs")), "new listing\r\n");
  // And the other way round.
  ASSERT_EQ(Open(0x00), dos::kOk);
  EXPECT_EQ(peer.Do(std::string("delete ") + std::string(kListing)), dos::kAccessDenied);
  EXPECT_EQ(peer.Do(std::string("rename ") + std::string(kListing) + " C:\\FILES\\X.BBS"), dos::kAccessDenied);
  CloseMine();
  EXPECT_EQ(peer.Do(std::string("delete ") + std::string(kListing)), dos::kOk);
  EXPECT_FALSE(Exists(C("files/listing.bbs")));
}

TEST_F(DosSharing, AProcessThatDiesHoldsNothing) {
  Peer peer;
  ASSERT_EQ(peer.Do(PeerOpen(0x42)), dos::kOk);
  ASSERT_EQ(peer.Do(PeerOpen(kC, "C:\\FILES\\SCRATCH.$$$")), dos::kOk);
  ASSERT_EQ(Open(0x02), dos::kSharingViolation);
  peer.Kill();
  EXPECT_EQ(Open(0x02), dos::kOk);
  EXPECT_EQ(Open(0x40, "C:\\FILES\\SCRATCH.$$$"), dos::kOk);
  CloseMine();
  EXPECT_EQ(dos::DeleteFile(kListing), dos::kOk);
}

TEST_F(DosSharing, AnOpenWaitsOutADeleteInProgressThenSeesItsOutcome) {
  Peer peer;
  ASSERT_EQ(peer.Do(std::string("mark ") + std::string(kListing)), dos::kOk);
  // Held for good: the open gives up with a sharing violation.
  EXPECT_EQ(Open(0x40), dos::kSharingViolation);
  ASSERT_EQ(peer.Do("unmark"), dos::kOk);
  EXPECT_EQ(Open(0x40), dos::kOk);
  // A remover that finds the file held open backs off at once.
  EXPECT_EQ(peer.Do(std::string("mark ") + std::string(kListing)), dos::kAccessDenied);
  CloseMine();
}

TEST_F(DosSharing, AForkedChildIsAnotherProcessAndItsInheritedHandlesStayThisOnes) {
  ASSERT_EQ(Open(0x42), dos::kOk);
  const uint16_t inherited = mine.back();
  {
    Peer child;  // forked now: it inherits the handle
    EXPECT_EQ(child.Do(PeerOpen(0x02)), dos::kSharingViolation);
    // Closing its copy of the handle leaves this process's open in force.
    EXPECT_EQ(child.Do("close-handle " + std::to_string(inherited)), dos::kOk);
    EXPECT_EQ(child.Do(PeerOpen(0x02)), dos::kSharingViolation);
  }
  Peer other;
  EXPECT_EQ(other.Do(PeerOpen(0x02)), dos::kSharingViolation);
  CloseMine();
  EXPECT_EQ(other.Do(PeerOpen(0x02)), dos::kOk);
}

// Two processes racing for the same file many times over: conflicting opens
// are never held at once, and a file held open never goes away.
struct RaceBoard {
  std::atomic<int> holding[2];
  std::atomic<int> violations;
  std::atomic<int> successes[2];
};

TEST_F(DosSharing, RacingProcessesNeverHoldConflictingOpensAtOnce) {
  void* shared = mmap(nullptr, sizeof(RaceBoard), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(shared, MAP_FAILED);
  auto* board = new (shared) RaceBoard{};
  constexpr int kRounds = 300;
  const uint8_t modes[2] = {0x02, 0x40};
  pid_t children[2];
  for (int side = 0; side < 2; ++side) {
    children[side] = fork();
    ASSERT_GE(children[side], 0);
    if (children[side] == 0) {
      for (int round = 0; round < kRounds; ++round) {
        uint16_t handle = dos::kNoHandle;
        if (dos::OpenFile(kListing, modes[side], handle) != dos::kOk) continue;
        ++board->holding[side];
        ++board->successes[side];
        if (board->holding[1 - side] > 0) ++board->violations;
        usleep(50);  // hold it a moment, so that the other side tries meanwhile
        --board->holding[side];
        dos::CloseFile(handle);
      }
      _exit(0);
    }
  }
  for (pid_t child : children) waitpid(child, nullptr, 0);
  EXPECT_EQ(board->violations.load(), 0);
  EXPECT_GT(board->successes[0].load() + board->successes[1].load(), 0);
  munmap(shared, sizeof(RaceBoard));
}

TEST_F(DosSharing, AFileHeldOpenNeverDisappearsUnderARacingDelete) {
  void* shared = mmap(nullptr, sizeof(RaceBoard), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(shared, MAP_FAILED);
  auto* board = new (shared) RaceBoard{};
  constexpr int kRounds = 300;
  const pid_t reader = fork();
  ASSERT_GE(reader, 0);
  if (reader == 0) {
    for (int round = 0; round < kRounds; ++round) {
      uint16_t handle = dos::kNoHandle;
      if (dos::OpenFile(kListing, 0x40, handle) != dos::kOk) continue;
      ++board->successes[0];
      dos::SearchRec rec;
      if (dos::FindFirst(kListing, dos::kAttrArchive, rec) != dos::kOk) ++board->violations;
      dos::CloseFile(handle);
    }
    _exit(0);
  }
  const pid_t remover = fork();
  ASSERT_GE(remover, 0);
  if (remover == 0) {
    for (int round = 0; round < kRounds; ++round) {
      if (dos::DeleteFile(kListing) != dos::kOk) continue;
      ++board->successes[1];
      uint16_t handle = dos::kNoHandle;
      while (dos::CreateFile(kListing, 0, handle) != dos::kOk) {
      }
      dos::CloseFile(handle);
    }
    _exit(0);
  }
  waitpid(reader, nullptr, 0);
  waitpid(remover, nullptr, 0);
  EXPECT_EQ(board->violations.load(), 0);
  EXPECT_GT(board->successes[0].load(), 0);
  munmap(shared, sizeof(RaceBoard));
}

}  // namespace
}  // namespace dos_test
