#include "listing/sort_pass.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <utility>

#include "listing/listing_format.h"
#include "listing/text_file.h"
#include "platform/console.h"
#include "platform/dos.h"
#include "ui/popup.h"
#include "ui/program_state.h"
#include "ui/text_helpers.h"

namespace listing {

namespace {

constexpr std::string_view kScratchName = "!@#$%^&.#@!";

// Byte-wise, as unsigned codes, no case folding; a prefix is the smaller.
bool NameLess(const std::string& a, const std::string& b) {
  const size_t common = std::min(a.size(), b.size());
  const int c = std::memcmp(a.data(), b.data(), common);
  if (c != 0) return c < 0;
  return a.size() < b.size();
}

bool OutOfOrder(const SortSlot& lower, const SortSlot& upper, bool by_name, bool by_date,
                bool ascending) {
  if (by_name) return ascending ? NameLess(upper.name, lower.name) : NameLess(lower.name, upper.name);
  if (by_date) return ascending ? lower.date_key > upper.date_key : lower.date_key < upper.date_key;
  return false;
}

void WriteAt(int x, int y, std::string_view text) {
  platform::GotoXY(x, y);
  platform::Write(text);
}

void Bell() { platform::WriteChar(platform::kBell); }

// The prompt, one fresh key, and the box goes.
void EndWithPrompt(int x, int y) {
  WriteAt(x, y, ui::kPressAnyKey);
  ui::WaitForFreshKey();
  ui::ClosePopup(1, 1);
}

void TableFullEnding() {
  CloseListingIn();
  ui::ClosePopup(1, 1);
  ui::OpenPopup(20, 10, 64, 16, 4, "Sort Error");
  WriteAt(6, 2, "ZUVEDEV exceeds 2800 files!");
  WriteAt(10, 3, "Operation aborted!");
  EndWithPrompt(2, 4);
}

// What the first pass learns: the slots in file order, and the header count.
struct FirstPass {
  std::vector<SortSlot> slots;
  uint32_t header_lines = 0;
};

enum class FirstPassResult { Ok, ReadFailed, TableFull };

FirstPassResult ReadEntries(FirstPass& pass) {
  ui::ProgramState& state = ui::State();
  TextFile& in = ListingIn();
  uint32_t lines_read = 0;
  bool entry_seen = false;
  while (!StrictAtEnd(in)) {
    if (ReadLine(in, state.LineBuffer) != 0) return FirstPassResult::ReadFailed;
    ++lines_read;
    const std::string& line = state.LineBuffer;
    if (IsEntryLine(line)) {
      entry_seen = true;
      if (pass.slots.size() == kSortTableSlots) return FirstPassResult::TableFull;
      SortSlot slot;
      slot.name = ui::Cut(ui::TrimBlanks(std::string_view(line).substr(0, 12)), 12);
      slot.date_key = DateKey(std::string_view(line).substr(23, 8));
      slot.line_number = lines_read;
      pass.slots.push_back(std::move(slot));
    }
    if (!entry_seen) ++pass.header_lines;
  }
  return FirstPassResult::Ok;
}

enum class WriteResult { Ok, ReadFailed, WriteFailed };

// Writes the sorted listing in one sequential read of the old one. Each
// entry (its entry line and the non-empty lines under it) is written as
// soon as every entry sorted before it has been written; entries met too
// early wait in memory, so an ordered listing holds one entry at a time
// and a reversed one holds them all.
WriteResult WriteSorted(const FirstPass& pass, const std::vector<SortSlot>& sorted) {
  TextFile& in = ListingIn();
  TextFile& out = ListingOut();
  const size_t n = sorted.size();

  // Entries are numbered in file order; their line numbers rise with it.
  std::vector<uint32_t> entry_line(n);
  for (size_t e = 0; e < n; ++e) entry_line[e] = pass.slots[e].line_number;
  std::vector<uint32_t> order(n);  // sorted position -> entry
  for (size_t p = 0; p < n; ++p) {
    const auto it = std::lower_bound(entry_line.begin(), entry_line.end(), sorted[p].line_number);
    order[p] = static_cast<uint32_t>(it - entry_line.begin());
  }
  std::vector<uint32_t> rank(n);  // entry -> sorted position
  for (size_t p = 0; p < n; ++p) rank[order[p]] = static_cast<uint32_t>(p);

  uint16_t write_error = 0;
  auto write_lines = [&](const std::vector<std::string>& lines) {
    for (const std::string& l : lines) {
      const uint16_t code = WriteLine(out, l);
      if (write_error == 0) write_error = code;
    }
  };

  if (OpenForReading(in) != 0) return WriteResult::ReadFailed;
  WriteAt(6, 4, "Writing header lines ... ");
  std::string line;
  for (uint32_t h = 0; h < pass.header_lines; ++h) {
    if (ReadLine(in, line) != 0) return WriteResult::ReadFailed;
    const uint16_t code = WriteLine(out, line);
    if (write_error == 0) write_error = code;
  }

  WriteAt(6, 5, "Writing new ZUVEDEV ... ");
  std::vector<std::vector<std::string>> held(n);
  std::vector<bool> ready(n, false);
  size_t next = 0;  // sorted position to write next
  auto deliver = [&](uint32_t e, std::vector<std::string>&& lines) {
    if (rank[e] != next) {
      held[e] = std::move(lines);
      ready[e] = true;
      return;
    }
    write_lines(lines);
    ++next;
    while (next < n && ready[order[next]]) {
      std::vector<std::string> waiting = std::move(held[order[next]]);
      write_lines(waiting);
      ++next;
    }
  };

  uint32_t line_number = pass.header_lines;
  size_t entries = 0;  // entry lines met so far
  std::vector<std::string> current;
  for (;;) {
    bool at_end = false;
    if (AtEnd(in, at_end) != 0) return WriteResult::ReadFailed;
    if (at_end) break;
    if (ReadLine(in, line) != 0) return WriteResult::ReadFailed;
    ++line_number;
    if (IsEntryLine(line)) {
      // The listing must be the one the table was made from.
      if (entries == n || entry_line[entries] != line_number) return WriteResult::ReadFailed;
      if (entries > 0) deliver(static_cast<uint32_t>(entries - 1), std::move(current));
      current.clear();
      current.push_back(line);
      ++entries;
    } else if (!line.empty()) {
      if (entries == 0) return WriteResult::ReadFailed;
      current.push_back(line);
    }
  }
  if (entries != n) return WriteResult::ReadFailed;
  if (n > 0) deliver(static_cast<uint32_t>(n - 1), std::move(current));
  return write_error == 0 ? WriteResult::Ok : WriteResult::WriteFailed;
}

}  // namespace

void ShellSortSlots(std::vector<SortSlot>& slots, bool by_name, bool by_date, bool ascending) {
  const size_t n = slots.size();
  // 1-based as the procedure is written: slot k is slots[k - 1].
  for (size_t gap = n / 2; gap > 0; gap /= 2) {
    for (size_t i = gap + 1; i <= n; ++i) {
      size_t j = i - gap;
      while (j > 0) {
        SortSlot& lower = slots[j - 1];
        SortSlot& upper = slots[j + gap - 1];
        if (OutOfOrder(lower, upper, by_name, by_date, ascending)) {
          std::swap(lower, upper);
          j = j > gap ? j - gap : 0;
        } else {
          j = 0;
        }
      }
    }
  }
}

void SortListing(bool by_name, bool by_date, bool ascending) {
  const ui::ProgramState& state = ui::State();
  const std::string dir = ui::NormalizeDir(state.CurrentAreaPath);
  const std::string listing_path = dir + state.ListingName;
  const std::string scratch_path = dir + std::string(kScratchName);

  ui::OpenPopup(20, 10, 64, 18, 1, "ZUVEDEV Sort");

  TextFile& in = ListingIn();
  BindPlain(in, listing_path);
  if (OpenForReading(in) != 0) {
    WriteAt(6, 2, "ERROR: Unable to open ZUVEDEV!");
    Bell();
    EndWithPrompt(2, 4);
    return;
  }

  WriteAt(6, 2, "Reading ZUVEDEV ... ");
  FirstPass pass;
  switch (ReadEntries(pass)) {
    case FirstPassResult::Ok:
      break;
    case FirstPassResult::ReadFailed:
      CloseListingIn();
      WriteAt(6, 3, "ERROR: Unable to read ZUVEDEV!");
      Bell();
      EndWithPrompt(2, 4);
      return;
    case FirstPassResult::TableFull:
      TableFullEnding();
      return;
  }

  WriteAt(6, 3, "Sorting data ... ");
  std::vector<SortSlot> sorted = pass.slots;
  ShellSortSlots(sorted, by_name, by_date, ascending);

  TextFile& out = ListingOut();
  BindPlain(out, scratch_path);
  if (CreateForWriting(out) != 0) {
    CloseListingIn();
    WriteAt(3, 4, "ERROR: Unable to create new ZUVEDEV!");
    Bell();
    EndWithPrompt(2, 5);
    return;
  }

  WriteResult result = WriteSorted(pass, sorted);
  CloseListingIn();
  // The new listing reaches the disk before it takes the old one's place.
  if (result == WriteResult::Ok && (Commit(out) != 0 || Close(out) != 0)) {
    result = WriteResult::WriteFailed;
  }
  CloseListingOut();

  std::string_view failure;
  if (result == WriteResult::ReadFailed) {
    failure = "ERROR: Unable to read ZUVEDEV!";
  } else if (result == WriteResult::WriteFailed) {
    failure = "ERROR: Unable to write new ZUVEDEV!";
  } else if (platform::dos::ReplaceFile(scratch_path, listing_path) != 0) {
    failure = "ERROR: Unable to replace ZUVEDEV!";
  }

  if (failure.empty()) {
    WriteAt(6, 6, "Success ... ");
    platform::Delay(3000);
    ui::ClosePopup(1, 1);
    return;
  }
  // The old listing stands as it was; the half-made one goes.
  platform::dos::DeleteFile(scratch_path);
  WriteAt(6, 6, failure);
  Bell();
  EndWithPrompt(2, 7);
}

}  // namespace listing
