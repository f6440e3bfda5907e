/*
 * Builds a throwaway board by running mkboard, and reads back or deletes files on the host. The
 * fresh temporary root holds the generated drives, so RemoveBoard needs only that path.
 */
#include "e2e/e2e_board.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>

#include "e2e/tmux_session.h"

namespace e2e {

Board MakeBoard(const std::string& description, bool inline_text) {
  char pattern[] = "/tmp/rozodedu-e2e-XXXXXX";
  if (mkdtemp(pattern) == nullptr) throw std::runtime_error("mkdtemp failed");
  Board board;
  board.root = pattern;
  std::string description_path = description;
  if (inline_text) {
    description_path = board.root + "/board.txt";
    std::ofstream(description_path) << description;
  }
  int code = 0;
  // What mkboard prints becomes the board directory, once its trailing line ends are cut off.
  std::string out = RunCapture({ROZODEDU_MKBOARD, description_path, board.root + "/drives"}, &code);
  if (code != 0) throw std::runtime_error("mkboard failed: " + out);
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  board.board_dir = out;
  board.environment = {"ROZODEDU_DRIVES=C=" + board.root + "/drives/c;D=" + board.root + "/drives/d"};
  return board;
}

std::string ReadHostFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

void RemoveBoard(const Board& board) {
  // Passing an error code makes remove_all report a failure here instead of throwing during a
  // test's cleanup.
  std::error_code ignored;
  std::filesystem::remove_all(board.root, ignored);
}

}  // namespace e2e
