#pragma once
// The already-listed test of the Create/Append walk: is a file's name
// anywhere within the first 12 characters of some line of the listing?
// The listing is read once; lines written during the walk are added, so
// the whole walk costs files plus lines instead of files times lines.
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace builder {

class ListedNames {
 public:
  // Reads the listing through ListingIn (strict: a listing that cannot be
  // opened ends the run, as rereading it would have).
  void Load();
  // A line written to the listing during this walk.
  void Add(std::string_view line);
  bool Contains(std::string_view name) const;

 private:
  // Every suffix of every line's first 12 characters: a name occurs in a
  // line exactly when it begins one of them. The listing's suffixes are
  // views into one block, sorted once; the few added later go in a set.
  std::string columns_;
  std::vector<std::string_view> loaded_;
  std::set<std::string, std::less<>> added_;
};

}  // namespace builder
