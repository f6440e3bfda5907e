#pragma once
// A board written from a short text description (the mkboard format, see
// tools/mkboard/README.md) into a fresh temporary directory. On
// construction the drive map points at it, the working directory is the
// board directory and the DOS layer is reset; the destructor puts the
// working directory back and removes everything.
#include <string>
#include <string_view>

namespace testing_support {

class TempBoard {
 public:
  explicit TempBoard(std::string_view description);
  ~TempBoard();
  TempBoard(const TempBoard&) = delete;
  TempBoard& operator=(const TempBoard&) = delete;

  const std::string& root() const { return root_; }
  // Host path of a DOS path on the board's drives (C:\FILES\A.ZIP).
  std::string Host(std::string_view dos_path) const;
  std::string Read(std::string_view dos_path) const;  // whole file, bytes
  void Write(std::string_view dos_path, std::string_view bytes) const;
  bool Exists(std::string_view dos_path) const;
  // The ROZODEDU_DRIVES value of this board.
  const std::string& drives() const { return drives_; }
  // Host directory holding KDNODE.DAT (the board directory).
  const std::string& board_dir() const { return board_dir_; }

 private:
  std::string root_;
  std::string drives_;
  std::string board_dir_;
  std::string previous_cwd_;
};

}  // namespace testing_support
