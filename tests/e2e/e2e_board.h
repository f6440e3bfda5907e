#pragma once
// A board for end-to-end runs, written by the real mkboard program.
#include <string>
#include <vector>

namespace e2e {

struct Board {
  std::string root;       // temporary directory holding the drives
  std::string board_dir;  // host directory with KDNODE.DAT
  std::vector<std::string> environment;  // ROZODEDU_DRIVES=...
};

// Writes the description (a file path or, when `inline_text`, the text
// itself) into a fresh temporary directory.
Board MakeBoard(const std::string& description, bool inline_text = false);
void RemoveBoard(const Board& board);

// A host file's bytes, empty when it cannot be read.
std::string ReadHostFile(const std::string& path);

}  // namespace e2e
