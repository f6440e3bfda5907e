// Opening, closing, erasing and renaming text files, the strict forms, and
// the program's two listing files.
#include "listing/text_file/text_file.h"

#include "platform/dos/dos.h"
#include "platform/halt.h"

namespace listing {

namespace dos = platform::dos;

namespace {

// Shared path of the four opens. `requested` and the state are set before the handler runs, since
// the handlers switch on `requested`. A failed open goes back to Closed with no handle, so a later
// Close returns kFileNotOpen instead of calling the close handler.
uint16_t Open(TextFile& file, OpenKind kind) {
  // Going back to the start of a file is reopening it; output still in the
  // buffer goes out first, and if it cannot, the caller must hear of it.
  const uint16_t pending = file.state != FileState::Closed ? Close(file) : 0;
  if (file.handlers.open == nullptr) return kFileNotAssigned;
  // The earlier opening is over even when its last write failed: Close has already set Closed, so
  // a second call gets past this point and opens the file.
  if (pending != 0) return pending;
  // Cutting a long path could open a different file.
  if (file.path_too_long) return dos::kPathNotFound;
  // Counters left from the previous opening would make the line layer take old buffer bytes as
  // part of this file.
  file.position = 0;
  file.end = 0;
  file.next_read_at = 0;
  file.write_failed = false;
  file.requested = kind;
  file.state = kind == OpenKind::Read ? FileState::Input : FileState::Output;
  const uint16_t code = file.handlers.open(file);
  if (code != 0) {
    file.state = FileState::Closed;
    file.handle = dos::kNoHandle;
  }
  return code;
}

void Check(uint16_t code) {
  if (code != 0) platform::RunError(code);
}

}  // namespace

uint16_t OpenForReading(TextFile& file) { return Open(file, OpenKind::Read); }
uint16_t CreateForWriting(TextFile& file) { return Open(file, OpenKind::Create); }
uint16_t CreateNewForWriting(TextFile& file) { return Open(file, OpenKind::CreateNew); }
uint16_t OpenForAppending(TextFile& file) { return Open(file, OpenKind::Append); }

// next_read_at lies just past the buffered bytes, so the unread ones are taken off it. With
// next_read_at 65536, end 65536 and position 100, 65436 bytes are unread and the offset is 100.
uint16_t ReadOffset(TextFile& file, uint32_t& offset) {
  offset = 0;
  if (file.state != FileState::Input) return dos::kFileNotOpen;
  offset = file.next_read_at - (file.end - file.position);
  return 0;
}

uint16_t SeekToOffset(TextFile& file, uint32_t offset) {
  if (file.state != FileState::Input) return dos::kFileNotOpen;
  uint32_t at = 0;
  // Emptying the buffer forces the next read to refill from the new place; bytes kept here would
  // come out first, from the old one.
  file.position = 0;
  file.end = 0;
  const uint16_t code = dos::SeekFile(file.handle, static_cast<int32_t>(offset), dos::kSeekFromStart, at);
  file.next_read_at = code == dos::kOk ? at : 0;
  return code;
}

uint16_t IdentifyOpenFile(const TextFile& file, platform::dos::FileIdentity& identity) {
  identity = platform::dos::FileIdentity{};
  if (file.state == FileState::Closed) return dos::kFileNotOpen;
  return dos::IdentifyHandle(file.handle, identity);
}

// A file open for reading has nothing to write and succeeds. For output both handlers run even if
// the first fails, and the first error is the one returned.
uint16_t Flush(TextFile& file) {
  if (file.state == FileState::Closed) return dos::kFileNotOpen;
  if (file.state != FileState::Output) return 0;
  const uint16_t written = file.handlers.output(file);
  const uint16_t flushed = file.handlers.flush(file);
  return written != 0 ? written : flushed;
}

uint16_t Commit(TextFile& file) {
  // The buffer must reach DOS before the commit, which covers only what DOS has been given.
  if (uint16_t code = Flush(file)) return code;
  if (file.state != FileState::Output) return 0;
  return dos::CommitFile(file.handle) == dos::kOk ? 0 : dos::kDiskWriteError;
}

// The file ends up Closed whatever the handlers return. Buffered output goes out while the handle
// is still valid, and its error wins over that of the close.
uint16_t Close(TextFile& file) {
  if (file.state == FileState::Closed) return dos::kFileNotOpen;
  const uint16_t written = file.state == FileState::Output ? file.handlers.output(file) : 0;
  const uint16_t closed = file.handlers.close(file);
  file.state = FileState::Closed;
  file.handle = dos::kNoHandle;
  return written != 0 ? written : closed;
}

uint16_t Erase(TextFile& file) {
  if (file.handlers.open == nullptr) return kFileNotAssigned;
  if (file.state != FileState::Closed) return dos::kAccessDenied;
  if (file.path_too_long) return dos::kPathNotFound;
  return dos::DeleteFile(file.path);
}

// Needs a bound, closed file. The stored path changes only on success, so after a failure the
// object still names the old file.
uint16_t Rename(TextFile& file, std::string_view new_path) {
  if (file.handlers.open == nullptr) return kFileNotAssigned;
  if (file.state != FileState::Closed) return dos::kAccessDenied;
  if (file.path_too_long || new_path.size() > kMaxPathLength) return dos::kPathNotFound;
  const uint16_t code = dos::RenameFile(file.path, new_path);
  if (code == dos::kOk) file.path = std::string(new_path);
  return code;
}

void StrictOpenForReading(TextFile& file) { Check(OpenForReading(file)); }
void StrictCreateForWriting(TextFile& file) { Check(CreateForWriting(file)); }
void StrictOpenForAppending(TextFile& file) { Check(OpenForAppending(file)); }

std::string StrictReadLine(TextFile& file, size_t capacity) {
  std::string line;
  Check(ReadLine(file, line, capacity));
  return line;
}

void StrictWriteLine(TextFile& file, std::string_view line) { Check(WriteLine(file, line)); }

void StrictWriteLines(TextFile& file, const std::vector<std::string>& lines) {
  Check(WriteLines(file, lines));
}

bool StrictAtEnd(TextFile& file) {
  bool at_end = true;
  Check(AtEnd(file, at_end));
  return at_end;
}

void StrictClose(TextFile& file) { Check(Close(file)); }

void StrictRename(TextFile& file, std::string_view new_path) { Check(Rename(file, new_path)); }

// One object for the whole run, made on the first call: each caller finds the binding and state
// the last one left.
TextFile& ListingIn() {
  static TextFile file;
  return file;
}

TextFile& ListingOut() {
  static TextFile file;
  return file;
}

// The exit handler calls these whatever state the files are in.
void CloseListingIn() { Close(ListingIn()); }
// The code is dropped; a caller that must know the last bytes were written calls Close itself, as
// CheckListing does.
void CloseListingOut() { Close(ListingOut()); }

}  // namespace listing
