#pragma once
// Another copy of the program changing a listing at the last moment of a
// pass: a fork()ed process takes the listing's hold, waits until a file
// appears (the pass's new copy), appends bytes to the listing and lets go.
// The pass's replace has to wait for that hold, so it always comes after
// the change.
#include <sys/types.h>

#include <string>

namespace testing_support {

class ChangeUnderHold {
 public:
  ChangeUnderHold(const std::string& dos_listing, const std::string& host_listing,
                  const std::string& host_trigger, const std::string& bytes);
  ~ChangeUnderHold();
  ChangeUnderHold(const ChangeUnderHold&) = delete;
  ChangeUnderHold& operator=(const ChangeUnderHold&) = delete;

  // The hold is taken.
  bool Ready() const { return ready_; }
  // Waits for the process: it saw the trigger, appended and let go.
  bool Finished();

 private:
  pid_t pid_ = -1;
  bool ready_ = false;
};

}  // namespace testing_support
