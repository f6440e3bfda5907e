#include "platform/host/spool.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>

namespace {

std::string Drained(platform::Spool& spool, bool* whole = nullptr) {
  std::string out;
  const bool ok = platform::SpoolDrain(spool, [&out](std::string_view piece) { out.append(piece); });
  if (whole) *whole = ok;
  return out;
}

// Pieces that differ, so an order mixed up or a piece lost shows.
std::string Piece(int i) { return std::to_string(i) + ":" + std::string(1000 + i % 7, char('a' + i % 26)); }

TEST(Spool, GivesBackEverythingInOrderFromMemoryAndFromItsFile) {
  for (const int pieces : {3, 15000}) {  // well under and well over the memory part
    platform::Spool spool;
    std::string expected;
    for (int i = 0; i < pieces; ++i) {
      ASSERT_TRUE(platform::SpoolWrite(spool, Piece(i)));
      expected += Piece(i);
    }
    EXPECT_EQ(spool.in_file > 0, expected.size() >= platform::kSpoolMemory) << pieces;
    EXPECT_LT(spool.memory.size(), platform::kSpoolMemory);
    bool whole = false;
    EXPECT_EQ(Drained(spool, &whole), expected) << pieces;
    EXPECT_TRUE(whole);
    // Used again: nothing of the last round comes back, whether the new
    // round stays in memory or goes to the file over the old bytes.
    ASSERT_TRUE(platform::SpoolWrite(spool, "next"));
    EXPECT_EQ(Drained(spool), "next");
    EXPECT_EQ(Drained(spool), "");
    std::string shorter;
    for (int i = pieces; i < pieces + 6000; ++i) {
      ASSERT_TRUE(platform::SpoolWrite(spool, Piece(i)));
      shorter += Piece(i);
    }
    EXPECT_EQ(Drained(spool), shorter);
  }
}

TEST(Spool, ClearedItGivesNothingAndWithoutATemporaryDirectoryItFails) {
  platform::Spool spool;
  for (int i = 0; i < 6000; ++i) platform::SpoolWrite(spool, Piece(i));
  platform::SpoolClear(spool);
  EXPECT_EQ(Drained(spool), "");

  const char* old = getenv("TMPDIR");
  const std::string saved = old ? old : "";
  setenv("TMPDIR", "/nonexistent/rozodedu-spool", 1);
  platform::Spool homeless;
  bool failed = false;
  for (int i = 0; i < 6000 && !failed; ++i) failed = !platform::SpoolWrite(homeless, Piece(i));
  if (old) setenv("TMPDIR", saved.c_str(), 1); else unsetenv("TMPDIR");
  EXPECT_TRUE(failed);
  EXPECT_NE(homeless.problem.find("no temporary file"), std::string::npos) << homeless.problem;
  bool whole = true;
  Drained(homeless, &whole);
  EXPECT_FALSE(whole);
}

}  // namespace
