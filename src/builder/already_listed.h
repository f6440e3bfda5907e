#pragma once
// The already-listed test of the Create/Append walk: is a file's name
// anywhere within the first 12 characters of some line of the listing?
// Other copies of the program may append to the listing while the walk
// runs, so the index is brought up to date before each test: it reads only
// what was added since it last looked (from the start of the last line it
// read, which may have been incomplete then), and reads the listing whole
// again when it is another file or was rewritten; while the listing's
// identity (inode, size, times) stays as it was, it only looks at it. The
// whole walk thus costs files plus lines instead of files times lines.
#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos/dos.h"

namespace builder {

class ListedNames {
 public:
  // Brings the index up to the listing as it is now, through ListingIn
  // (strict: a listing that cannot be opened ends the run, as rereading it
  // would have). ListingIn is closed again.
  void Refresh();
  // A line written to the listing during this walk (for a dry run, which
  // writes nothing).
  void Add(std::string_view line);
  // Lines this copy just appended, brought up to date right before, under
  // the listing's hold that it still has: they end the listing, so the
  // index takes them in without reading them back.
  void TakeOwnAppend(const std::vector<std::string>& lines);
  bool Contains(std::string_view name) const;

 private:
  // The test's rule, over what was read: every suffix of every line's
  // first 12 characters; a name occurs in a line exactly when it begins
  // one of them. A whole reading's suffixes are views into one block,
  // sorted once; the few added later go in a set.
  void Clear();
  void IndexWhole(std::string columns, const std::vector<std::pair<size_t, size_t>>& spans);
  std::string columns_;
  std::vector<std::string_view> loaded_;
  std::set<std::string, std::less<>> added_;

  // How far the listing was read, to take in only what comes after.
  bool ContinuesWhatWasRead(const platform::dos::FileIdentity& now);
  bool read_before_ = false;
  platform::dos::FileIdentity source_;
  uint32_t last_line_at_ = 0;  // offset of the last line read
  std::string last_line_;
  bool has_last_line_ = false;
};

}  // namespace builder
