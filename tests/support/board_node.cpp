/*
 * Forks a child that opens one DOS file and keeps it open, with two pipes between the processes.
 * The child reports the result of its open as one byte, for which the constructor waits. It then
 * blocks on the second pipe until the destructor closes the other end, exits and is reaped.
 */
#include "support/board_node.h"

#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>

#include "platform/dos/dos.h"

namespace testing_support {

namespace dos = platform::dos;

BoardNode::BoardNode(const std::string& dos_path, uint8_t mode) {
  int ready[2];
  int release[2];
  if (pipe(ready) != 0 || pipe(release) != 0) throw std::runtime_error("BoardNode: pipe failed");
  pid_ = fork();
  if (pid_ < 0) throw std::runtime_error("BoardNode: fork failed");
  if (pid_ == 0) {
    close(ready[0]);
    close(release[1]);
    uint16_t handle = dos::kNoHandle;
    char byte = dos::OpenFile(dos_path, mode, handle) == dos::kOk ? 1 : 0;
    if (write(ready[1], &byte, 1) != 1) _exit(1);
    // Holds the file until the test closes its end.
    while (read(release[0], &byte, 1) > 0) {
    }
    _exit(0);
  }
  close(ready[1]);
  close(release[0]);
  release_ = release[1];
  char held = 0;
  holds_ = read(ready[0], &held, 1) == 1 && held == 1;
  close(ready[0]);
}

BoardNode::~BoardNode() {
  if (release_ >= 0) close(release_);
  if (pid_ > 0) waitpid(pid_, nullptr, 0);
}

}  // namespace testing_support
