// ReadAllowedKey, the key waits and the question seam.
#include <gtest/gtest.h>

#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "platform/console/console.h"
#include "platform/console/console_backend.h"
#include "support/headless_screen.h"
#include "ui/popup.h"
#include "ui/program_state.h"
#include "ui/questions.h"

namespace {

using testing_support::HeadlessScreen;

const std::string kMainMenuKeys = "CQSVD\x1b\r";

TEST(ReadAllowedKey, UpperCasedAndExtendedKeysByScanCode) {
  struct Case {
    const char* what;
    std::string allowed;
    std::string extended;
    // An extended key is a 0 byte followed by its scan code. Such cases build the string with an
    // explicit length, because a plain literal would end at the 0.
    std::string keys;
    char result;
    size_t left;  // keys still waiting afterwards
  };
  const std::vector<Case> cases = {
      {"capital", kMainMenuKeys, "HP", "C", 'C', 0},
      {"lower case", kMainMenuKeys, "HP", "vq", 'V', 1},
      {"allowed given in lower case", "ac", "", "C", 'C', 0},
      {"plain h is Up", kMainMenuKeys, "HP", "h", 'H', 0},
      {"plain p is Down", kMainMenuKeys, "HP", "p", 'P', 0},
      {"Up", kMainMenuKeys, "HP", std::string("\0\x48", 2), 'H', 0},
      {"Down", kMainMenuKeys, "HP", std::string("\0\x50", 2), 'P', 0},
      {"F7 is A", "AC\x1b\r", "HP", std::string("\0\x41", 2), 'A', 0},
      {"PgDn is Q", kMainMenuKeys, "HP", std::string("\0\x51", 2), 'Q', 0},
      {"Del is S", kMainMenuKeys, "HP", std::string("\0\x53", 2), 'S', 0},
      {"Esc", kMainMenuKeys, "HP", "\x1b", '\x1b', 0},
      {"Enter", kMainMenuKeys, "HP", "\r", '\r', 0},
      {"others swallowed", kMainMenuKeys, "HP", std::string("xz \t\0\x3b\0\x4b", 8) + "d", 'D', 0},
      // Without extended keys the 0 is dropped and the scan code read as a
      // plain key.
      {"no extended set", "YN", "", std::string("\0\x59", 2), 'Y', 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new screen for each case, so that a key left over by one, such as the q of "vq", is not
    // read by the next.
    HeadlessScreen screen;
    const std::string before = screen.Row(1) + screen.Row(12);
    screen.Keys(c.keys);
    EXPECT_EQ(ui::ReadAllowedKey(c.allowed, c.extended), c.result);
    EXPECT_EQ(screen.KeysLeft(), c.left);
    // Nothing echoed, no bell.
    EXPECT_EQ(screen.Row(1) + screen.Row(12), before);
    EXPECT_EQ(screen.Bells(), 0u);
    EXPECT_EQ(screen.CursorX(), 1);
    EXPECT_EQ(screen.CursorY(), 1);
  }
}

// Keys that are already waiting and keys that come only once the program
// waits for one, which the headless script cannot tell apart.
class StagedKeys : public platform::ConsoleBackend {
 public:
  std::deque<platform::KeyEvent> waiting, later;
  void Present(const uint8_t*, const platform::CursorState&) override {}
  // Hands out waiting keys first. Once those are gone, a poll (wait false) gets nothing even if
  // later holds keys; only a blocking read takes from later. The reference is compared by address
  // to tell which queue was picked. With both queues empty even a blocking read returns nullopt
  // instead of hanging.
  std::optional<platform::KeyEvent> NextKey(bool wait) override {
    std::deque<platform::KeyEvent>& from = !waiting.empty() ? waiting : later;
    if (from.empty() || (!wait && &from == &later)) return std::nullopt;
    const platform::KeyEvent key = from.front();
    from.pop_front();
    return key;
  }
  void Bell() override {}
  void Sleep(unsigned) override {}
};

class KeyWaits : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::SetConsoleBackend(&keys_);
    platform::ResetConsole();
    ui::ResetState();
  }
  // The console was given a pointer to keys_, so it is taken back before the fixture and its
  // member are destroyed.
  void TearDown() override { platform::SetConsoleBackend(nullptr); }
  StagedKeys keys_;
};

// The extended key in the middle shows that the discard reads through a two-byte key and does not
// stop at its 0. A blocking read would have taken 'c' from later.
TEST_F(KeyWaits, DiscardReadsOnlyWhatIsWaiting) {
  keys_.waiting = {{'a', 0}, {0, 0x48}, {'b', 0}};
  keys_.later = {{'c', 0}};
  ui::DiscardWaitingKeys();
  EXPECT_TRUE(keys_.waiting.empty());
  EXPECT_EQ(ui::State().LastKey, 'b');
  EXPECT_EQ(keys_.later.size(), 1u);
  EXPECT_EQ(platform::PendingKeyBytes(), 0u);
}

