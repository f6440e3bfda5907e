// Other programs' locks on a file, each held by a process of its own: a
// whole-file write lock or an exclusive flock denies writing, a whole-file
// read lock refuses everything, and a lock on one of the layer's own bytes
// is the kind of open that byte stands for.
#include <vector>

#include "dos_fixture.h"
#include "support/lock_holder.h"

namespace dos_test {
namespace {

using testing_support::ForeignLock;
using testing_support::ForeignLockName;
using testing_support::LockHolder;

constexpr std::string_view kListing = "C:\\FILES\\LISTING.BBS";
constexpr std::string_view kScratch = "C:\\FILES\\SCRATCH.$$$";
constexpr uint8_t kCreate = 0xFF;

class ForeignLocks : public DosTree {
 protected:
  void SetUp() override {
    DosTree::SetUp();
    Put(C("files/listing.bbs"), "complete listing\r\n");
  }
  void PutScratch() { Put(C("files/scratch.$$$"), "new listing\r\n"); }

  // An open (or a create over the file) that is closed again at once.
  static uint16_t TryOpen(uint8_t mode) {
    uint16_t handle = dos::kNoHandle;
    const uint16_t code = mode == kCreate ? dos::CreateFile(kListing, 0, handle) : dos::OpenFile(kListing, mode, handle);
    if (code == dos::kOk) dos::CloseFile(handle);
    return code;
  }
};

struct Expected {
  ForeignLock kind;
  int byte;
  // What each open, and what a removal, meets while the lock is held.
  uint16_t read_deny_none, read_compat, append, write_compat, create, removal;
};

constexpr uint16_t kOk = dos::kOk, k20 = dos::kSharingViolation, k5 = dos::kAccessDenied;

const Expected kCases[] = {
    // Deny-write: readers go on, writers and removers are refused.
    {ForeignLock::PosixWrite, 0, kOk, kOk, k20, k20, k20, k5},
    {ForeignLock::OfdWrite, 0, kOk, kOk, k20, k20, k20, k5},
    {ForeignLock::FlockExclusive, 0, kOk, kOk, k20, k20, k20, k5},
    // A whole-file read lock stands on every byte of the layer's: every
    // open and every removal is refused.
    {ForeignLock::OfdRead, 0, k20, k20, k20, k20, k20, k5},
    // A board node reading in compatibility mode: writers deny-none and
    // removers are refused; compatibility opens share with it.
    {ForeignLock::ModeByte, 12, kOk, kOk, k20, kOk, kOk, k5},
    // A node appending (read/write, deny none): compatibility opens are
    // refused, deny-none ones share.
    {ForeignLock::ModeByte, 8, kOk, k20, kOk, k20, k20, k5},
    // A node reading with deny-write: nobody may write; a reader in
    // compatibility mode denies writing too, and shares with it.
    {ForeignLock::ModeByte, 2, kOk, kOk, k20, k20, k20, k5},
};

TEST_F(ForeignLocks, AreHonouredWhileHeldAndForgottenOnceLetGo) {
  for (const Expected& c : kCases) {
    SCOPED_TRACE(ForeignLockName(c.kind, c.byte));
    PutScratch();
    {
      LockHolder holder(C("files/listing.bbs"), c.kind, c.byte);
      ASSERT_TRUE(holder.Held()) << holder.error();
      EXPECT_EQ(TryOpen(dos::kReadDenyNone), c.read_deny_none);
      EXPECT_EQ(TryOpen(dos::kReadCompat), c.read_compat);
      EXPECT_EQ(TryOpen(dos::kReadWriteDenyNone), c.append);
      EXPECT_EQ(TryOpen(dos::kReadWriteCompat), c.write_compat);
      // A create that goes through empties the file: only refusals are tried.
      if (c.create != kOk) {
        EXPECT_EQ(TryOpen(kCreate), c.create);
      }
      EXPECT_EQ(dos::DeleteFile(kListing), c.removal);
      EXPECT_EQ(dos::RenameFile(kListing, "C:\\FILES\\OTHER.BBS"), c.removal);
      EXPECT_EQ(dos::ReplaceFile(kScratch, kListing), c.removal);
      EXPECT_EQ(Slurp(C("files/listing.bbs")), "complete listing\r\n");
    }
    for (uint8_t mode : {dos::kReadDenyNone, dos::kReadCompat, dos::kReadWriteDenyNone, dos::kReadWriteCompat}) {
      EXPECT_EQ(TryOpen(mode), kOk) << "mode " << int{mode} << " after the holder let go";
    }
    EXPECT_EQ(dos::ReplaceFile(kScratch, kListing), kOk);
    EXPECT_EQ(Slurp(C("files/listing.bbs")), "new listing\r\n");
    Put(C("files/listing.bbs"), "complete listing\r\n");
  }
}

// The other way round: while this process has the file open, another
// program's whole-file write lock and exclusive flock cannot be had, so a
// program that takes them before it writes never writes under us.
TEST_F(ForeignLocks, WriteLocksAndExclusiveFlocksOfOthersWaitForOurOpens) {
  for (ForeignLock kind : {ForeignLock::PosixWrite, ForeignLock::OfdWrite, ForeignLock::FlockExclusive}) {
    SCOPED_TRACE(ForeignLockName(kind));
    uint16_t handle = dos::kNoHandle;
    ASSERT_EQ(dos::OpenFile(kListing, dos::kReadDenyNone, handle), kOk);
    {
      LockHolder holder(C("files/listing.bbs"), kind);
      EXPECT_FALSE(holder.Held());
    }
    ASSERT_EQ(dos::CloseFile(handle), kOk);
    LockHolder holder(C("files/listing.bbs"), kind);
    EXPECT_TRUE(holder.Held()) << holder.error();
  }
}

}  // namespace
}  // namespace dos_test
