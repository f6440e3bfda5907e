#pragma once
// How one member is taken out of an archive: the size cap and the unzip
// child's place and time limit. Shared by the extractor and the child.
#include <cstddef>
#include <string>
#include <vector>

namespace platform {

// A description file needs far less; a bigger member is cut here.
constexpr size_t kExtractCap = 64 * 1024;

struct ExtractOptions {
  // -o: replace an existing output file. Without it an existing one stays.
  bool overwrite = true;
  size_t cap = kExtractCap;
  // Where unzip is looked for, in order; empty means /usr/bin, /bin and
  // /usr/local/bin. Never the board's $PATH.
  std::vector<std::string> unzip_candidates;
  // Wall-clock limit of one unzip run; the child is killed after it.
  unsigned unzip_timeout_ms = 5000;
};

}  // namespace platform