// The 'y' and 'n' typed ahead must not count as an answer to a prompt not yet seen. They are
// dropped, 'q' is taken by the blocking read, and 'r' stays queued.
TEST_F(KeyWaits, FreshKeyIsTheFirstOneAfterThePrompt) {
  keys_.waiting = {{'y', 0}, {'n', 0}};
  keys_.later = {{'q', 0}, {'r', 0}};
  ui::WaitForFreshKey();
  EXPECT_EQ(ui::State().LastKey, 'q');
  EXPECT_EQ(keys_.later.size(), 1u);
}

TEST_F(KeyWaits, FreshExtendedKeyLeavesNoScanCodeBehind) {
  keys_.later = {{0, 0x51}, {'z', 0}};  // PgDn, whose scan code reads as Q
  ui::WaitForFreshKey();
  // LastKey keeps the leading 0 of the extended key. If 0x51 stayed pending, the next ReadKey
  // would return 'Q' instead of 'z'.
  EXPECT_EQ(ui::State().LastKey, 0);
  EXPECT_EQ(platform::PendingKeyBytes(), 0u);
  EXPECT_EQ(platform::ReadKey(), 'z');
}

class Questions : public ::testing::Test {
 protected:
  void SetUp() override {
    ui::ResetState();
    // The answerer outlives a single test, so it is emptied before and after each one; otherwise
    // Ask could call a lambda whose captured locals are gone.
    ui::SetAnswerer({});
    ui::State().System.DescLinesAllowed = 2;
  }
  void TearDown() override { ui::SetAnswerer({}); }
  HeadlessScreen screen;
};

TEST_F(Questions, InteractiveAnswersTakeOnlyTheirKeys) {
  struct Case {
    ui::Question question;
    std::string keys;
    char answer;
    size_t left;
  };
  const std::string up("\0\x48", 2);
  const std::vector<Case> cases = {
      {ui::Question::PurgeMissing, "y", 'Y', 0},
      {ui::Question::PurgeMissing, "N", 'N', 0},
      {ui::Question::PurgeMissing, "\x1b\r x" + up + "n", 'N', 0},  // Esc does not answer the purge
      {ui::Question::AddFile, "\x1b", '\x1b', 0},
      {ui::Question::AddFile, "\rqy", 'Y', 0},
      {ui::Question::EraseFile, "an" "y", 'N', 1},
      {ui::Question::EraseFile, up + "\x1b", '\x1b', 0},
  };
  // All cases share one screen. The loop's last statement reads off what a case left, such as the
  // 'y' that follows the answering 'n', so that the next case starts with its own keys.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    screen.Keys(c.keys);
    platform::GotoXY(40, 11);
    EXPECT_EQ(ui::Ask(c.question, "ARCHIVE.ZIP"), c.answer);
    EXPECT_EQ(ui::State().LastKey, c.answer);
    EXPECT_EQ(screen.KeysLeft(), c.left);
    // No echo; the status line is drawn and the cursor left at the prompt.
    EXPECT_EQ(screen.Text(40, 11, 5), "     ");
    EXPECT_EQ(screen.Text(22, 25, 33), "2 File Description Lines allowed!");
    EXPECT_EQ(screen.CursorX(), 40);
    EXPECT_EQ(screen.CursorY(), 11);
    while (screen.KeysLeft() > 0) platform::ReadKey();
  }
}

// Ins is an extended key and no answer, so Ask goes on waiting, but the status line shows the new
// toggle state by the time 'y' ends the question.
TEST_F(Questions, StatusLineFollowsTheInsKeyWhileWaiting) {
  screen.Keys(std::string("\0\x52", 2) + "y");
  EXPECT_EQ(ui::Ask(ui::Question::AddFile, "A.ZIP"), 'Y');
  EXPECT_EQ(screen.Text(1, 25, 14), "Insert Active!");
}

TEST_F(Questions, InstalledAnswererIsAskedInstead) {
  std::vector<std::string> asked;
  ui::SetAnswerer([&](ui::Question q, std::string_view name) {
    asked.push_back(std::string(name));
    return q == ui::Question::PurgeMissing ? 'Y' : '\x1b';
  });
  EXPECT_EQ(ui::Ask(ui::Question::PurgeMissing, "GONE.ZIP"), 'Y');
  EXPECT_EQ(ui::State().LastKey, 'Y');
  EXPECT_EQ(ui::Ask(ui::Question::EraseFile, "KEEP.ZIP"), '\x1b');
  EXPECT_EQ(ui::State().LastKey, '\x1b');
  EXPECT_EQ(asked, (std::vector<std::string>{"GONE.ZIP", "KEEP.ZIP"}));
  EXPECT_EQ(screen.KeysLeft(), 0u);  // no key was read

  // An empty answerer brings back the keyboard path: the queued 'n' is read and returned in upper
  // case.
  ui::SetAnswerer({});
  screen.Keys("n");
  EXPECT_EQ(ui::Ask(ui::Question::AddFile, "NEW.ZIP"), 'N');
}

}  // namespace
