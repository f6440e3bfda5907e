#pragma once
// Text files as the passes see them: opens for reading, creating and
// appending, and the line layer (255-character lines, CR or CR LF ends, 1Ah
// ends the file), over a binding that says how the file is opened.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos/dos.h"

namespace listing {

enum class FileState { Closed, Input, Output };
enum class OpenKind { Read, Create, CreateNew, Append };
enum class Binding { Shared, Plain };

// Run-time code of an open on a file that was never bound.
constexpr uint16_t kFileNotAssigned = 102;
// The longest path a text file holds; a longer one is refused, never cut.
constexpr size_t kMaxPathLength = 64;
// The transfer buffer: one DOS read or write per this many bytes.
constexpr size_t kTransferBufferSize = 64 * 1024;

struct TextFile;
using TextFileHandler = uint16_t (*)(TextFile&);

// What a binding puts under the line layer. open runs with `requested` and
// the state set; input refills the buffer; output writes out position bytes;
// flush follows every explicit flush; close gives the handle back.
struct TextFileHandlers {
  TextFileHandler open = nullptr;
  TextFileHandler input = nullptr;
  TextFileHandler output = nullptr;
  TextFileHandler flush = nullptr;
  TextFileHandler close = nullptr;
};

struct TextFile {
  uint16_t handle = 0xFFFF;
  FileState state = FileState::Closed;
  Binding binding = Binding::Plain;
  OpenKind requested = OpenKind::Read;
  std::vector<uint8_t> buffer;  // the file's own transfer buffer
  uint32_t position = 0;        // next byte to take or fill
  uint32_t end = 0;             // valid bytes when reading
  uint32_t next_read_at = 0;    // file offset of the byte after the buffer's end
  std::string path;             // at most 64 characters
  bool path_too_long = false;
  TextFileHandlers handlers;
  // Set by a failed or short write: every later write, flush and close of
  // this opening fails too, so the file never holds a gap.
  bool write_failed = false;
  // An open for appending holds the file (listing_hold.h) until it is
  // closed, so that no replace of it comes between.
  platform::dos::FileHold hold;
};

// A file is bound before it is opened: shared_access.h for the listing as
// board nodes share it, plain_access.h for the sort's opens.

// Each returns the I/O error (0 on success); a failed open leaves the file
// closed. Opening an open file closes it first.
uint16_t OpenForReading(TextFile& file);
uint16_t CreateForWriting(TextFile& file);
// Creates a file that is not there yet: 50h when it is.
uint16_t CreateNewForWriting(TextFile& file);
// Appending never empties a file. It creates one only where there is none
// (DOS errors 2 and 3), and then exclusively, so that of two processes
// that both found none neither empties what the other began. The file is
// held from the open to the close, waiting up to about 2 s for another
// copy's hold; a refusal by the sharing rules (20h: a board node or a pass
// reads it in a mode that shuts writers out) is tried again for as long,
// then given as the error; so is any other error.
uint16_t OpenForAppending(TextFile& file);
constexpr uint32_t kAppendPatienceMs = 2000;

// Byte offsets in a file open for reading: where the next line begins (the
// offset of the next byte the line layer takes), and going there. For a
// pass that comes back to what it read; an offset a line began at gives
// that line again.
uint16_t ReadOffset(TextFile& file, uint32_t& offset);
uint16_t SeekToOffset(TextFile& file, uint32_t offset);
// The identity of the file open now.
uint16_t IdentifyOpenFile(const TextFile& file, platform::dos::FileIdentity& identity);

// Line layer. ReadLine stores at most `capacity` characters of the line and
// skips the rest; WriteLine adds CR LF. A short or failed write is error 101.
uint16_t ReadLine(TextFile& file, std::string& line, size_t capacity = 255);
uint16_t WriteLine(TextFile& file, std::string_view line);
// Writes several lines as one piece, so a reader or a crash never sees part.
uint16_t WriteLines(TextFile& file, const std::vector<std::string>& lines);
uint16_t AtEnd(TextFile& file, bool& at_end);
uint16_t Flush(TextFile& file);   // writes out the buffer
uint16_t Commit(TextFile& file);  // flushes and commits to the disk
uint16_t Close(TextFile& file);
uint16_t Erase(TextFile& file);
uint16_t Rename(TextFile& file, std::string_view new_path);

// Strict forms: a nonzero code ends the run with "Runtime error N".
void StrictOpenForReading(TextFile& file);
void StrictCreateForWriting(TextFile& file);
void StrictOpenForAppending(TextFile& file);
std::string StrictReadLine(TextFile& file, size_t capacity = 255);
void StrictWriteLine(TextFile& file, std::string_view line);
bool StrictAtEnd(TextFile& file);
void StrictWriteLines(TextFile& file, const std::vector<std::string>& lines);
void StrictClose(TextFile& file);
void StrictRename(TextFile& file, std::string_view new_path);

// The program's two listing files.
TextFile& ListingIn();
TextFile& ListingOut();
void CloseListingIn();
void CloseListingOut();

}  // namespace listing
