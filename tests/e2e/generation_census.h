#pragma once
// What a board keeps in .rozodedu/generations, read back by the tests as
// any other reader would: every generation file must be whole (its bytes
// as long as its header says, with the checksum it gives). Temporary files
// of a writer that died are counted, not judged.
#include <string>
#include <vector>

namespace e2e {

struct GenerationCensus {
  std::vector<std::string> whole;    // the listings' bytes each whole generation holds
  std::vector<std::string> damaged;  // the files that are not whole
  int temporary = 0;                 // leftovers of a writer that died
};

GenerationCensus TakeGenerationCensus(const std::string& board_dir);

}  // namespace e2e
