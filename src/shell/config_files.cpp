/*
 * Loads the board's configuration into the shared program state at start-up. Each reader opens its
 * file, takes what it needs, closes the handle and only then judges the result, because the fatal
 * box does not return. The node record has to come first, since it holds the directory of the
 * system file. Of the area file only the size is used here, to count its records.
 */
#include "shell/config_files.h"

#include <algorithm>
#include <string>

#include "platform/console/console.h"
#include "platform/dos/dos.h"
#include "platform/halt.h"
#include "ui/popup.h"
#include "ui/text_helpers.h"

namespace shell {

namespace dos = platform::dos;

namespace {

// A counted string whose length byte claims more than its field holds is
// cut to the field: nothing is read past it.
std::string CountedString(const uint8_t* field, size_t max_length) {
  // A length byte of 200 in a 40-character field yields 40 characters; the text starts at the byte
  // after the length.
  size_t length = std::min<size_t>(field[0], max_length);
  return std::string(reinterpret_cast<const char*>(field + 1), length);
}

// Opens a record file in the record-file open mode; a file that cannot be
// opened in that mode counts as unreadable.
bool OpenRecordFile(std::string_view path, uint16_t& handle) {
  return dos::OpenFile(path, dos::RecordFileMode(), handle) == dos::kOk;
}

bool ReadRecord(uint16_t handle, uint8_t* bytes, uint32_t size) {
  uint32_t read = 0;
  // A short read counts as a failure too, so a truncated file never reaches the decoders.
  return dos::ReadFile(handle, bytes, size, read) == dos::kOk && read == size;
}

// Readers close at once and ignore what the close says.
void CloseRecordFile(uint16_t handle) { dos::CloseFile(handle); }

}  // namespace

// The caller must supply at least kSystemRecordSize bytes. The whole record is kept in raw, beside
// the few fields that are decoded.
ui::SystemRecord DecodeSystemRecord(const uint8_t* bytes) {
  ui::SystemRecord record;
  std::copy(bytes, bytes + kSystemRecordSize, record.raw.begin());
  record.DescLinesAllowed = bytes[27];
  record.DescConversion = bytes[155] != 0;
  return record;
}

ui::NodeRecord DecodeNodeRecord(const uint8_t* bytes) {
  ui::NodeRecord record;
  std::copy(bytes, bytes + kNodeRecordSize, record.raw.begin());
  record.KeepTextColour = bytes[4] != 0;
  // A counted field takes one byte more than its maximum: 18 + 1 + 28 = 47, where the next one
  // begins.
  record.SystemDataPath = CountedString(bytes + 18, 28);
  record.CdListPath = CountedString(bytes + 47, 255);
  return record;
}

ui::AreaRecord DecodeAreaRecord(const uint8_t* bytes) {
  ui::AreaRecord record;
  std::copy(bytes, bytes + kAreaRecordSize, record.raw.begin());
  // The same sum holds here: 2 + 1 + 40 = 43, the offset of AreaPath.
  record.AreaName = CountedString(bytes + 2, 40);
  record.AreaPath = CountedString(bytes + 43, 60);
  record.IsCdRom = bytes[167] != 0;
  return record;
}

void ReadNodeRecord() {
  uint16_t handle = dos::kNoHandle;
  if (!OpenRecordFile("KDNODE.DAT", handle)) FatalConfigError(kNodeFileCode);
  std::array<uint8_t, kNodeRecordSize> bytes{};
  bool ok = ReadRecord(handle, bytes.data(), kNodeRecordSize);
  CloseRecordFile(handle);
  if (!ok) FatalConfigError(kNodeFileCode);
  ui::State().Node = DecodeNodeRecord(bytes.data());
}

void ReadSystemRecord() {
  // Uses State().Node, so ReadNodeRecord must have run before.
  std::string path = ui::NormalizeDir(ui::State().Node.SystemDataPath) + "KDSYSTEM.DAT";
  uint16_t handle = dos::kNoHandle;
  if (!OpenRecordFile(path, handle)) FatalConfigError(kSystemFileCode);
  std::array<uint8_t, kSystemRecordSize> bytes{};
  bool ok = ReadRecord(handle, bytes.data(), kSystemRecordSize);
  CloseRecordFile(handle);
  if (!ok) FatalConfigError(kSystemFileCode);
  ui::State().System = DecodeSystemRecord(bytes.data());
}

void CountAreas() {
  // The fatal box is written from the cursor onwards, so this settles where it would appear.
  platform::GotoXY(1, 10);
  uint16_t handle = dos::kNoHandle;
  if (!OpenRecordFile("KDFAREA.DAT", handle)) FatalConfigError(kAreaFileCode);
  uint32_t size = 0;
  uint16_t error = dos::SeekFile(handle, 0, dos::kSeekFromEnd, size);
  CloseRecordFile(handle);
  // A failed seek ends in a run-time error with the DOS code, not in the box.
  if (error != dos::kOk) platform::RunError(error);
  // A trailing partial record is not counted: 1000 bytes make 3 areas. The cap keeps a huge file
  // from wrapping round in 16 bits.
  ui::State().AreaCount = static_cast<uint16_t>(std::min<uint32_t>(size / kAreaRecordSize, 0xFFFF));
  // A file shorter than one record gives 0 areas and is treated as unreadable.
  if (ui::State().AreaCount < 1) FatalConfigError(kAreaFileCode);
}

void FatalConfigError(uint8_t code) {
  // Top and bottom have 32 columns between their corners. Every message below is padded to the
  // same 32, so a changed text must keep that width or the right border shifts.
  static constexpr std::string_view kTop =
      "\xC9\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD"
      "\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xBB";
  static constexpr std::string_view kBottom =
      "\xC8\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD"
      "\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xBC";
  std::string_view message;
  switch (code) {
    case kSystemFileCode: message = "\xBA   Error reading KDSYSTEM.DAT!  \xBA"; break;
    case kNodeFileCode: message = "\xBA    Error reading KDNODE.DAT!   \xBA"; break;
    // kAreaFileCode has no case of its own; it and any unknown code end up here.
    default: message = "\xBA   Error reading KDFAREA.DAT!   \xBA"; break;
  }
  platform::TextColor(15);
  platform::TextBackground(4);
  platform::WriteLn();
  platform::WriteLn(kTop);
  platform::WriteLn(message);
  platform::WriteLn("\xBA      Operation Halting!!!      \xBA");
  platform::WriteLn(kBottom);
  platform::TextColor(7);
  platform::TextBackground(0);
  platform::Write(ui::kPressAnyKey);
  ui::WaitForFreshKey();
  platform::WriteLn();
  platform::Halt(0);
}

}  // namespace shell
