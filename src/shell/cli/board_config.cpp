/*
 * Reads the board's record files into the program state and derives from them where an area's
 * listing lies. ReadBoardConfig comes first: it sets StartDir, then the node record, whose path
 * leads to the system record, then the number of areas. ReadAreaRecord, SelectArea and
 * ListingPathOf build on that state. Every file is closed again before the function that opened it
 * returns, and a failure comes back as a sentence in `problem`.
 */
#include "shell/cli/board_config.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "platform/dos/dos.h"
#include "shell/area_picker.h"
#include "shell/cli/error_text.h"
#include "shell/config_files.h"
#include "ui/text_helpers.h"

namespace shell::cli {

namespace dos = platform::dos;

namespace {

constexpr size_t kStartDirMax = 60;
// Opened by its bare name, so in the current directory, while messages quote StartDir. The two
// agree only as long as nothing changes the directory after ReadBoardConfig.
constexpr std::string_view kAreaFile = "KDFAREA.DAT";

std::string CurrentDirectoryWithDrive() {
  std::string dir;
  dos::GetCurrentDir(0, dir);
  // Drives count from 0: drive 2 with the directory BOARD gives C:\BOARD.
  return std::string(1, static_cast<char>('A' + dos::CurrentDrive())) + ":\\" + dir;
}

// Where a file was looked for, as the host names it when it can.
std::string PlaceOf(const std::string& dos_dir) {
  const std::string host = dos::HostPath(dos_dir);
  return host.empty() ? dos_dir : host;
}

std::string CannotRead(std::string_view file, const std::string& dos_dir, const std::string& why) {
  return "cannot read " + std::string(file) + " in " + PlaceOf(dos_dir) + ": " + why;
}

// One record from the front of a record file, opened in the record mode.
bool ReadFirstRecord(const std::string& path, uint8_t* bytes, uint32_t size, std::string& why) {
  uint16_t handle = dos::kNoHandle;
  if (uint16_t error = dos::OpenFile(path, dos::RecordFileMode(), handle); error != dos::kOk) {
    why = ErrorText(error);
    return false;
  }
  uint32_t read = 0;
  const uint16_t error = dos::ReadFile(handle, bytes, size, read);
  // Closed before the error is looked at, so that a failed read gives its handle back too.
  dos::CloseFile(handle);
  if (error != dos::kOk) {
    why = ErrorText(error);
    return false;
  }
  // Reaching the end of a file early is no DOS error; it shows only in the number of bytes read.
  if (read != size) {
    why = "shorter than one record of " + std::to_string(size) + " bytes";
    return false;
  }
  return true;
}

}  // namespace

bool ReadBoardConfig(std::string& problem) {
  ui::ProgramState& state = ui::State();
  // Has to come before the first open, since the opens below take their mode from RecordFileMode.
  // Deny-none sharing lets other programs keep the same files open.
  dos::SetRecordFileMode(dos::kReadWriteDenyNone);
  state.StartDir = ui::Cut(CurrentDirectoryWithDrive(), kStartDirMax);
  std::string why;

  std::array<uint8_t, kNodeRecordSize> node{};
  if (!ReadFirstRecord("KDNODE.DAT", node.data(), kNodeRecordSize, why)) {
    problem = CannotRead("KDNODE.DAT", state.StartDir, why);
    return false;
  }
  state.Node = DecodeNodeRecord(node.data());

  const std::string system_dir = ui::NormalizeDir(state.Node.SystemDataPath);
  std::array<uint8_t, kSystemRecordSize> system{};
  if (!ReadFirstRecord(system_dir + "KDSYSTEM.DAT", system.data(), kSystemRecordSize, why)) {
    problem = CannotRead("KDSYSTEM.DAT", system_dir, why);
    return false;
  }
  state.System = DecodeSystemRecord(system.data());

  uint16_t handle = dos::kNoHandle;
  if (uint16_t error = dos::OpenFile(kAreaFile, dos::RecordFileMode(), handle); error != dos::kOk) {
    problem = CannotRead(kAreaFile, state.StartDir, ErrorText(error));
    return false;
  }
  uint32_t size = 0;
  // Seeking 0 bytes from the end reports the file's size as the new position.
  const uint16_t error = dos::SeekFile(handle, 0, dos::kSeekFromEnd, size);
  dos::CloseFile(handle);
  if (error != dos::kOk) {
    problem = CannotRead(kAreaFile, state.StartDir, ErrorText(error));
    return false;
  }
  // The division drops an incomplete record at the end: a file two and a half records long holds
  // two areas.
  const uint32_t records = size / kAreaRecordSize;
  if (records < 1) {
    problem = CannotRead(kAreaFile, state.StartDir, "it holds no area record");
    return false;
  }
  // Area numbers have 16 bits, so records past 65535 are left out instead of wrapping the count.
  state.AreaCount = static_cast<uint16_t>(std::min<uint32_t>(records, 0xFFFF));
  return true;
}

bool ReadAreaRecord(uint16_t number, ui::AreaRecord& record, std::string& problem) {
  const std::string& start = ui::State().StartDir;
  uint16_t handle = dos::kNoHandle;
  if (uint16_t error = dos::OpenFile(kAreaFile, dos::RecordFileMode(), handle); error != dos::kOk) {
    problem = CannotRead(kAreaFile, start, ErrorText(error));
    return false;
  }
  std::array<uint8_t, kAreaRecordSize> bytes{};
  uint32_t position = 0;
  uint32_t read = 0;
  // Record 1 starts at offset 0 and record 3 after two record sizes. `number` must be at least 1:
  // 0 would ask for a place before the start of the file.
  uint16_t error = dos::SeekFile(handle, static_cast<int32_t>((number - 1u) * kAreaRecordSize),
                                 dos::kSeekFromStart, position);
  if (error == dos::kOk) error = dos::ReadFile(handle, bytes.data(), kAreaRecordSize, read);
  dos::CloseFile(handle);
  if (error != dos::kOk || read != kAreaRecordSize) {
    problem = CannotRead(kAreaFile, start,
                         "record " + std::to_string(number) + ": " +
                             (error != dos::kOk ? ErrorText(error) : std::string("too short")));
    return false;
  }
  record = DecodeAreaRecord(bytes.data());
  return true;
}

// The state is touched only once the record has been read, so after a failure the earlier area is
// still the current one.
bool SelectArea(uint16_t number, std::string& problem) {
  ui::ProgramState& state = ui::State();
  ui::AreaRecord record;
  if (!ReadAreaRecord(number, record, problem)) return false;
  state.CurrentArea = number;
  state.AbortFlag = false;
  state.AppendMode = false;
  state.NotInListing = true;
  state.Area = record;
  // A CD-ROM area's listing lies in the node's CdListPath under a name made from the area number;
  // a disk area's lies in the area's own directory under a fixed name. ListingPathOf makes the
  // same choice, so the two must change together.
  if (record.IsCdRom) {
    state.CurrentAreaPath = state.Node.CdListPath;
    state.AreaNumberText = ui::Cut(std::to_string(number), 4);
    state.ListingName = CdListingName(number);
  } else {
    state.CurrentAreaPath = record.AreaPath;
    state.ListingName = "ZUVEDEV.BBS";
  }
  return true;
}

// Works from the record it is given and leaves the current area alone, so it can be called for one
// area after another.
std::string ListingPathOf(uint16_t number, const ui::AreaRecord& record) {
  if (record.IsCdRom) return ui::NormalizeDir(ui::State().Node.CdListPath) + CdListingName(number);
  return ui::NormalizeDir(record.AreaPath) + "ZUVEDEV.BBS";
}

}  // namespace shell::cli
