// FILE_ID.DIZ from a fuzzed archive of any format read in this process
// (ZIP, 7Z, RAR 4 and 5, LZH, CAB, TAR plain or compressed; the seed
// corpus has one of each): the extractor, then the import. The formats of
// the external reader are left out (its directory is empty here): each
// run would start a program. The archive lies in the area's directory. Taken in memory, it writes nothing
// anywhere on the board; the description and the DESC.SDI beside it are at
// most 64 KiB each, and an outcome other than "extracted" carries no bytes.
// Written out as PKUNZIP without a capture does, the start directory gets
// at most that one plain file with the same bytes, and nothing else on the
// board appears, changes its kind or goes. The import gives the
// description's lines (CR, CR LF or a lone LF ends one, 1Ah ends the
// text), each read up to 255 characters, trimmed and cut to 44, empty ones
// left out.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "builder/file_id_import.h"
#include "fuzz_support.h"
#include "listing/listing_format.h"
#include "platform/archive/pkunzip.h"
#include "ui/program_state.h"
#include "ui/text_helpers.h"

namespace {

namespace fs = std::filesystem;
using fuzz_support::Check;
using fuzz_support::Escaped;
using platform::ExtractOutcome;

constexpr char kBoard[] =
    "board C:\\BBS\\\n"
    "system C:\\BBS\\\n"
    "node\n"
    "area Uploads path=C:\\FILES\\\n"
    "file C:\\FILES\\OTHER.TXT content=\"other\"\n"
    "dir C:\\FILES\\SUB\\\n";
constexpr char kArchive[] = "C:\\FILES\\FUZZ.ZIP";
const std::string kHead = "FUZZ.ZIP         0,123  05-17-24  ";

// Every path under the board's root with its kind and size: the picture of
// what the extractor may not touch.
std::map<std::string, std::string> Tree(const std::string& root) {
  std::map<std::string, std::string> tree;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    struct stat st;
    if (lstat(entry.path().c_str(), &st) != 0) continue;
    std::string kind = S_ISREG(st.st_mode) ? "file " + std::to_string(st.st_size)
                       : S_ISDIR(st.st_mode) ? "dir"
                       : S_ISLNK(st.st_mode) ? "link"
                                             : "other";
    tree[entry.path().string()] = kind;
  }
  return tree;
}

std::string Changes(const std::map<std::string, std::string>& before,
                    const std::map<std::string, std::string>& after) {
  std::string changes;
  for (const auto& [path, kind] : after) {
    const auto was = before.find(path);
    if (was == before.end() || was->second != kind) changes += "now " + path + " " + kind + "\n";
  }
  for (const auto& [path, kind] : before) {
    if (after.count(path) == 0) changes += "gone " + path + "\n";
  }
  return changes;
}

// The import's lines by the rules, read byte by byte.
std::vector<std::string> ExpectedImport(const std::string& diz) {
  std::vector<std::string> raw;
  std::string line;
  bool open = false;
  for (size_t i = 0; i < diz.size() && diz[i] != '\x1A'; ++i) {
    const char c = diz[i];
    if (c == '\r' || c == '\n') {
      raw.push_back(line);
      line.clear();
      open = false;
      if (c == '\r' && i + 1 < diz.size() && diz[i + 1] == '\n') ++i;
    } else {
      if (line.size() < 255) line += c;
      open = true;
    }
  }
  if (open) raw.push_back(line);
  std::vector<std::string> lines;
  std::string prefix = kHead;
  for (const std::string& each : raw) {
    const std::string text = ui::Cut(ui::TrimBlanks(each), builder::kImportedLineMax);
    if (text.empty()) continue;
    lines.push_back(prefix + text);
    prefix = std::string(1, listing::kContinuationMarker);
  }
  return lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto& board = fuzz_support::Board(kBoard);
  const std::string archive = board.Host(kArchive);
  fuzz_support::WriteHostFile(archive, fuzz_support::AsText(data, size));
  const std::string start_dir = board.board_dir();
  const std::string diz_path = start_dir + "/FILE_ID.DIZ";
  const auto before = Tree(board.root());
  Check(before.count(diz_path) == 0, "a FILE_ID.DIZ was left by the input before");

  platform::ExtractOptions options;
  options.unzip_timeout_ms = 3000;
  options.reader_dirs = {board.root() + "/no-reader-here"};
  const auto members = platform::ReadMembers(archive, {"FILE_ID.DIZ", "DESC.SDI"}, options);
  Check(members.size() == 2, "ReadMembers gave another number of results than names");
  for (const auto& member : members) {
    Check(member.data.size() <= platform::kExtractCap, "a member beyond the cap");
    Check(member.outcome == ExtractOutcome::kExtracted || member.data.empty(), "bytes with a failure");
  }
  const auto after_reading = Tree(board.root());
  if (after_reading != before) {
    fuzz_support::Fail("reading in memory wrote on the board", Changes(before, after_reading));
  }

  const bool extracted = platform::ExtractMember(archive, "FILE_ID.DIZ", start_dir, options);
  Check(extracted == (members[0].outcome == ExtractOutcome::kExtracted),
        "the file and the memory disagree on whether there is a FILE_ID.DIZ");
  auto after = Tree(board.root());
  if (extracted) {
    const auto diz = after.find(diz_path);
    Check(diz != after.end(), "ExtractMember said written but there is no FILE_ID.DIZ");
    Check(diz->second.rfind("file ", 0) == 0, "FILE_ID.DIZ is not a plain file", diz->second);
    Check(fuzz_support::ReadHostFile(diz_path) == members[0].data, "the file differs from the member in memory");
    after.erase(diz);
    unlink(diz_path.c_str());
  }
  if (after != before) {
    fuzz_support::Fail(extracted ? "the extractor wrote more than FILE_ID.DIZ" : "a failed extraction left files",
                       Changes(before, after));
  }
  if (!extracted) return 0;

  ui::ResetState();
  const auto imported = builder::ImportedLines(members[0].data, kHead);
  const auto expected = ExpectedImport(members[0].data);
  if (imported != expected) {
    fuzz_support::Fail("the import gave other lines than FILE_ID.DIZ holds",
                       std::to_string(imported.size()) + " lines against " + std::to_string(expected.size()) +
                           "; FILE_ID.DIZ: " + Escaped(members[0].data));
  }
  return 0;
}
