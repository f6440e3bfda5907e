#pragma once
// A board node in another process (fork()ed): it opens a DOS file through
// the DOS layer in the given mode and holds it open until the node is
// destroyed. Sharing rules apply between processes only, so a node in this
// process would prove nothing.
#include <sys/types.h>

#include <cstdint>
#include <string>

namespace testing_support {

class BoardNode {
 public:
  BoardNode(const std::string& dos_path, uint8_t mode);
  ~BoardNode();
  BoardNode(const BoardNode&) = delete;
  BoardNode& operator=(const BoardNode&) = delete;

  // The node's open succeeded and it holds the file now.
  bool Holds() const { return holds_; }

 private:
  pid_t pid_ = -1;
  int release_ = -1;
  bool holds_ = false;
};

}  // namespace testing_support
