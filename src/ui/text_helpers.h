#pragma once
// Small functions on CP437 texts shared by the whole program.
#include <cstdint>
#include <string>
#include <string_view>

namespace ui {

// a-z to A-Z; every other byte, CP437 letters included, as it is.
char UpperCaseChar(char c);
std::string IntToText(int32_t n);
std::string PadRight(std::string_view s, size_t width);
std::string UpperCaseText(std::string_view s);
std::string TrimBlanks(std::string_view s);
std::string CapitalizeWords(std::string_view s);
void SplitLastWord(std::string& line, std::string& tail);
std::string StripTrailingBackslashes(std::string_view s);
void SwapCurrentDrive(uint8_t& drive);
uint8_t DriveNumber(std::string_view path);
// Directory form that file names are appended to: blanks dropped, a-z
// upper-cased, exactly one trailing backslash.
std::string NormalizeDir(std::string_view s);

}  // namespace ui
