// FILE_ID.DIZ from a fuzzed archive: the extractor, then the import. The
// archive lies in the area's directory, the member goes to the start
// directory. Afterwards the start directory holds at most one new file, a
// plain FILE_ID.DIZ of at most 64 KiB; nothing else anywhere on the board
// has appeared, changed its kind or gone; the import gives the file's
// non-empty trimmed lines cut to 44 characters and deletes the file.
#include <sys/stat.h>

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

std::vector<std::string> ExpectedImport(const std::string& diz) {
  std::vector<std::string> lines;
  std::string prefix = kHead;
  for (const std::string& line : fuzz_support::ReferenceLines(diz, 255)) {
    const std::string text = ui::Cut(ui::TrimBlanks(line), builder::kImportedLineMax);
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
  const bool extracted = platform::ExtractMember(archive, "FILE_ID.DIZ", start_dir, options);

  auto after = Tree(board.root());
  if (extracted) {
    const auto diz = after.find(diz_path);
    Check(diz != after.end(), "ExtractMember said written but there is no FILE_ID.DIZ");
    Check(diz->second.rfind("file ", 0) == 0, "FILE_ID.DIZ is not a plain file", diz->second);
    Check(std::stoull(diz->second.substr(5)) <= platform::kExtractCap, "FILE_ID.DIZ beyond the cap", diz->second);
    after.erase(diz);
  }
  if (after != before) {
    std::string changes;
    for (const auto& [path, kind] : after) {
      const auto was = before.find(path);
      if (was == before.end() || was->second != kind) changes += "now " + path + " " + kind + "\n";
    }
    for (const auto& [path, kind] : before) {
      if (after.count(path) == 0) changes += "gone " + path + "\n";
    }
    fuzz_support::Fail(extracted ? "the extractor wrote more than FILE_ID.DIZ" : "a failed extraction left files",
                       changes);
  }
  if (!extracted) return 0;

  const std::string diz = fuzz_support::ReadHostFile(diz_path);
  ui::ResetState();
  const auto imported = builder::ReadFileId(kHead);
  Check(imported.has_value(), "the import did not take the extracted FILE_ID.DIZ");
  const auto expected = ExpectedImport(diz);
  if (*imported != expected) {
    fuzz_support::Fail("the import gave other lines than FILE_ID.DIZ holds",
                       std::to_string(imported->size()) + " lines against " + std::to_string(expected.size()) +
                           "; FILE_ID.DIZ: " + Escaped(diz));
  }
  Check(!fuzz_support::HostFileExists(diz_path), "the import left FILE_ID.DIZ behind");
  return 0;
}
