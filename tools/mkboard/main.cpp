// mkboard DESCRIPTION_FILE OUT_DIR: writes the board a description file
// describes under OUT_DIR and prints the host directory that holds its
// KDNODE.DAT, so that a script can start the program there.
#include <exception>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "mkboard/board_writer.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: mkboard DESCRIPTION_FILE OUT_DIR\n"
                 "  writes the board of DESCRIPTION_FILE (see tools/mkboard/README.md) under OUT_DIR,\n"
                 "  each drive X as OUT_DIR/x, and prints the host board directory\n";
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::cerr << "mkboard: cannot read " << argv[1] << "\n";
    return 2;
  }
  std::ostringstream text;
  text << in.rdbuf();
  try {
    std::cout << mkboard::WriteBoard(text.str(), argv[2]) << "\n";
  } catch (const std::exception& e) {
    std::cerr << "mkboard: " << argv[1] << ": " << e.what() << "\n";
    return 1;
  }
  return 0;
}
