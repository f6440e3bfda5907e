#pragma once
// A peer process for the DOS layer's tests: a fork()ed child driven through
// pipes, one command a line, one DOS code back a line. It opens, creates,
// closes, deletes, renames, replaces, marks files going and holds them
// through the layer while the test's own process does the same.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sstream>
#include <string>
#include <vector>

#include "dos_fixture.h"
#include "platform/dos/paths.h"
#include "platform/dos/sharing.h"

namespace dos_test {

// The child's side: one command a line, one code back a line.
[[noreturn]] inline void ServePeer(int in, int out) {
  std::vector<uint16_t> handles;
  platform::dos::detail::RemovalMark mark;
  std::vector<dos::FileHold> holds;
  std::string line;
  char c = 0;
  while (read(in, &c, 1) == 1) {
    if (c != '\n') {
      line += c;
      continue;
    }
    std::istringstream words(line);
    line.clear();
    std::string verb, a, b;
    words >> verb >> a >> b;
    uint16_t code = dos::kOk;
    uint16_t handle = dos::kNoHandle;
    if (verb == "open") {
      code = dos::OpenFile(b, static_cast<uint8_t>(std::stoi(a, nullptr, 16)), handle);
    } else if (verb == "create") {
      code = dos::CreateFile(a, 0, handle);
    } else if (verb == "close") {
      code = handles.empty() ? dos::kInvalidHandle : dos::CloseFile(handles.back());
      if (!handles.empty()) handles.pop_back();
    } else if (verb == "close-handle") {
      code = dos::CloseFile(static_cast<uint16_t>(std::stoi(a)));
    } else if (verb == "delete") {
      code = dos::DeleteFile(a);
    } else if (verb == "rename") {
      code = dos::RenameFile(a, b);
    } else if (verb == "replace") {
      code = dos::ReplaceFile(a, b);
    } else if (verb == "mark") {
      platform::dos::detail::Resolved target;
      code = platform::dos::detail::Resolve(a, target);
      if (code == dos::kOk) code = platform::dos::detail::MarkGoing(target.host, target.info, mark);
    } else if (verb == "unmark") {
      platform::dos::detail::EndGoing(mark);
    } else if (verb == "hold") {
      holds.emplace_back();
      code = dos::HoldFile(a, static_cast<uint32_t>(std::stoul(b)), holds.back());
      if (code != dos::kOk) holds.pop_back();
    } else if (verb == "release") {
      code = holds.empty() ? dos::kInvalidHandle : dos::kOk;
      if (!holds.empty()) {
        dos::ReleaseHold(holds.back());
        holds.pop_back();
      }
    } else if (verb == "exit") {
      _exit(0);
    }
    if (code == dos::kOk && handle != dos::kNoHandle) handles.push_back(handle);
    const std::string reply = std::to_string(code) + "\n";
    if (write(out, reply.data(), reply.size()) != static_cast<ssize_t>(reply.size())) _exit(1);
  }
  _exit(0);
}

class Peer {
 public:
  Peer() {
    int down[2], up[2];
    if (pipe(down) != 0 || pipe(up) != 0) {
      ADD_FAILURE() << "pipe";
      return;
    }
    pid_ = fork();
    if (pid_ == 0) {
      close(down[1]);
      close(up[0]);
      ServePeer(down[0], up[1]);
    }
    close(down[0]);
    close(up[1]);
    to_ = down[1];
    from_ = up[0];
  }
  ~Peer() {
    if (pid_ > 0) Kill();
    close(to_);
    close(from_);
  }
  Peer(const Peer&) = delete;
  Peer& operator=(const Peer&) = delete;

  uint16_t Do(const std::string& command) {
    const std::string line = command + "\n";
    if (write(to_, line.data(), line.size()) != static_cast<ssize_t>(line.size())) return 0xEEEE;
    std::string reply;
    char c = 0;
    while (read(from_, &c, 1) == 1 && c != '\n') reply += c;
    return reply.empty() ? 0xEEEE : static_cast<uint16_t>(std::stoi(reply));
  }

  // Dies as a power cut or kill -9 would end it: no close of anything.
  void Kill() {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
  int to_ = -1, from_ = -1;
};

}  // namespace dos_test
