// The line layer on a fuzzed file: every line read through both bindings,
// with transfer buffers of several sizes so that line ends fall across
// refills, compared with an independent reading of the line rules, as
// heads of 255 and 80 characters and whole (a head and its rest copied);
// each line through IsEntryLine, DateKey and ParseInteger; and one line
// appended to a copy, which must land over the file's first 1Ah (or at
// the end), on a line of its own, with nothing of the old tail left.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "listing/listing_format.h"
#include "listing/text_file/text_file.h"
#include "listing/text_file/plain_access.h"
#include "listing/text_file/shared_access.h"
#include "ui/program_state.h"
#include "ui/text_helpers.h"

namespace {

using fuzz_support::Check;
using fuzz_support::Escaped;

constexpr char kBoard[] =
    "board C:\\BBS\\\n"
    "system C:\\BBS\\\n"
    "node\n"
    "area Uploads path=C:\\FILES\\\n"
    "dir C:\\FILES\\\n";
constexpr char kFile[] = "C:\\FILES\\FUZZ.TXT";
constexpr char kCopy[] = "C:\\FILES\\FUZZCOPY.TXT";
constexpr char kAppended[] = "APPENDED LINE";

void CheckFormat(const std::string& line) {
  const bool entry = listing::IsEntryLine(line);
  if (entry) {
    Check(line.size() >= 32 && line[25] == '-' && line[28] == '-', "IsEntryLine took a line without its dashes",
          Escaped(line));
    const std::string field = listing::RemoveCommas(ui::TrimBlanks(std::string_view(line).substr(12, 9)));
    Check(listing::ParseInteger(field).has_value(), "IsEntryLine took a size column that does not convert",
          Escaped(line));
    // The sort's key of this entry: any bytes in the date column give a key.
    (void)listing::DateKey(std::string_view(line).substr(23, 8));
  }
  (void)listing::DateKey(line);
  (void)listing::DateKey(std::string_view(line).substr(0, std::min<size_t>(line.size(), 5)));

  // The conversion must agree with the number it claims to have read.
  const std::string_view whole = std::string_view(line).substr(0, std::min<size_t>(line.size(), 12));
  if (const auto value = listing::ParseInteger(whole)) {
    std::string_view digits = whole;
    const bool negative = !digits.empty() && digits[0] == '-';
    if (!digits.empty() && (digits[0] == '+' || digits[0] == '-')) digits.remove_prefix(1);
    const bool hex = !digits.empty() && digits[0] == '$';
    if (hex) digits.remove_prefix(1);
    int64_t expected = 0;
    for (char c : digits) {
      const int d = c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10;
      expected = expected * (hex ? 16 : 10) + d;
    }
    if (negative) expected = -expected;
    Check(expected == *value, "ParseInteger gave another number than the text holds", Escaped(whole));
  }
}

void ReadAll(std::string_view input, bool shared, size_t buffer_size, size_t capacity) {
  listing::TextFile file;
  if (shared) {
    listing::BindShared(file, kFile);
  } else {
    listing::BindPlain(file, kFile);
  }
  if (buffer_size != 0) file.buffer.assign(buffer_size, 0);
  Check(listing::OpenForReading(file) == 0, "the fuzz file does not open");
  const std::vector<std::string> expected = fuzz_support::ReferenceLines(input, capacity);
  std::vector<std::string> lines;
  for (;;) {
    bool at_end = false;
    Check(listing::AtEnd(file, at_end) == 0, "end-of-file test failed");
    if (at_end) break;
    std::string line;
    Check(listing::ReadLine(file, line, capacity) == 0, "ReadLine failed");
    Check(line.size() <= capacity, "a line longer than the capacity", Escaped(line));
    Check(lines.size() < expected.size(), "more lines than the file holds");
    lines.push_back(line);
  }
  // At the end every further read gives an empty line and the test stays true.
  std::string after;
  bool still_at_end = false;
  Check(listing::ReadLine(file, after, capacity) == 0 && after.empty(), "a read after the end gave text");
  Check(listing::AtEnd(file, still_at_end) == 0 && still_at_end, "the end-of-file test turned false");
  Check(listing::Close(file) == 0, "closing after reading failed");
  if (lines != expected) {
    size_t k = 0;
    while (k < lines.size() && k < expected.size() && lines[k] == expected[k]) ++k;
    fuzz_support::Fail("the line layer read other lines than the file holds",
                       "buffer " + std::to_string(buffer_size) + ", capacity " + std::to_string(capacity) +
                           ", line " + std::to_string(k + 1) + ": got " +
                           (k < lines.size() ? Escaped(lines[k]) : "(none)") + " wanted " +
                           (k < expected.size() ? Escaped(expected[k]) : "(none)"));
  }
  if (capacity == 255) {
    for (const auto& line : lines) CheckFormat(line);
  }
}

// Every line whole, as the rewriting passes copy them: its head, then its
// rest copied to a file after it.
void CopyWhole(std::string_view input, size_t buffer_size) {
  auto& board = fuzz_support::Board(kBoard);
  listing::TextFile in, out;
  listing::BindPlain(in, kFile);
  listing::BindPlain(out, kCopy);
  if (buffer_size != 0) in.buffer.assign(buffer_size, 0);
  Check(listing::OpenForReading(in) == 0 && listing::CreateForWriting(out) == 0, "the copy does not open");
  std::string head;
  for (bool at_end = false; listing::AtEnd(in, at_end) == 0 && !at_end;) {
    Check(listing::ReadLineHead(in, head, 255) == 0, "ReadLineHead failed");
    Check(head.size() <= 255, "a head longer than its capacity");
    Check(listing::WriteText(out, head) == 0 && listing::CopyLineRest(in, out) == 0 &&
              listing::WriteText(out, "\r\n") == 0,
          "copying a line failed");
  }
  Check(listing::Close(out) == 0, "closing the copy failed");
  listing::Close(in);
  const std::string expected = fuzz_support::CrlfLines(fuzz_support::ReferenceLines(input, std::string::npos));
  const std::string got = fuzz_support::ReadHostFile(board.Host(kCopy));
  Check(got == expected, "lines copied whole are not the file's lines",
        "buffer " + std::to_string(buffer_size) + "\ngot " + Escaped(got) + "\nwanted " + Escaped(expected));
}

void AppendToCopy(std::string_view input, bool shared, size_t buffer_size) {
  auto& board = fuzz_support::Board(kBoard);
  const std::string host = board.Host(kCopy);
  fuzz_support::WriteHostFile(host, input);
  listing::TextFile file;
  if (shared) {
    listing::BindShared(file, kCopy);
  } else {
    listing::BindPlain(file, kCopy);
  }
  if (buffer_size != 0) file.buffer.assign(buffer_size, 0);
  Check(listing::OpenForAppending(file) == 0, "opening the copy for appending failed");
  Check(listing::WriteLine(file, kAppended) == 0, "appending a line failed");
  Check(listing::Close(file) == 0, "closing the appended copy failed");

  const size_t mark = input.find('\x1A');
  const size_t point = mark == std::string_view::npos ? input.size() : mark;
  const bool ended = point == 0 || input[point - 1] == '\r' || input[point - 1] == '\n';
  const std::string expected = std::string(input.substr(0, point)) + (ended ? "" : "\r\n") + kAppended + "\r\n";
  const std::string got = fuzz_support::ReadHostFile(host);
  Check(got == expected, "the appended line is not at the append point",
        "got " + Escaped(got.substr(point > 20 ? point - 20 : 0)) + "\nwanted " +
            Escaped(expected.substr(point > 20 ? point - 20 : 0)));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input = fuzz_support::AsText(data, size);
  auto& board = fuzz_support::Board(kBoard);
  fuzz_support::WriteHostFile(board.Host(kFile), input);
  ui::ResetState();
  // 0 keeps the binding's own buffer; the small ones put line ends, LFs
  // after CRs and 1Ah bytes on both sides of a refill.
  for (size_t buffer_size : {size_t{0}, size_t{1}, size_t{3}, size_t{128}}) {
    ReadAll(input, buffer_size % 2 == 0, buffer_size, 255);
  }
  ReadAll(input, true, 7, 80);
  CopyWhole(input, 0);
  CopyWhole(input, 3);
  AppendToCopy(input, true, 0);
  AppendToCopy(input, false, 5);
  return 0;
}
