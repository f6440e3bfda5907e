#pragma once
// The description of one file being added: typed under a ruler, or taken
// from the FILE_ID.DIZ of its .ZIP archive.
#include <array>
#include <string>
#include <vector>

namespace builder {

constexpr size_t kDescriptionLines = 10;
constexpr size_t kDescriptionLineMax = 45;

// Lines 1 to 10; index 0 is unused.
using DescriptionLines = std::array<std::string, kDescriptionLines + 1>;

// True: a typed description is in `lines`, and the caller writes the entry
// from LineBuffer and them. False: nothing is left to write (an import
// wrote the entry itself, or the description was refused). `imported`, when
// given, receives the lines an import wrote (none otherwise).
bool EnterDescription(DescriptionLines& lines, std::vector<std::string>* imported = nullptr);

// Whether a description may be typed. Off for a run with no operator: a
// file whose description would have to be typed is left out (reported as
// skipped) and EnterDescription returns false without a prompt.
void SetTypingAllowed(bool allowed);
bool TypingAllowed();

// The entry's lines as they go into the listing: the entry head with line
// 1, then each further non-empty line behind the continuation marker.
std::vector<std::string> EntryLines(const std::string& head, const DescriptionLines& lines);

}  // namespace builder
