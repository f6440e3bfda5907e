// Lines over the transfer buffer: CR, CR LF and a lone LF each end a line,
// and 1Ah ends the file without ever being taken. A line is taken in
// pieces as they lie in the buffer, so one of any length costs no more
// memory than the buffer: its head is stored, the rest skipped or copied.
#include <algorithm>
#include <cstring>
#include <limits>

#include "listing/text_file/text_file.h"
#include "platform/dos/dos.h"

namespace listing {

namespace dos = platform::dos;

namespace {

constexpr uint8_t kCr = 0x0D;
constexpr uint8_t kLf = 0x0A;
constexpr uint8_t kEndOfFile = 0x1A;
constexpr std::string_view kCrLf = "\r\n";

// A lambda, not a function: find_if then has it inlined.
constexpr auto kEndsText = [](uint8_t b) { return b == kCr || b == kLf || b == kEndOfFile; };

// Makes sure a byte is waiting unless the file is at its end.
uint16_t Refill(TextFile& file) {
  if (file.position < file.end) return 0;
  return file.handlers.input(file);
}

// Puts the piece into the buffer whole: what is pending goes out first if
// the piece does not fit beside it, so one DOS write carries all of it. An
// append to a file whose last line had no end begins a new line first, in
// the same write as its first text.
uint16_t WritePiece(TextFile& file, std::string_view piece) {
  if (file.state != FileState::Output) return dos::kFileNotOpen;
  if (file.write_failed) return dos::kDiskWriteError;
  std::string with_line_start;
  if (file.line_start_pending) {
    with_line_start.reserve(kCrLf.size() + piece.size());
    with_line_start.append(kCrLf).append(piece);
    piece = with_line_start;
    file.line_start_pending = false;
  }
  if (file.position + piece.size() > file.buffer.size()) {
    if (uint16_t code = file.handlers.output(file)) return code;
    if (piece.size() > file.buffer.size()) file.buffer.resize(piece.size());
  }
  std::memcpy(file.buffer.data() + file.position, piece.data(), piece.size());
  file.position += static_cast<uint32_t>(piece.size());
  return 0;
}

// Takes the line end waiting at the position (a 1Ah stays).
uint16_t TakeLineEnd(TextFile& file) {
  file.line_open = false;
  if (file.position >= file.end) {
    file.line_end = LineEnd::None;
    return 0;
  }
  const uint8_t b = file.buffer[file.position];
  if (b == kEndOfFile) {
    file.line_end = LineEnd::EndMark;
    return 0;
  }
  ++file.position;
  if (b == kLf) {
    file.line_end = LineEnd::Lf;
    return 0;
  }
  file.line_end = LineEnd::Cr;
  if (uint16_t code = Refill(file)) return code;
  if (file.position < file.end && file.buffer[file.position] == kLf) {
    ++file.position;
    file.line_end = LineEnd::CrLf;
  }
  return 0;
}

// Takes up to `limit` more characters of the current line, handing each run
// of them to `take`, and its end when it comes within the limit. When the
// limit is reached with more of the line to come, the line stays open.
template <typename Take>
uint16_t TakeLine(TextFile& file, size_t limit, Take take) {
  size_t taken = 0;
  for (;;) {
    if (uint16_t code = Refill(file)) return code;
    if (file.position >= file.end) return TakeLineEnd(file);  // the true end of the file
    const uint8_t* begin = file.buffer.data() + file.position;
    const uint8_t* stop = file.buffer.data() + file.end;
    const uint8_t* mark = std::find_if(begin, stop, kEndsText);
    const size_t run = static_cast<size_t>(mark - begin);
    const size_t room = limit - taken;
    if (run > room) {
      if (uint16_t code = take(begin, room)) return code;
      file.position += static_cast<uint32_t>(room);
      file.line_open = true;
      return 0;
    }
    if (uint16_t code = take(begin, run)) return code;
    taken += run;
    file.position = static_cast<uint32_t>(mark - file.buffer.data());
    if (mark != stop) return TakeLineEnd(file);
  }
}

}  // namespace

uint16_t ReadLineHead(TextFile& file, std::string& head, size_t capacity) {
  head.clear();
  if (file.state != FileState::Input) return dos::kFileNotOpen;
  if (file.line_open) {
    if (uint16_t code = SkipLineRest(file)) return code;
  }
  return TakeLine(file, capacity, [&](const uint8_t* bytes, size_t count) -> uint16_t {
    head.append(reinterpret_cast<const char*>(bytes), count);
    return 0;
  });
}

uint16_t SkipLineRest(TextFile& file) {
  if (file.state != FileState::Input) return dos::kFileNotOpen;
  if (!file.line_open) return 0;
  return TakeLine(file, std::numeric_limits<size_t>::max(), [](const uint8_t*, size_t) -> uint16_t { return 0; });
}

uint16_t CopyLineRest(TextFile& file, TextFile& out) {
  if (file.state != FileState::Input) return dos::kFileNotOpen;
  if (!file.line_open) return 0;
  return TakeLine(file, std::numeric_limits<size_t>::max(), [&](const uint8_t* bytes, size_t count) -> uint16_t {
    return count == 0 ? 0 : WritePiece(out, std::string_view(reinterpret_cast<const char*>(bytes), count));
  });
}

uint16_t ReadLine(TextFile& file, std::string& line, size_t capacity) {
  if (uint16_t code = ReadLineHead(file, line, capacity)) return code;
  return SkipLineRest(file);
}

uint16_t AtEnd(TextFile& file, bool& at_end) {
  at_end = true;
  if (file.state != FileState::Input) return dos::kFileNotOpen;
  if (uint16_t code = Refill(file)) return code;
  at_end = file.position >= file.end || file.buffer[file.position] == kEndOfFile;
  return 0;
}

uint16_t WriteText(TextFile& file, std::string_view text) { return WritePiece(file, text); }

uint16_t WriteLine(TextFile& file, std::string_view line) {
  std::string piece;
  piece.reserve(line.size() + 2);
  piece.append(line);
  piece.append(kCrLf);
  return WritePiece(file, piece);
}

uint16_t WriteLines(TextFile& file, const std::vector<std::string>& lines) {
  std::string piece;
  for (const auto& line : lines) {
    piece.append(line);
    piece.append(kCrLf);
  }
  return WritePiece(file, piece);
}

}  // namespace listing
