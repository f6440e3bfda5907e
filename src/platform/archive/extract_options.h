#pragma once
// How one member is taken out of an archive, and what came of it: the size
// cap and the unzip child's place and time limit. Shared by the extractor,
// its readers and the child.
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
  // Where the external reader (unar, lsar) is looked for; empty means
  // /usr/bin, /bin and /usr/local/bin. Never the board's $PATH.
  std::vector<std::string> reader_dirs;
  unsigned reader_timeout_ms = 10000;
  // PKUNZIP as it was: ZIP archives only. Otherwise every format the
  // archive's signature shows.
  bool zip_only = false;
};

// Why a member came out, or did not.
enum class ExtractOutcome {
  kExtracted,     // its bytes (cut at the cap) are there
  kNoMember,      // the archive was read and holds no such file
  kNotAnArchive,  // no archive of a kind read here
  kEncrypted,     // the member (or the whole archive) needs a password
  kDamaged,       // truncated, corrupt, or part of a multi-volume set
  kNoReader,      // the program that reads it is not installed
  kTimedOut,      // the reader ran out of time and was killed
  kWriteFailed,   // the member could not be written out (disk full)
};

// One member as asked for.
struct ExtractedMember {
  ExtractOutcome outcome = ExtractOutcome::kNoMember;
  std::string data;
};

}  // namespace platform
