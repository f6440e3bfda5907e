// The transfers both bindings use, and the append point.
#include <array>
#include <chrono>
#include <thread>

#include "listing/text_file/text_file.h"
#include "listing/text_file/dos_transfers.h"
#include "platform/dos/dos.h"

namespace listing::detail {

namespace dos = platform::dos;

namespace {
constexpr uint8_t kEndOfFile = 0x1A;
constexpr uint32_t kAppendBlock = 128;
constexpr uint16_t kLastDeviceHandle = 4;

using Clock = std::chrono::steady_clock;

uint32_t MillisecondsUntil(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left > 0 ? static_cast<uint32_t>(left) : 0;
}

// A reader that shuts writers out is looked at again this often.
void PauseBeforeTryingAgain() { std::this_thread::sleep_for(std::chrono::milliseconds(10)); }

// Was the name turned to another file between the hold and the open?
bool OpenedTheHeldFile(const TextFile& file) {
  dos::FileIdentity opened, held;
  if (dos::IdentifyHandle(file.handle, opened) != dos::kOk) return true;
  if (dos::IdentifyHeldFile(file.hold, held) != dos::kOk) return true;
  return opened.SameFile(held);
}
}  // namespace

uint16_t InputTransfer(TextFile& file, const DosCalls& calls) {
  uint32_t got = 0;
  const uint16_t code =
      calls.read(file.handle, file.buffer.data(), static_cast<uint32_t>(file.buffer.size()), got);
  file.position = 0;
  file.end = code == dos::kOk ? got : 0;
  file.next_read_at += file.end;
  return code == dos::kOk ? 0 : dos::kDiskReadError;
}

uint16_t OutputTransfer(TextFile& file, const DosCalls& calls) {
  const uint32_t count = file.position;
  file.position = 0;
  file.end = 0;
  if (file.write_failed) return dos::kDiskWriteError;
  if (count == 0) return 0;
  uint32_t written = 0;
  const uint16_t code = calls.write(file.handle, file.buffer.data(), count, written);
  if (code == dos::kOk && written == count) return 0;
  file.write_failed = true;
  if (code == dos::kOk && written > 0) {
    // A full disk took part of the piece; take it back so the file ends
    // with the last whole line (a write of 0 bytes cuts the file there).
    uint32_t at = 0;
    if (calls.seek(file.handle, -static_cast<int32_t>(written), dos::kSeekFromCurrent, at) ==
        dos::kOk) {
      uint32_t none = 0;
      calls.write(file.handle, file.buffer.data(), 0, none);
    }
  }
  return dos::kDiskWriteError;
}

uint16_t CloseTransfer(TextFile& file, const DosCalls& calls) {
  uint16_t code = dos::kOk;
  if (file.handle != dos::kNoHandle && file.handle > kLastDeviceHandle) {
    code = calls.close(file.handle);
  }
  file.handle = dos::kNoHandle;
  file.position = 0;
  file.end = 0;
  dos::ReleaseHold(file.hold);
  // A failed close of a file we wrote may have lost its last data; for a
  // file we only read it means nothing.
  return (code != dos::kOk && file.state == FileState::Output) ? dos::kDiskWriteError : 0;
}

uint16_t AppendOpen(TextFile& file, uint8_t mode, const DosCalls& calls) {
  file.handle = dos::kNoHandle;
  const auto deadline = Clock::now() + std::chrono::milliseconds(kAppendPatienceMs);
  for (;;) {
    uint16_t code = dos::HoldFile(file.path, MillisecondsUntil(deadline), file.hold);
    if (code == dos::kFileNotFound || code == dos::kPathNotFound) {
      // None there: make one, never over another's. Whoever made it, it is
      // then held and continued like any other.
      uint16_t handle = dos::kNoHandle;
      code = calls.create_new(file.path, handle);
      if (code == dos::kOk) calls.close(handle);
      if (code != dos::kOk && code != dos::kFileExists) return code;
      if (Clock::now() >= deadline) return code == dos::kOk ? dos::kSharingViolation : code;
      continue;
    }
    if (code != dos::kOk) return code;
    code = calls.open(file.path, mode, file.handle);
    if (code == dos::kOk && !OpenedTheHeldFile(file)) code = dos::kFileNotFound;
    if (code == dos::kOk) {
      code = SeekAppendPoint(file.handle, calls);
      if (code == dos::kOk) return code;
      // Writing at an unknown place could overwrite the listing.
    }
    if (file.handle != dos::kNoHandle) calls.close(file.handle);
    file.handle = dos::kNoHandle;
    dos::ReleaseHold(file.hold);
    const bool try_again =
        code == dos::kSharingViolation || code == dos::kFileNotFound || code == dos::kPathNotFound;
    if (!try_again || Clock::now() >= deadline) return code;
    PauseBeforeTryingAgain();
  }
}

uint16_t SeekAppendPoint(uint16_t handle, const DosCalls& calls) {
  uint32_t size = 0;
  if (uint16_t code = calls.seek(handle, 0, dos::kSeekFromEnd, size)) return code;
  if (size == 0) return 0;
  // The last 128-byte block, in full 32 bits: files of 16 MiB and more are
  // continued at their real end too.
  uint32_t point = (size - 1) & ~(kAppendBlock - 1);
  uint32_t at = 0;
  if (uint16_t code = calls.seek(handle, static_cast<int32_t>(point), dos::kSeekFromStart, at)) {
    return code;
  }
  std::array<uint8_t, kAppendBlock> block{};
  uint32_t got = 0;
  if (uint16_t code = calls.read(handle, block.data(), kAppendBlock, got)) return code;
  for (uint32_t i = 0; i < got && block[i] != kEndOfFile; ++i) ++point;
  if (uint16_t code = calls.seek(handle, static_cast<int32_t>(point), dos::kSeekFromStart, at)) {
    return code;
  }
  if (point < size) {
    // The new text replaces the 1Ah and everything after it; without the
    // cut, old bytes behind a shorter new text would show up as lines.
    uint32_t none = 0;
    if (uint16_t code = calls.write(handle, block.data(), 0, none)) return code;
  }
  return 0;
}

void PrepareBinding(TextFile& file, std::string_view path, Binding binding) {
  if (file.state != FileState::Closed) Close(file);
  file.handle = dos::kNoHandle;
  file.state = FileState::Closed;
  file.binding = binding;
  file.requested = OpenKind::Read;
  // A piece larger than the buffer grew it for one write; back to normal.
  if (file.buffer.size() != kTransferBufferSize) {
    file.buffer.assign(kTransferBufferSize, 0);
    file.buffer.shrink_to_fit();
  }
  file.position = 0;
  file.end = 0;
  file.next_read_at = 0;
  file.path = std::string(path);
  file.path_too_long = path.size() > kMaxPathLength;
  file.write_failed = false;
}

}  // namespace listing::detail
