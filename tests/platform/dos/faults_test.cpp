// The fault hook: the n-th operation of a kind, counted from the call,
// fails with the chosen code and changes nothing.
#include <functional>

#include "dos_fixture.h"

namespace dos_test {
namespace {

// Arms faults with InjectFault and checks that exactly the chosen operation fails. Each test gets
// a.txt with four bytes and one open handle, handle_, which the write, read and commit cases
// share. The table-driven test runs each kind of operation three times with the second one armed,
// then looks at the host files for traces. The other tests cover how faults are counted, combined
// and forgotten.
class DosFaults : public DosTree {
 protected:
  void SetUp() override {
    DosTree::SetUp();
    Put(C("a.txt"), "aaaa");
    // Deny-none sharing lets the open case open A.TXT again while this handle is still held.
    const uint16_t error = dos::OpenFile("A.TXT", dos::kReadWriteDenyNone, handle_);
    ASSERT_EQ(error, dos::kOk);
  }
  void TearDown() override {
    // The code is ignored because the handle may be gone already, through a close or a reset in
    // the test.
    dos::CloseFile(handle_);
    DosTree::TearDown();
  }
  uint16_t handle_ = dos::kNoHandle;
};

struct FaultCase {
  const char* name;
  dos::FaultOp op;
  // Runs operation number i (1, 2, 3) of the kind and gives its code.
  std::function<uint16_t(uint16_t handle, int i)> run;
};

// Numbered("DEL", 2) gives DEL2.TXT. The test also uses it with lower-case stems for host names,
// so del2.TXT on disk answers to DEL2.TXT in DOS.
std::string Numbered(const char* stem, int i) { return stem + std::to_string(i) + ".TXT"; }

TEST_F(DosFaults, TheChosenOperationFailsAndLeavesNoTrace) {
  const FaultCase cases[] = {
      {"write", dos::FaultOp::Write,
       [](uint16_t handle, int i) {
         // Starts at 99 so that a 0 after the fault must have been stored by the layer.
         uint32_t written = 99;
         const char byte = static_cast<char>('0' + i);
         const uint16_t code = dos::WriteFile(handle, &byte, 1, written);
         EXPECT_EQ(written, code == dos::kOk ? 1u : 0u);
         return code;
       }},
      {"create", dos::FaultOp::Create,
       [](uint16_t, int i) {
         uint16_t handle = dos::kNoHandle;
         const uint16_t code = dos::CreateFile(Numbered("NEW", i), 0, handle);
         EXPECT_EQ(handle == dos::kNoHandle, code != dos::kOk);
         // After a failure this closes kNoHandle, which just returns an error code.
         dos::CloseFile(handle);
         return code;
       }},
      {"open", dos::FaultOp::Open,
       [](uint16_t, int) {
         uint16_t handle = dos::kNoHandle;
         const uint16_t code = dos::OpenFile("A.TXT", dos::kReadDenyNone, handle);
         dos::CloseFile(handle);
         return code;
       }},
      {"read", dos::FaultOp::Read,
       [](uint16_t handle, int) {
         char byte = 0;
         uint32_t got = 99;
         const uint16_t code = dos::ReadFile(handle, &byte, 1, got);
         EXPECT_EQ(got, code == dos::kOk ? 1u : 0u);
         return code;
       }},
      {"commit", dos::FaultOp::Commit, [](uint16_t handle, int) { return dos::CommitFile(handle); }},
      {"erase", dos::FaultOp::Erase,
       [](uint16_t, int i) { return dos::DeleteFile(Numbered("DEL", i)); }},
      {"rename", dos::FaultOp::Rename,
       [](uint16_t, int i) { return dos::RenameFile(Numbered("REN", i), Numbered("MOVED", i)); }},
      {"replace", dos::FaultOp::Replace,
       [](uint16_t, int i) { return dos::ReplaceFile(Numbered("REN", i), Numbered("DEL", i)); }},
  };
  for (const FaultCase& c : cases) {
    SCOPED_TRACE(c.name);
    for (int i = 1; i <= 3; ++i) {
      // Made anew for each kind, as erase, rename and replace use them up.
      Put(C(Numbered("del", i)), "d");
      Put(C(Numbered("ren", i)), "r");
    }
    uint32_t position = 0;
    // Back to the start, since the write case leaves the file pointer at 2 and later cases use the
    // same handle.
    dos::SeekFile(handle_, 0, dos::kSeekFromStart, position);
    dos::InjectFault(c.op, 2, dos::kAccessDenied);
    EXPECT_EQ(c.run(handle_, 1), dos::kOk);
    EXPECT_EQ(c.run(handle_, 2), dos::kAccessDenied);
    EXPECT_EQ(c.run(handle_, 3), dos::kOk) << "a fault fires once";
    // Operation 2 left its files as they were.
    switch (c.op) {
      case dos::FaultOp::Create: EXPECT_FALSE(Exists(C("NEW2.TXT"))); break;
      case dos::FaultOp::Erase: EXPECT_TRUE(Exists(C("del2.TXT"))); break;
      case dos::FaultOp::Rename:
      case dos::FaultOp::Replace:
        EXPECT_TRUE(Exists(C("ren2.TXT")));
        EXPECT_EQ(Slurp(C("del2.TXT")), "d");
        break;
      // Operation 1 writes '1' at 0, operation 2 neither writes nor moves the pointer, and
      // operation 3 writes '3' at 1.
      case dos::FaultOp::Write: EXPECT_EQ(Slurp(C("a.txt")), "13aa"); break;
      default: break;
    }
    for (const auto& entry : fs::directory_iterator(C(""))) {
      if (entry.path().filename() != "a.txt") fs::remove(entry.path());
    }
    // Rewritten in place and not deleted, so handle_ still refers to this file.
    Put(C("a.txt"), "aaaa");
  }
}

TEST_F(DosFaults, CountingStartsAtTheCallAndFaultsStack) {
  uint32_t written = 0;
  EXPECT_EQ(dos::WriteFile(handle_, "x", 1, written), dos::kOk);  // before: not counted
  dos::InjectFault(dos::FaultOp::Write, 1, dos::kWriteFault);
  // Both write faults count from here, and a failed write counts too: writes 1 and 3 fail, 2 and 4
  // succeed. The create fault has its own count, so it is still waiting after four writes.
  dos::InjectFault(dos::FaultOp::Write, 3, dos::kAccessDenied);
  dos::InjectFault(dos::FaultOp::Create, 1, dos::kPathNotFound);
  EXPECT_EQ(dos::WriteFile(handle_, "x", 1, written), dos::kWriteFault);
  EXPECT_EQ(dos::WriteFile(handle_, "x", 1, written), dos::kOk);
  EXPECT_EQ(dos::WriteFile(handle_, "x", 1, written), dos::kAccessDenied);
  EXPECT_EQ(dos::WriteFile(handle_, "x", 1, written), dos::kOk);
  uint16_t handle = dos::kNoHandle;
  EXPECT_EQ(dos::CreateFile("B.TXT", 0, handle), dos::kPathNotFound);
}

TEST_F(DosFaults, AFailedCloseStillLetsGoOfTheHandle) {
  dos::InjectFault(dos::FaultOp::Close, 1, dos::kWriteFault);
  EXPECT_EQ(dos::CloseFile(handle_), dos::kWriteFault);
  EXPECT_EQ(dos::CloseFile(handle_), dos::kInvalidHandle);
  // The number is free now, so TearDown must not close it as if it were still ours.
  handle_ = dos::kNoHandle;
}

TEST_F(DosFaults, ClearingAndResettingForgetPendingFaults) {
  uint32_t written = 0;
  dos::InjectFault(dos::FaultOp::Write, 1, dos::kWriteFault);
  dos::ClearFaults();
  EXPECT_EQ(dos::WriteFile(handle_, "x", 1, written), dos::kOk);
  dos::InjectFault(dos::FaultOp::Erase, 1, dos::kAccessDenied);
  // The reset closes handle_ as well, so A.TXT is no longer open when it is deleted.
  dos::ResetDos();
  EXPECT_EQ(dos::DeleteFile("A.TXT"), dos::kOk);
}

}  // namespace
}  // namespace dos_test
