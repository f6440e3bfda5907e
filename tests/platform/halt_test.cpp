/*
 * Checks that RunGuarded turns the ways a body can end into an exit code and a message line, with
 * the installed exit handler run once along the way. The handlers tally their runs in
 * handler_runs; that count and the installed handler both outlive a test, so SetUp resets the pair
 * and TearDown removes the handler. A separate test fixes the date that Today reports and then
 * releases it.
 */
#include "platform/halt.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "platform/clock.h"

namespace {

using namespace platform;

int handler_runs = 0;
void CountingHandler() { ++handler_runs; }
void HaltingHandler() {
  ++handler_runs;
  RunError(103);
}

class HaltTest : public ::testing::Test {
 protected:
  void SetUp() override {
    handler_runs = 0;
    SetExitHandler(CountingHandler);
  }
  void TearDown() override { ResetExitHandler(); }
  // Starts non-empty, so an expected empty line proves that RunGuarded cleared it. In the table,
  // Halt(2) likewise follows a run that left "Runtime error 101".
  std::string line = "stale";
};

TEST_F(HaltTest, EveryWayOutRunsTheHandlerOnceAndGivesItsCode) {
  struct Case {
    const char* name;
    void (*body)();
    int code;
    const char* line;
  };
  const Case cases[] = {
      {"normal return", [] {}, 0, ""},
      {"Halt(0)", [] { Halt(0); }, 0, ""},
      {"Halt(3)", [] { Halt(3); }, 3, ""},
      {"run-time error", [] { RunError(101); }, 101, "Runtime error 101"},
      {"handler already run by the body", [] { RunExitHandlerOnce(); Halt(2); }, 2, ""},
  };
  for (const Case& c : cases) {
    handler_runs = 0;
    SetExitHandler(CountingHandler);
    EXPECT_EQ(RunGuarded(c.body, line), c.code) << c.name;
    EXPECT_EQ(line, c.line) << c.name;
    EXPECT_EQ(handler_runs, 1) << c.name;
  }
}

TEST_F(HaltTest, AHaltInsideTheHandlerReplacesTheOutcome) {
  SetExitHandler(HaltingHandler);
  EXPECT_EQ(RunGuarded([] { Halt(0); }, line), 103);
  EXPECT_EQ(line, "Runtime error 103");
  // HaltingHandler counts itself before raising 103, so a count of 1 shows that its own halt did
  // not start it again.
  EXPECT_EQ(handler_runs, 1);
}

TEST_F(HaltTest, OtherExceptionsRunTheHandlerAndGoOn) {
  EXPECT_THROW(RunGuarded([] { throw std::runtime_error("bug"); }, line), std::runtime_error);
  EXPECT_EQ(handler_runs, 1);
}

TEST_F(HaltTest, NoHandlerIsFine) {
  ResetExitHandler();
  EXPECT_EQ(RunGuarded([] { Halt(4); }, line), 4);
  RunExitHandlerOnce();
  EXPECT_EQ(handler_runs, 0);
}

TEST_F(HaltTest, SettingAHandlerArmsItAgain) {
  RunExitHandlerOnce();
  RunExitHandlerOnce();
  EXPECT_EQ(handler_runs, 1);
  SetExitHandler(CountingHandler);
  RunExitHandlerOnce();
  EXPECT_EQ(handler_runs, 2);
}

TEST(Clock, TestsCanSetToday) {
  SetTodayForTests(CalendarDate{1999, 12, 31});
  EXPECT_EQ(Today().year, 1999);
  EXPECT_EQ(Today().month, 12);
  EXPECT_EQ(Today().day, 31);
  // An empty optional brings back the real date; the bounds below hold on a host whose clock is
  // set.
  SetTodayForTests(std::nullopt);
  const CalendarDate today = Today();
  EXPECT_GE(today.year, 2024);
  EXPECT_GE(today.month, 1);
  EXPECT_LE(today.month, 12);
  EXPECT_GE(today.day, 1);
  EXPECT_LE(today.day, 31);
}

}  // namespace
