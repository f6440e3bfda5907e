// The three configuration records: the decoders on a record of exactly its
// size (so a read past it is caught), and the start-up readers on the same
// bytes written as the board's files. A reader either takes the first
// record whole or, for a file too short, shows the fatal box and halts
// with exit code 0; nothing else may happen.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "platform/halt.h"
#include "shell/config_files.h"
#include "ui/program_state.h"

namespace {

using fuzz_support::Check;
namespace shell_ns = shell;

constexpr char kBoard[] =
    "board C:\\BBS\\\n"
    "system C:\\BBS\\\n"
    "node system_path='C:\\BBS'\n"
    "area Uploads path=C:\\FILES\\\n"
    "dir C:\\FILES\\\n";

// The record as the board would hold it: the input, cut or padded with
// zeros, in a buffer of exactly the record's size.
std::vector<uint8_t> Record(std::string_view input, size_t size) {
  std::vector<uint8_t> record(size, 0);
  std::copy_n(input.begin(), std::min(size, input.size()), record.begin());
  return record;
}

std::string Counted(const std::vector<uint8_t>& record, size_t offset, size_t max_length) {
  const size_t length = std::min<size_t>(record[offset], max_length);
  return std::string(reinterpret_cast<const char*>(record.data() + offset + 1), length);
}

void CheckDecoders(std::string_view input) {
  const auto node_bytes = Record(input, shell_ns::kNodeRecordSize);
  const ui::NodeRecord node = shell_ns::DecodeNodeRecord(node_bytes.data());
  Check(std::equal(node.raw.begin(), node.raw.end(), node_bytes.begin()), "node record: raw bytes differ");
  Check(node.KeepTextColour == (node_bytes[4] != 0), "node record: KeepTextColour");
  Check(node.SystemDataPath == Counted(node_bytes, 18, 28), "node record: SystemDataPath");
  Check(node.CdListPath == Counted(node_bytes, 47, 255), "node record: CdListPath");

  const auto system_bytes = Record(input, shell_ns::kSystemRecordSize);
  const ui::SystemRecord system = shell_ns::DecodeSystemRecord(system_bytes.data());
  Check(std::equal(system.raw.begin(), system.raw.end(), system_bytes.begin()), "system record: raw bytes differ");
  Check(system.DescLinesAllowed == system_bytes[27], "system record: DescLinesAllowed");
  Check(system.DescConversion == (system_bytes[155] != 0), "system record: DescConversion");

  const auto area_bytes = Record(input, shell_ns::kAreaRecordSize);
  const ui::AreaRecord area = shell_ns::DecodeAreaRecord(area_bytes.data());
  Check(std::equal(area.raw.begin(), area.raw.end(), area_bytes.begin()), "area record: raw bytes differ");
  Check(area.AreaName == Counted(area_bytes, 2, 40), "area record: AreaName");
  Check(area.AreaPath == Counted(area_bytes, 43, 60), "area record: AreaPath");
  Check(area.IsCdRom == (area_bytes[167] != 0), "area record: IsCdRom");
}

// Runs one reader; true when it returned, false when it halted through the
// fatal box (which must have waited for its key and ended with code 0).
template <typename Reader>
bool Returns(Reader reader, const char* name) {
  platform::HeadlessConsole& console = fuzz_support::FreshConsole();
  console.AddKeys("x");  // the fatal box's key
  try {
    reader();
  } catch (const platform::HaltRequest& halt) {
    Check(halt.exit_code == 0 && halt.runtime_error == 0, name, "halted with another code than the fatal box's 0");
    Check(console.KeysLeft() == 0, name, "halted without the fatal box's key wait");
    return false;
  } catch (const platform::KeysExhausted& e) {
    fuzz_support::Fail(name, std::string("waited for a second key\n") + e.what());
  }
  Check(console.KeysLeft() == 1, name, "returned but read a key");
  return true;
}

void CheckReaders(std::string_view input) {
  auto& board = fuzz_support::Board(kBoard);
  fuzz_support::WriteHostFile(board.Host("C:\\BBS\\KDNODE.DAT"), input);
  fuzz_support::WriteHostFile(board.Host("C:\\BBS\\KDSYSTEM.DAT"), input);
  fuzz_support::WriteHostFile(board.Host("C:\\BBS\\KDFAREA.DAT"), input);
  ui::ResetState();
  auto& state = ui::State();

  const bool node_read = Returns(shell_ns::ReadNodeRecord, "ReadNodeRecord");
  Check(node_read == (input.size() >= shell_ns::kNodeRecordSize), "ReadNodeRecord: wrong outcome for the file's size");
  if (node_read) {
    const auto expected = Record(input, shell_ns::kNodeRecordSize);
    Check(std::equal(state.Node.raw.begin(), state.Node.raw.end(), expected.begin()), "ReadNodeRecord: not record 0");
    // Wherever the fuzzed path points, the reader only ever reads.
    Returns(shell_ns::ReadSystemRecord, "ReadSystemRecord (fuzzed path)");
  }

  state.Node.SystemDataPath = "c:\\ bbs";  // normalised to C:\BBS\ by the reader
  const bool system_read = Returns(shell_ns::ReadSystemRecord, "ReadSystemRecord");
  Check(system_read == (input.size() >= shell_ns::kSystemRecordSize),
        "ReadSystemRecord: wrong outcome for the file's size");
  if (system_read) {
    const auto expected = Record(input, shell_ns::kSystemRecordSize);
    Check(std::equal(state.System.raw.begin(), state.System.raw.end(), expected.begin()),
          "ReadSystemRecord: not record 0");
  }

  const bool counted = Returns(shell_ns::CountAreas, "CountAreas");
  Check(counted == (input.size() >= shell_ns::kAreaRecordSize), "CountAreas: wrong outcome for the file's size");
  if (counted) {
    Check(state.AreaCount == std::min<size_t>(input.size() / shell_ns::kAreaRecordSize, 0xFFFF),
          "CountAreas: not the number of whole records");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input = fuzz_support::AsText(data, size);
  CheckDecoders(input);
  CheckReaders(input);
  return 0;
}
