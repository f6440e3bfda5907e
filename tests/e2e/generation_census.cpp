/*
 * Walks a board's generation files and divides them into whole and damaged by checking each header
 * against the bytes after it. A file splits at its first blank line, and the header's size and
 * checksum must both match the body. A whole file is kept as its body, a damaged one as its path.
 */
#include "e2e/generation_census.h"

#include <cstdlib>
#include <filesystem>

#include "e2e/e2e_board.h"
#include "listing/history/listing_bytes.h"

namespace e2e {

namespace fs = std::filesystem;

namespace {

// The value of a "key value" header line.
std::string Field(const std::string& header, const std::string& key) {
  // The leading line feed ties the key to the start of a line, so the header's first line never
  // matches.
  const size_t at = header.find("\n" + key + " ");
  if (at == std::string::npos) return {};
  const size_t from = at + key.size() + 2;
  // On the last line find gives npos, and the oversized count lets substr run to the header's end.
  return header.substr(from, header.find('\n', from) - from);
}

}  // namespace

GenerationCensus TakeGenerationCensus(const std::string& board_dir) {
  GenerationCensus census;
  const fs::path root = fs::path(board_dir) / ".rozodedu" / "generations";
  std::error_code ec;
  if (!fs::is_directory(root, ec)) return census;
  for (const auto& entry : fs::recursive_directory_iterator(root, ec)) {
    if (!entry.is_regular_file()) continue;
    const std::string name = entry.path().filename();
    if (name.rfind(".tmp-", 0) == 0) {
      ++census.temporary;
      continue;
    }
    if (name.size() < 4 || name.substr(name.size() - 4) != ".gen") continue;
    const std::string bytes = ReadHostFile(entry.path());
    const size_t end = bytes.find("\n\n");
    const std::string header = end == std::string::npos ? std::string() : bytes.substr(0, end);
    const std::string body = end == std::string::npos ? std::string() : bytes.substr(end + 2);
    char sum[24];
    std::snprintf(sum, sizeof sum, "%016llx", static_cast<unsigned long long>(listing::Checksum(body)));
    const std::string size = Field(header, "size");
    if (header.rfind("rozodedu generation 1\n", 0) == 0 && !size.empty() &&
        std::strtoull(size.c_str(), nullptr, 10) == body.size() && Field(header, "checksum") == sum) {
      census.whole.push_back(body);
    } else {
      census.damaged.push_back(entry.path());
    }
  }
  return census;
}

}  // namespace e2e
