#pragma once
// The already-listed test of the Create/Append walk: does a file's name
// stand as a whole name within the first 12 characters of some line of the
// listing? Whole: no character that can be part of a DOS name (letters,
// digits, the DOS name punctuation, bytes 80h-FFh, the point) right before
// or after it, so A.ZIP is not hidden by BA.ZIP nor WAD.ZIP by DOOMWAD.ZIP;
// the case of letters does not matter, so c.zip lists C.ZIP; a marker such
// as * or + in front still lists the name. Every line takes part.
// Other copies of the program may append to the listing while the walk
// runs, so the index is brought up to date before each test: it reads only
// what was added since it last looked (from the start of the last line it
// read, which may have been incomplete then), and reads the listing whole
// again when it is another file or was rewritten; while the listing's
// identity (inode, size, times) stays as it was, it only looks at it. The
// whole walk thus costs files plus lines instead of files times lines.
#include <array>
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
  // The test's rule, over what was read: the whole names of every line's
  // first 12 characters, upper-cased; a file is listed when its name is
  // one of them. Only names a directory search can give are kept. A whole
  // reading's names are one sorted block; the few added later go in a set.
  struct Name {
    std::array<char, 12> bytes{};
    uint8_t length = 0;
    auto operator<=>(const Name&) const = default;
  };
  static void NamesOf(std::string_view line, std::vector<Name>& names);
  void Clear();
  void IndexWhole(std::vector<Name> names);
  std::vector<Name> loaded_;
  std::set<Name> added_;

  // How far the listing was read, to take in only what comes after.
  bool ContinuesWhatWasRead(const platform::dos::FileIdentity& now);
  bool read_before_ = false;
  platform::dos::FileIdentity source_;
  uint32_t last_line_at_ = 0;  // offset of the last line read
  std::string last_line_;
  bool has_last_line_ = false;
};

}  // namespace builder
