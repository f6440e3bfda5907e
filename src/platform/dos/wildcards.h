#pragma once
// DOS search patterns: a name with * and ? turned into the 8 + 3 character
// template DOS matches directory entries against.
#include <array>
#include <string_view>

namespace platform::dos::detail {

using NameTemplate = std::array<char, 11>;

bool HasWildcards(std::string_view pattern);
// False when the pattern holds a character no DOS name may hold. As in DOS,
// * fills the rest of its field with ?, and characters past a field's
// length are ignored ("*" matches only names without an extension).
bool ParsePattern(std::string_view pattern, NameTemplate& out);
// `name` is an 8.3 name; ? matches any character, the blank padding too.
bool Matches(const NameTemplate& pattern, std::string_view name);

}  // namespace platform::dos::detail
