// Lines over the transfer buffer: CR or CR LF ends a line, a lone LF is an
// ordinary character, and 1Ah ends the file without ever being taken.
#include <algorithm>
#include <cstring>

#include "listing/text_file/text_file.h"
#include "platform/dos/dos.h"

namespace listing {

namespace dos = platform::dos;

namespace {

constexpr uint8_t kCr = 0x0D;
constexpr uint8_t kLf = 0x0A;
constexpr uint8_t kEndOfFile = 0x1A;

// Makes sure a byte is waiting unless the file is at its end.
uint16_t Refill(TextFile& file) {
  if (file.position < file.end) return 0;
  return file.handlers.input(file);
}

// Puts the piece into the buffer whole: what is pending goes out first if
// the piece does not fit beside it, so one DOS write carries all of it.
uint16_t WritePiece(TextFile& file, std::string_view piece) {
  if (file.state != FileState::Output) return dos::kFileNotOpen;
  if (file.write_failed) return dos::kDiskWriteError;
  if (file.position + piece.size() > file.buffer.size()) {
    if (uint16_t code = file.handlers.output(file)) return code;
    if (piece.size() > file.buffer.size()) file.buffer.resize(piece.size());
  }
  std::memcpy(file.buffer.data() + file.position, piece.data(), piece.size());
  file.position += static_cast<uint32_t>(piece.size());
  return 0;
}

}  // namespace

uint16_t ReadLine(TextFile& file, std::string& line, size_t capacity) {
  line.clear();
  if (file.state != FileState::Input) return dos::kFileNotOpen;
  for (;;) {
    if (uint16_t code = Refill(file)) return code;
    if (file.position >= file.end) return 0;  // the true end of the file
    const uint8_t* begin = file.buffer.data() + file.position;
    const uint8_t* stop = file.buffer.data() + file.end;
    const uint8_t* mark =
        std::find_if(begin, stop, [](uint8_t b) { return b == kCr || b == kEndOfFile; });
    const size_t room = capacity > line.size() ? capacity - line.size() : 0;
    line.append(reinterpret_cast<const char*>(begin),
                std::min(room, static_cast<size_t>(mark - begin)));
    file.position = static_cast<uint32_t>(mark - file.buffer.data());
    if (mark == stop) continue;
    if (*mark == kEndOfFile) return 0;
    ++file.position;  // the CR
    if (uint16_t code = Refill(file)) return code;
    if (file.position < file.end && file.buffer[file.position] == kLf) ++file.position;
    return 0;
  }
}

uint16_t AtEnd(TextFile& file, bool& at_end) {
  at_end = true;
  if (file.state != FileState::Input) return dos::kFileNotOpen;
  if (uint16_t code = Refill(file)) return code;
  at_end = file.position >= file.end || file.buffer[file.position] == kEndOfFile;
  return 0;
}

uint16_t WriteLine(TextFile& file, std::string_view line) {
  std::string piece;
  piece.reserve(line.size() + 2);
  piece.append(line);
  piece.append("\r\n");
  return WritePiece(file, piece);
}

uint16_t WriteLines(TextFile& file, const std::vector<std::string>& lines) {
  std::string piece;
  for (const auto& line : lines) {
    piece.append(line);
    piece.append("\r\n");
  }
  return WritePiece(file, piece);
}

}  // namespace listing
