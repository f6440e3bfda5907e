/*
 * Forks a child that takes a listing's hold, reports y or n over a pipe and then polls for the
 * trigger file. Its exit status carries the outcome to Finished: 0 after the append and release, 1
 * without the hold, 2 when no trigger appears within ten seconds.
 */
#include "support/change_under_hold.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "platform/dos/dos.h"

namespace testing_support {

ChangeUnderHold::ChangeUnderHold(const std::string& dos_listing, const std::string& host_listing,
                                 const std::string& host_trigger, const std::string& bytes) {
  int up[2];
  if (pipe(up) != 0) return;
  pid_ = fork();
  if (pid_ == 0) {
    close(up[0]);
    platform::dos::FileHold hold;
    const char held = platform::dos::HoldFile(dos_listing, 0, hold) == platform::dos::kOk ? 'y' : 'n';
    if (write(up[1], &held, 1) != 1 || held != 'y') _exit(1);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    struct stat info{};
    while (stat(host_trigger.c_str(), &info) != 0) {
      if (std::chrono::steady_clock::now() > deadline) _exit(2);
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    // The temporary stream is destroyed at the end of this statement, which flushes the bytes
    // before the hold is released; _exit would not flush them.
    std::ofstream(host_listing, std::ios::binary | std::ios::app) << bytes;
    platform::dos::ReleaseHold(hold);
    _exit(0);
  }
  close(up[1]);
  char held = 0;
  ready_ = pid_ > 0 && read(up[0], &held, 1) == 1 && held == 'y';
  close(up[0]);
}

ChangeUnderHold::~ChangeUnderHold() { Finished(); }

bool ChangeUnderHold::Finished() {
  if (pid_ <= 0) return false;
  int status = -1;
  waitpid(pid_, &status, 0);
  pid_ = -1;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace testing_support
