#include "ui/text_helpers.h"

#include "platform/dos/dos.h"

namespace ui {

namespace {

constexpr char kBlank = ' ';

char LowerLetter(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool IsWordSeparator(char c) {
  switch (c) {
    case ' ':
    case '\'':
    case ',':
    case '-':
    case '.':
    case ':':
    case ';':
      return true;
    default:
      return false;
  }
}

}  // namespace

char UpperCaseChar(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

std::string IntToText(int32_t n) { return std::to_string(n); }

std::string PadRight(std::string_view s, size_t width) {
  std::string out(s);
  if (out.size() < width) out.append(width - out.size(), kBlank);
  return out;
}

std::string UpperCaseText(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = UpperCaseChar(c);
  return out;
}

std::string TrimBlanks(std::string_view s) {
  const size_t first = s.find_first_not_of(kBlank);
  if (first == std::string_view::npos) return {};
  const size_t last = s.find_last_not_of(kBlank);
  return std::string(s.substr(first, last - first + 1));
}

std::string CapitalizeWords(std::string_view s) {
  std::string out(s);
  bool word_start = true;
  // Only a semicolon standing before every other separator is taken for a
  // blank: typists used it in place of the first blank of a description.
  bool no_separator_yet = true;
  for (char& c : out) {
    c = word_start ? UpperCaseChar(c) : LowerLetter(c);
    if (IsWordSeparator(c)) {
      if (c == ';' && no_separator_yet) c = kBlank;
      word_start = true;
      no_separator_yet = false;
    } else {
      word_start = false;
    }
  }
  return out;
}

void SplitLastWord(std::string& line, std::string& tail) {
  tail.clear();
  if (line.empty() || line.back() == kBlank) return;
  const size_t k = line.rfind(kBlank);
  if (k == std::string::npos) return;
  tail = line.substr(k + 1);
  line.resize(k + 1);  // the blank stays at the end of the line
}

std::string StripTrailingBackslashes(std::string_view s) {
  const size_t last = s.find_last_not_of('\\');
  if (last == std::string_view::npos) return {};
  return std::string(s.substr(0, last + 1));
}

void SwapCurrentDrive(uint8_t& drive) {
  const uint8_t previous = platform::dos::CurrentDrive();
  platform::dos::SelectDrive(drive);
  drive = previous;
}

uint8_t DriveNumber(std::string_view path) {
  // Callers always pass a path with a drive letter; an empty one gives 0
  // rather than reading past the text.
  if (path.empty()) return 0;
  return static_cast<uint8_t>(UpperCaseChar(path.front()) - 0x40);
}

std::string NormalizeDir(std::string_view s) {
  std::string out;
  out.reserve(s.size() + 1);
  for (char c : s) {
    if (c != kBlank) out.push_back(UpperCaseChar(c));
  }
  while (!out.empty() && out.back() == '\\') out.pop_back();
  out.push_back('\\');
  // A counted text of 255 characters at most, as everywhere else.
  if (out.size() > 255) out.resize(255);
  return out;
}

}  // namespace ui
