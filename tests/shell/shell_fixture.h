#pragma once
// A board, a headless screen and fresh program state for one shell test.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/console/console.h"
#include "platform/halt.h"
#include "platform/console/headless_console.h"
#include "support/headless_screen.h"
#include "support/temp_board.h"
#include "ui/program_state.h"

namespace shell_tests {

inline std::string Up() { return std::string("\0H", 2); }
inline std::string Down() { return std::string("\0P", 2); }
inline std::string Extended(char scan) { return std::string(1, '\0') + scan; }

class ShellTest : public ::testing::Test {
 protected:
  void MakeBoard(const std::string& description) {
    board_.reset();  // the old board puts the working directory back first
    board_ = std::make_unique<testing_support::TempBoard>(description);
    ui::ResetState();
    platform::ResetExitHandler();
    platform::ResetConsole();  // as at a fresh start, whatever the last run left
  }

  // Runs the program the way the entry point does and returns its exit code.
  int RunToEnd(const std::string& keys) {
    screen_.Keys(keys);
    std::string line;
    int code = platform::RunGuarded([] { RunProgramBody(); }, line);
    runtime_line_ = line;
    return code;
  }

  // Runs the program until it waits for a key the script does not have, and
  // leaves the screen as it stood then (the exit handler does not run).
  void RunUntilWaiting(const std::string& keys) {
    screen_.Keys(keys);
    try {
      RunProgramBody();
      ADD_FAILURE() << "the program ended";
    } catch (const platform::KeysExhausted&) {
    } catch (const platform::HaltRequest& halt) {
      ADD_FAILURE() << "the program halted with " << halt.exit_code;
    }
  }

  static void RunProgramBody();

  std::unique_ptr<testing_support::TempBoard> board_;
  testing_support::HeadlessScreen screen_;
  std::string runtime_line_;
};

// A small board with two disk areas and a CD-ROM area.
inline const char* kSmallBoard = R"(
board C:\BBS\
system C:\BBS\ desc_lines=5 conversion=on
node system_path='c:\bbs' cdlist=C:\BBS\CDLIST\
area "First area" path=C:\FILES\ONE\
area "Second area" path=C:\FILES\TWO\
area "Disc" path=D:\DISC\ cdrom
dir C:\FILES\ONE\
dir C:\FILES\TWO\
dir C:\BBS\CDLIST\
dir D:\DISC\
)";

}  // namespace shell_tests
