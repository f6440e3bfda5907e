// The plain binding: the ordinary text-file opens (read access in
// compatibility mode, DOS create), leaving the record-file open mode and
// SharedError alone.
#include "listing/text_file/text_file.h"
#include "listing/text_file/plain_access.h"
#include "listing/text_file/dos_transfers.h"
#include "platform/dos/dos.h"

namespace listing {

namespace dos = platform::dos;

namespace {

uint16_t PlainCreateNew(std::string_view path, uint16_t& handle) { return dos::CreateNewFile(path, 0, handle); }

const detail::DosCalls kPlainCalls{dos::OpenFile,  PlainCreateNew, dos::ReadFile,
                                   dos::WriteFile, dos::SeekFile,  dos::CloseFile};

uint16_t PlainInput(TextFile& file) { return detail::InputTransfer(file, kPlainCalls); }

uint16_t PlainOutput(TextFile& file) { return detail::OutputTransfer(file, kPlainCalls); }

uint16_t PlainFlush(TextFile&) { return 0; }

uint16_t PlainClose(TextFile& file) { return detail::CloseTransfer(file, kPlainCalls); }

uint16_t PlainOpen(TextFile& file) {
  file.handlers.flush = PlainFlush;
  file.handlers.close = PlainClose;
  uint16_t handle = dos::kNoHandle;
  uint16_t code = 0;
  switch (file.requested) {
    case OpenKind::Read:
      code = dos::OpenFile(file.path, dos::kReadCompat, handle);
      file.handlers.input = PlainInput;
      break;
    case OpenKind::Create:
      code = dos::CreateFile(file.path, 0, handle);
      file.handlers.output = PlainOutput;
      break;
    case OpenKind::CreateNew:
      code = dos::CreateNewFile(file.path, 0, handle);
      file.handlers.output = PlainOutput;
      break;
    case OpenKind::Append:
      // Same rule as the shared binding: continue over a trailing 1Ah, or
      // create the file only when there is none.
      code = detail::AppendOpen(file, dos::kReadWriteCompat, kPlainCalls);
      handle = file.handle;
      file.state = FileState::Output;
      file.handlers.output = PlainOutput;
      break;
  }
  file.handle = code == dos::kOk ? handle : dos::kNoHandle;
  file.position = 0;
  file.end = 0;
  return code;
}

}  // namespace

void BindPlain(TextFile& file, std::string_view path) {
  detail::PrepareBinding(file, path, Binding::Plain);
  file.handlers = TextFileHandlers{};
  file.handlers.open = PlainOpen;
}

}  // namespace listing
