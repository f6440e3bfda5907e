/*
 * Asks the operator for a file area, loads its record into the shared ui::State() and checks for
 * free space before a listing is copied. The prompt loop in PickFileArea quits with 0, pages
 * through the areas, or reads one record by its number and lets DescribeArea derive the current
 * path and listing name from it. CheckDiskSpace works from those two fields, so they must be set
 * before it is called. The area file stays open for the whole selection, and a record's place in
 * it is the area number less one.
 */
#include "shell/area_picker.h"

#include <array>
#include <optional>
#include <string>

#include "listing/listing_format.h"
#include "platform/console/console.h"
#include "platform/dos/dos.h"
#include "platform/halt.h"
#include "shell/config_files.h"
#include "ui/line_editor.h"
#include "ui/popup.h"
#include "ui/program_state.h"
#include "ui/status_line.h"
#include "ui/text_helpers.h"

namespace shell {

namespace dos = platform::dos;

namespace {

constexpr std::string_view kAreaPrompt = "Enter File Area Number, < ENTER > to list, <Q>uit? ";
constexpr std::string_view kListHeader = ">>>>>>> KELDORIN FILE AREAS <<<<<<<";
constexpr std::string_view kPagePrompt = "<S>top, < ENTER > to continue... ";
constexpr int kAreasPerPage = 12;

// KDFAREA.DAT, open for one selection and closed on every way out of it.
struct AreaFile {
  uint16_t handle = dos::kNoHandle;
  ~AreaFile() {
    if (handle != dos::kNoHandle) dos::CloseFile(handle);
  }
};

// An unchecked read of the area file: a failure ends the run.
ui::AreaRecord ReadAreaRecord(uint16_t handle, uint32_t index) {
  uint32_t position = 0;
  // Records are fixed in size and counted from 0 here, so area 3 is index 2 and starts two record
  // sizes into the file.
  uint16_t error = dos::SeekFile(handle, static_cast<int32_t>(index * kAreaRecordSize),
                                 dos::kSeekFromStart, position);
  if (error != dos::kOk) platform::RunError(error);
  std::array<uint8_t, kAreaRecordSize> bytes{};
  uint32_t read = 0;
  error = dos::ReadFile(handle, bytes.data(), kAreaRecordSize, read);
  if (error != dos::kOk) platform::RunError(error);
  // A record cut off by the end of the file need not raise an error code, so its length is checked
  // before it is decoded.
  if (read != kAreaRecordSize) platform::RunError(dos::kDiskReadError);
  return DecodeAreaRecord(bytes.data());
}

// Integer division leaves an incomplete last record out of the count. The file position ends up at
// the end of the file, but ReadAreaRecord seeks from the start before each read.
uint32_t RecordsInFile(uint16_t handle) {
  uint32_t size = 0;
  uint16_t error = dos::SeekFile(handle, 0, dos::kSeekFromEnd, size);
  if (error != dos::kOk) platform::RunError(error);
  return size / kAreaRecordSize;
}

// A key at a list prompt, an extended one taken whole.
char ReadListKey() {
  char key = platform::ReadKey();
  if (key == platform::kNul) platform::ReadKey();
  return key;
}

void ShowAreaList(uint16_t handle) {
  ui::ProgramState& state = ui::State();
  ui::ClearWorkArea();
  platform::GotoXY(1, 10);
  platform::WriteLn(kListHeader);
  uint32_t records = RecordsInFile(handle);
  // An 'S' left from an earlier prompt would end the loop before its first area.
  state.LastKey = 0;
  int on_page = 0;
  for (uint32_t index = 0; index < records && state.LastKey != 'S'; ++index) {
    // Listing overwrites the shared record, so PickFileArea must read the chosen area again
    // afterwards.
    state.Area = ReadAreaRecord(handle, index);
    uint32_t number = index + 1;
    std::string line = "File Area ";
    if (number < 10) line += ' ';
    line += std::to_string(number) + " - \"" + state.Area.AreaName + "\"";
    platform::WriteLn(line);
    if (++on_page == kAreasPerPage) {
      platform::Write(kPagePrompt);
      state.LastKey = ui::UpperCaseChar(ReadListKey());
      platform::WriteLn();
      on_page = 0;
      ui::ClearWorkArea();
      platform::GotoXY(1, 10);
      platform::WriteLn(kListHeader);
    }
  }
  if (state.LastKey != 'S') {
    platform::Write(kPagePrompt);
    state.LastKey = ReadListKey();
  }
  ui::ClearWorkArea();
}

void WritePanelRow(int row, std::string_view text) {
  platform::WriteAt(1, row, text);
  platform::ClrEol();
}

void DescribeArea(uint16_t number) {
  ui::ProgramState& state = ui::State();
  platform::Window(1, 1, 18, 8);
  WritePanelRow(3, "File Area #" + std::to_string(number));
  if (state.Area.IsCdRom) {
    WritePanelRow(4, "CD-Rom Area");
    state.CurrentAreaPath = state.Node.CdListPath;
    state.AreaNumberText = ui::Cut(std::to_string(number), 4);
    state.ListingName = CdListingName(number);
  } else {
    WritePanelRow(4, "Disk Drive Area");
    state.CurrentAreaPath = state.Area.AreaPath;
    state.ListingName = "ZUVEDEV.BBS";
  }
  WritePanelRow(5, state.ListingName);
  platform::Window(1, 1, 80, 25);
}

}  // namespace

// Area 7 gives ZUVEDEV.7 and area 1000 gives ZUV1000.CD; the highest, 65535, gives ZUV65535.CD,
// whose base name just fills the eight characters DOS allows.
std::string CdListingName(uint16_t area) {
  // A DOS extension holds three digits; from 1000 on the number moves into
  // the base name, so no two areas ever share a listing.
  if (area < 1000) return "ZUVEDEV." + std::to_string(area);
  return "ZUV" + std::to_string(area) + ".CD";
}

uint16_t PickFileArea() {
  ui::ProgramState& state = ui::State();
  platform::Window(1, 1, 18, 8);
  platform::ClrScr();
  platform::Window(1, 1, 80, 25);
  ui::ClearWorkArea();
  platform::GotoXY(1, 10);
  AreaFile file;
  if (dos::OpenFile("KDFAREA.DAT", dos::RecordFileMode(), file.handle) != dos::kOk) {
    // The destructor closes any handle but kNoHandle, so a failed open must not leave another
    // value behind.
    file.handle = dos::kNoHandle;
    FatalConfigError(kAreaFileCode);
  }
  state.AppendMode = false;
  state.NotInListing = true;
  std::optional<uint16_t> result;
  while (!result) {
    ui::ShowStatusLine();
    platform::WriteAt(1, 10, kAreaPrompt);
    platform::ClrEol();
    state.AbortFlag = false;
    std::string answer = ui::TrimBlanks(ui::EditLine(6, "", false));
    if (state.AbortFlag || (!answer.empty() && (answer[0] == 'Q' || answer[0] == 'q'))) {
      result = 0;
    } else if (answer.empty()) {
      ShowAreaList(file.handle);
    } else if (std::optional<int32_t> number = listing::ParseInteger(answer);
               number && *number >= 1 && *number <= state.AreaCount) {
      // The range was tested on the 32-bit value, so this cast cannot cut it. Answers that fail
      // the test change nothing and the prompt comes round again.
      uint16_t area = static_cast<uint16_t>(*number);
      state.Area = ReadAreaRecord(file.handle, area - 1u);
      DescribeArea(area);
      result = area;
    }
  }
  return state.AbortFlag ? 0 : *result;
}

bool CheckDiskSpace() {
  ui::ProgramState& state = ui::State();
  const std::string& path = state.CurrentAreaPath;
  // The drive is the path's first character taken as an upper-case letter.
  int drive = path.empty() ? -1 : static_cast<uint8_t>(path[0]) - 64;
  dos::SearchRec found;
  // A listing that is not there yet needs no room to be copied.
  int32_t listing_size = 0;
  if (dos::FindFirst(path + state.ListingName, dos::kAttrArchive, found) == dos::kOk) {
    listing_size = found.size;
  }
  // A path starting with C gives 67 - 64 = 3. A first character outside A to Z, or an empty path,
  // gives -1 free bytes, which is below even the 0 of a missing listing, so the check fails.
  int32_t free_bytes = drive >= 1 && drive <= 26 ? dos::DiskFree(static_cast<uint8_t>(drive)) : -1;
  if (free_bytes >= listing_size) return true;

  ui::OpenPopup(16, 10, 66, 15, 4, "Insufficient Disk Space");
  platform::WriteAt(2, 2, "Insufficient disk space to perform operation!\a");
  platform::WriteAt(6, 3, ui::kPressAnyKey);
  ui::WaitForFreshKey();
  ui::ClosePopup(1, 1);
  return false;
}

}  // namespace shell
