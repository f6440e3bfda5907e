// The shared binding: opens with explicit access and sharing modes, so board
// nodes may keep the listing open while we read or extend it.
#include "listing/text_file/text_file.h"
#include "listing/text_file/shared_access.h"
#include "listing/text_file/dos_transfers.h"
#include "platform/dos/dos.h"

namespace listing {

namespace dos = platform::dos;

namespace {

uint16_t shared_error = 0;

// Each wrapper is one DOS call and keeps SharedError the way the handlers
// expect: open and write only ever set it, the others clear it first.
uint16_t DosOpenFile(std::string_view path, uint8_t mode) {
  uint16_t handle = dos::kNoHandle;
  const uint16_t code = dos::OpenFile(path, mode, handle);
  if (code != dos::kOk) {
    shared_error = code;
    return dos::kNoHandle;
  }
  return handle;
}

uint16_t DosCreateFile(std::string_view path) {
  shared_error = 0;
  uint16_t handle = dos::kNoHandle;
  const uint16_t code = dos::CreateFile(path, 0, handle);
  if (code != dos::kOk) {
    shared_error = code;
    return dos::kNoHandle;
  }
  return handle;
}

// The open and the exclusive create of an append, as codes.
uint16_t DosOpenForAppend(std::string_view path, uint8_t mode, uint16_t& handle) {
  const uint16_t code = dos::OpenFile(path, mode, handle);
  if (code != dos::kOk) shared_error = code;
  return code;
}

uint16_t DosCreateNewFile(std::string_view path, uint16_t& handle) {
  shared_error = dos::CreateNewFile(path, 0, handle);
  return shared_error;
}

uint16_t DosSeekFile(uint16_t handle, int32_t offset, uint8_t origin, uint32_t& position) {
  shared_error = dos::SeekFile(handle, offset, origin, position);
  return shared_error;
}

uint16_t DosReadFile(uint16_t handle, void* buffer, uint32_t count, uint32_t& got) {
  shared_error = dos::ReadFile(handle, buffer, count, got);
  return shared_error;
}

uint16_t DosWriteFile(uint16_t handle, const void* buffer, uint32_t count, uint32_t& written) {
  const uint16_t code = dos::WriteFile(handle, buffer, count, written);
  if (code != dos::kOk) shared_error = code;
  return code;
}

uint16_t DosCloseFile(uint16_t handle) {
  shared_error = dos::CloseFile(handle);
  return shared_error;
}

const detail::DosCalls kSharedCalls{DosOpenForAppend, DosCreateNewFile, DosReadFile,
                                    DosWriteFile,     DosSeekFile,      DosCloseFile};

// Record files (the configuration files) are opened with this mode; every
// listing open and close leaves it at read/write, compatibility sharing.
void LeaveRecordFileMode() { dos::SetRecordFileMode(dos::kReadWriteCompat); }

uint16_t SharedInput(TextFile& file) { return detail::InputTransfer(file, kSharedCalls); }

uint16_t SharedOutput(TextFile& file) { return detail::OutputTransfer(file, kSharedCalls); }

uint16_t SharedFlush(TextFile&) { return 0; }

uint16_t SharedClose(TextFile& file) {
  const uint16_t result = detail::CloseTransfer(file, kSharedCalls);
  LeaveRecordFileMode();
  return result;
}

uint16_t SharedOpen(TextFile& file) {
  file.handlers.flush = SharedFlush;
  file.handlers.close = SharedClose;
  const bool dos3 = dos::MajorVersion() >= 3;
  uint16_t result = 0;
  switch (file.requested) {
    case OpenKind::Read: {
      const uint8_t mode = dos3 ? dos::kReadDenyNone : dos::kReadCompat;
      dos::SetRecordFileMode(mode);
      file.handle = DosOpenFile(file.path, mode);
      file.handlers.input = SharedInput;
      break;
    }
    case OpenKind::Create:
      file.handle = DosCreateFile(file.path);
      file.handlers.output = SharedOutput;
      break;
    case OpenKind::CreateNew:
      DosCreateNewFile(file.path, file.handle);
      file.handlers.output = SharedOutput;
      break;
    case OpenKind::Append: {
      const uint8_t mode = dos3 ? dos::kReadWriteDenyNone : dos::kReadWriteCompat;
      dos::SetRecordFileMode(mode);
      result = detail::AppendOpen(file, mode, kSharedCalls);
      if (result != 0) shared_error = result;
      file.state = FileState::Output;
      file.handlers.output = SharedOutput;
      break;
    }
  }
  file.position = 0;
  file.end = 0;
  if (result == 0 && file.handle == dos::kNoHandle) {
    result = shared_error != 0 ? shared_error : dos::kFileNotFound;
  }
  LeaveRecordFileMode();
  return result;
}

}  // namespace

uint16_t SharedError() { return shared_error; }

void BindShared(TextFile& file, std::string_view path) {
  detail::PrepareBinding(file, path, Binding::Shared);
  file.handlers = TextFileHandlers{};
  file.handlers.open = SharedOpen;
}

}  // namespace listing
