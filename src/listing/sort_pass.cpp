#include "listing/sort_pass.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <utility>

#include "listing/history/keep_refusal.h"
#include "listing/history/kept_replace.h"
#include "listing/listing_format.h"
#include "listing/replace/listing_hold.h"
#include "listing/replace/listing_target.h"
#include "listing/replace/scratch_claim.h"
#include "listing/pass_events.h"
#include "listing/replace/replace_listing.h"
#include "listing/rewrite_report.h"
#include "listing/text_file/text_file.h"
#include "listing/text_file/plain_access.h"
#include "platform/console/console.h"
#include "platform/dos/dos.h"
#include "ui/popup.h"
#include "ui/program_state.h"
#include "ui/text_helpers.h"

namespace listing {

namespace {

constexpr std::string_view kScratchName = kSortScratchName;
constexpr size_t kLineHead = 255;  // what the tests on a line look at

// A slot's sort key as two numbers, so that exchanges move 24 bytes and a
// comparison is two integer tests. For a name (at most 12 bytes, as the
// slot holds it): its bytes big-endian, zero-padded, then its length; this
// orders byte-wise as unsigned codes with no case folding, a prefix the
// smaller, zero bytes inside names included. For a date: the key with its
// sign bit flipped.
struct PackedKey {
  uint64_t high = 0;
  uint64_t low = 0;
  uint32_t slot = 0;
};

PackedKey PackName(const std::string& name, uint32_t slot) {
  uint8_t bytes[12] = {};
  std::memcpy(bytes, name.data(), name.size());
  PackedKey key;
  for (int i = 0; i < 8; ++i) key.high = key.high << 8 | bytes[i];
  for (int i = 8; i < 12; ++i) key.low = key.low << 8 | bytes[i];
  key.low = key.low << 8 | name.size();
  key.slot = slot;
  return key;
}

PackedKey PackDate(int32_t date_key, uint32_t slot) {
  PackedKey key;
  key.high = static_cast<uint32_t>(date_key) ^ 0x80000000u;
  key.slot = slot;
  return key;
}

bool KeyLess(const PackedKey& a, const PackedKey& b) {
  return a.high != b.high ? a.high < b.high : a.low < b.low;
}

// The Shell sort as the listing has always been sorted: gaps n div 2
// halved down to 1, an exchange only when strictly out of order.
template <typename T, typename Less>
void ShellSort(std::vector<T>& items, bool ascending, Less less) {
  const size_t n = items.size();
  // 1-based as the procedure is written: item k is items[k - 1].
  for (size_t gap = n / 2; gap > 0; gap /= 2) {
    for (size_t i = gap + 1; i <= n; ++i) {
      size_t j = i - gap;
      while (j > 0) {
        T& lower = items[j - 1];
        T& upper = items[j + gap - 1];
        const bool out_of_order = ascending ? less(upper, lower) : less(lower, upper);
        if (!out_of_order) break;
        std::swap(lower, upper);
        j = j > gap ? j - gap : 0;
      }
    }
  }
}

// IsEntryLine, after the tests that cost nothing: an entry line is at least
// 32 characters long with "-" in columns 26 and 29. Most continuation lines
// fail these, and the full test converts the size column.
bool IsEntry(const std::string& line) {
  return line.size() >= 32 && line[25] == '-' && line[28] == '-' && IsEntryLine(line);
}

using platform::WriteAt;

void Bell() { platform::WriteChar(platform::kBell); }

void TellSorted(const std::vector<SortSlot>& read, const std::vector<SortSlot>& sorted, std::string_view order) {
  PassEvent event;
  event.kind = PassEventKind::EntriesSorted;
  event.detail = order;
  event.count = static_cast<uint32_t>(sorted.size());
  for (size_t k = 0; k < sorted.size() && !event.changed; ++k) {
    event.changed = sorted[k].line_number != read[k].line_number;
  }
  ReportPassEvent(event);
}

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

FirstPassResult ReadEntries(FirstPass& pass, RewriteTally& tally) {
  ui::ProgramState& state = ui::State();
  TextFile& in = ListingIn();
  uint32_t lines_read = 0;
  bool entry_seen = false;
  while (!StrictAtEnd(in)) {
    uint32_t offset = 0;
    // The keys lie in a line's first 255 characters; the rest is not held.
    if (ReadOffset(in, offset) != 0 || ReadLine(in, state.LineBuffer) != 0) return FirstPassResult::ReadFailed;
    ++lines_read;
    const std::string& line = state.LineBuffer;
    if (IsEntry(line)) {
      entry_seen = true;
      if (pass.slots.size() == kSortTableSlots) return FirstPassResult::TableFull;
      SortSlot slot;
      slot.name = ui::Cut(ui::TrimBlanks(std::string_view(line).substr(0, 12)), 12);
      slot.date_key = DateKey(std::string_view(line).substr(23, 8));
      slot.line_number = lines_read;
      slot.offset = offset;
      pass.slots.push_back(std::move(slot));
    } else if (entry_seen && line.empty()) {
      ++tally.blank_lines;
    }
    if (!entry_seen) ++pass.header_lines;
  }
  NoteEndMark(tally, in);
  return FirstPassResult::Ok;
}

enum class WriteResult { Ok, ReadFailed, WriteFailed, Changed };

// A listing up to this size has its entries met too early held in memory
// (the listing is read once); a larger one has each entry read again from
// its offset, so memory stays flat whatever the size and the order.
constexpr int64_t kHeldListingBytes = 4 * 1024 * 1024;

// Copying lines whole, each ended by CR LF, and counting the ends mended.
// The first failure of each kind is kept; a write failure decides.
struct LineCopier {
  TextFile& in;
  TextFile& out;
  RewriteTally& tally;
  uint16_t write_error = 0;
  uint16_t read_error = 0;

  // `head` read by ReadLineHead: it, the line's rest, CR LF.
  void CopyWhole(std::string_view head) {
    uint16_t code = WriteText(out, head);
    if (code == 0) code = CopyLineRest(in, out);
    if (code == 0) code = WriteText(out, "\r\n");
    if (code == 0) CountLineEnd(tally, in);
    Keep(code);
  }
  // A whole line (or lines joined by CR LF) read before.
  void WriteHeld(std::string_view text) { Keep(WriteLine(out, text)); }
  void Keep(uint16_t code) {
    if (code == 0) return;
    uint16_t& kept = out.write_failed || code == platform::dos::kDiskWriteError ? write_error : read_error;
    if (kept == 0) kept = code;
  }
  WriteResult Result(WriteResult result) const {
    if (write_error != 0) return WriteResult::WriteFailed;
    if (read_error != 0) return WriteResult::ReadFailed;
    return result;
  }
};

// Each entry, in file order, as its position among the sorted ones.
struct SortedOrder {
  std::vector<uint32_t> order;  // sorted position -> entry
  std::vector<uint32_t> rank;   // entry -> sorted position
};

SortedOrder OrderOf(const FirstPass& pass, const std::vector<SortSlot>& sorted) {
  const size_t n = sorted.size();
  // Entries are numbered in file order; their line numbers rise with it.
  std::vector<uint32_t> entry_line(n);
  for (size_t e = 0; e < n; ++e) entry_line[e] = pass.slots[e].line_number;
  SortedOrder result;
  result.order.resize(n);
  result.rank.resize(n);
  for (size_t p = 0; p < n; ++p) {
    const auto it = std::lower_bound(entry_line.begin(), entry_line.end(), sorted[p].line_number);
    result.order[p] = static_cast<uint32_t>(it - entry_line.begin());
  }
  for (size_t p = 0; p < n; ++p) result.rank[result.order[p]] = static_cast<uint32_t>(p);
  return result;
}

// One sequential read of the old listing. Each entry (its entry line and
// the non-empty lines under it) is written as soon as every entry sorted
// before it has been written; entries met too early wait in memory, whole,
// so an ordered listing holds one entry at a time and a reversed one holds
// them all (the listing is small: kHeldListingBytes).
WriteResult WriteHoldingEarlyEntries(const FirstPass& pass, const SortedOrder& sorted, LineCopier& copy) {
  TextFile& in = copy.in;
  const size_t n = sorted.order.size();
  // A waiting entry is one text: its lines joined by CR LF, so that writing
  // it as one line gives the very bytes of writing its lines one by one.
  std::vector<std::string> held(n);
  std::vector<bool> ready(n, false);
  size_t next = 0;  // sorted position to write next
  auto write_ready = [&] {
    while (next < n && ready[sorted.order[next]]) {
      std::string text;
      text.swap(held[sorted.order[next]]);
      copy.WriteHeld(text);
      ++next;
    }
  };

  // Lines are taken whole: the listing is small.
  std::string line;
  uint32_t line_number = pass.header_lines;
  size_t entries = 0;   // entry lines met so far
  bool direct = false;  // the current entry is the next to write: no waiting
  auto finish_entry = [&] {
    if (entries == 0) return;
    if (direct) {
      ++next;
    } else {
      ready[entries - 1] = true;
    }
    write_ready();
  };
  for (;;) {
    bool at_end = false;
    if (AtEnd(in, at_end) != 0) return WriteResult::ReadFailed;
    if (at_end) break;
    if (ReadLineHead(in, line, SIZE_MAX) != 0) return WriteResult::ReadFailed;
    ++line_number;
    const bool table_says_entry = entries < n && pass.slots[entries].line_number == line_number;
    // The listing must still be the one the table was made from.
    if (IsEntry(line) != table_says_entry) return WriteResult::ReadFailed;
    if (table_says_entry) {
      finish_entry();
      direct = sorted.rank[entries] == next;
      ++entries;
    } else if (line.empty()) {
      continue;
    } else if (entries == 0) {
      return WriteResult::ReadFailed;
    }
    CountLineEnd(copy.tally, in);
    if (direct) {
      copy.WriteHeld(line);
      continue;
    }
    std::string& text = held[entries - 1];
    if (!table_says_entry) text += "\r\n";
    text += line;
  }
  finish_entry();
  if (entries != n || next != n) return WriteResult::ReadFailed;
  return copy.Result(WriteResult::Ok);
}

// Each entry read again from its offset, in sorted order: memory holds one
// line's head, whatever the listing's size and order.
WriteResult WriteByOffset(const FirstPass& pass, const SortedOrder& sorted, LineCopier& copy) {
  TextFile& in = copy.in;
  const size_t n = sorted.order.size();
  std::string line;
  for (size_t p = 0; p < n; ++p) {
    const uint32_t e = sorted.order[p];
    const bool last = e + 1 == n;
    const uint32_t next_entry = last ? 0 : pass.slots[e + 1].offset;
    if (SeekToOffset(in, pass.slots[e].offset) != 0 || ReadLineHead(in, line, kLineHead) != 0) {
      return WriteResult::ReadFailed;
    }
    if (!IsEntry(line)) return WriteResult::ReadFailed;
    copy.CopyWhole(line);
    for (;;) {
      bool at_end = false;
      if (AtEnd(in, at_end) != 0) return WriteResult::ReadFailed;
      if (at_end) {
        if (!last) return WriteResult::ReadFailed;
        break;
      }
      uint32_t at = 0;
      if (ReadOffset(in, at) != 0 || ReadLineHead(in, line, kLineHead) != 0) return WriteResult::ReadFailed;
      // The next entry line must be where the table has it.
      const bool entry = IsEntry(line);
      if (entry != (!last && at == next_entry)) return WriteResult::ReadFailed;
      if (entry) break;
      if (!line.empty()) copy.CopyWhole(line);
    }
    if (copy.read_error != 0) return WriteResult::ReadFailed;
  }
  return copy.Result(WriteResult::Ok);
}

// Writes the header lines, then the entries in sorted order.
WriteResult WriteSorted(const FirstPass& pass, const std::vector<SortSlot>& sorted, const ListingIdentity& read,
                        RewriteTally& tally) {
  TextFile& in = ListingIn();
  LineCopier copy{in, ListingOut(), tally};
  if (OpenForReading(in) != 0) return WriteResult::ReadFailed;
  // The table says where the entries of the listing read lie; another
  // file, or this one grown, has them elsewhere.
  ListingIdentity again;
  if (RecordIdentity(in, again) != 0 || again.file != read.file) return WriteResult::Changed;
  WriteAt(6, 4, "Writing header lines ... ");
  std::string line;
  for (uint32_t h = 0; h < pass.header_lines; ++h) {
    if (ReadLineHead(in, line, kLineHead) != 0) return WriteResult::ReadFailed;
    copy.CopyWhole(line);
  }
  if (copy.read_error != 0) return WriteResult::ReadFailed;

  WriteAt(6, 5, "Writing new ZUVEDEV ... ");
  const SortedOrder order = OrderOf(pass, sorted);
  const WriteResult result = read.file.size <= kHeldListingBytes ? WriteHoldingEarlyEntries(pass, order, copy)
                                                                 : WriteByOffset(pass, order, copy);
  return copy.Result(result);
}

}  // namespace

void ShellSortSlots(std::vector<SortSlot>& slots, bool by_name, bool by_date, bool ascending) {
  if (!by_name && !by_date) return;  // nothing is ever out of order
  std::vector<PackedKey> keys;
  keys.reserve(slots.size());
  for (size_t k = 0; k < slots.size(); ++k) {
    const auto slot = static_cast<uint32_t>(k);
    keys.push_back(by_name ? PackName(slots[k].name, slot) : PackDate(slots[k].date_key, slot));
  }
  ShellSort(keys, ascending, [](const PackedKey& a, const PackedKey& b) { return KeyLess(a, b); });
  std::vector<SortSlot> sorted;
  sorted.reserve(slots.size());
  for (const PackedKey& key : keys) sorted.push_back(std::move(slots[key.slot]));
  slots.swap(sorted);
}

void SortListing(bool by_name, bool by_date, bool ascending) {
  const ui::ProgramState& state = ui::State();
  const std::string dir = ui::NormalizeDir(state.CurrentAreaPath);
  const std::string listing_path = dir + state.ListingName;

  ui::OpenPopup(20, 10, 64, 18, 1, "ZUVEDEV Sort");
  ReportListingEvent(PassEventKind::PassBegun, listing_path);

  // A listing that is a symbolic link: the new copy goes beside the file
  // it names, which it replaces at the end.
  std::string target;
  if (const uint16_t code = ListingTarget(listing_path, target); code != 0) {
    ReportPassError(listing_path, ListingTargetProblem(code), 0);
    if (code == kDanglingLink) {
      WriteAt(6, 2, "ERROR: Unable to open ZUVEDEV!");
      Bell();
      EndWithPrompt(2, 4);
    } else {
      WriteAt(3, 4, "ERROR: Unable to create new ZUVEDEV!");
      Bell();
      EndWithPrompt(2, 5);
    }
    return;
  }
  const std::string scratch_path = ScratchBeside(listing_path, target, dir + std::string(kScratchName), kScratchName);

  TextFile& in = ListingIn();
  BindPlain(in, listing_path);
  if (const uint16_t code = OpenForReading(in); code != 0) {
    ReportPassError(listing_path, "cannot open the listing", code);
    WriteAt(6, 2, "ERROR: Unable to open ZUVEDEV!");
    Bell();
    EndWithPrompt(2, 4);
    return;
  }
  ListingIdentity read;
  RecordIdentity(in, read);

  WriteAt(6, 2, "Reading ZUVEDEV ... ");
  FirstPass pass;
  RewriteTally tally;
  switch (ReadEntries(pass, tally)) {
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
  ScratchClaim claim;
  uint16_t created = CreateForWriting(out);
  if (created == 0) {
    // Another pass writing the same new copy keeps it; ours stops here.
    created = ClaimScratch(scratch_path, claim);
    if (created != 0) CloseListingOut();
  }
  if (created != 0) {
    ReportPassError(scratch_path, "cannot create the new listing", created);
    CloseListingIn();
    WriteAt(3, 4, "ERROR: Unable to create new ZUVEDEV!");
    Bell();
    EndWithPrompt(2, 5);
    return;
  }

  WriteResult result = WriteSorted(pass, sorted, read, tally);
  CloseListingIn();
  // Lines where the table has none: most likely appended meanwhile.
  if (result == WriteResult::ReadFailed && !StillAsRead(listing_path, read)) result = WriteResult::Changed;
  // The new listing reaches the disk before it takes the old one's place.
  if (result == WriteResult::Ok && (Commit(out) != 0 || Close(out) != 0)) {
    result = WriteResult::WriteFailed;
  }
  CloseListingOut();

  if (result == WriteResult::Ok) ReportRewrite(scratch_path, listing_path, tally);

  std::string_view failure;
  constexpr std::string_view kChanged = "ERROR: ZUVEDEV changed meanwhile!";
  if (result == WriteResult::ReadFailed) {
    failure = "ERROR: Unable to read ZUVEDEV!";
  } else if (result == WriteResult::WriteFailed) {
    failure = "ERROR: Unable to write new ZUVEDEV!";
  } else if (result == WriteResult::Changed) {
    ReportPassError(listing_path, kListingChangedReport, 0);
    failure = kChanged;
  } else {
    const std::string order = std::string(by_name ? "by name " : by_date ? "by date " : "") +
                              (ascending ? "ascending" : "descending");
    TellSorted(pass.slots, sorted, order);
    // What the listing held is kept first, under the replace's hold; a
    // change that could not be undone does not happen.
    KeepResult kept;
    const uint16_t code = ReplaceKeeping(scratch_path, listing_path, read, "sort", kept);
    if (code == kNotKept) {
      platform::dos::DeleteFile(scratch_path);
      ReleaseScratch(claim);
      TellNotKept(listing_path, kept.problem);
      return;
    }
    if (code == kListingChanged) {
      ReportPassError(listing_path, kListingChangedReport, 0);
      failure = kChanged;
    } else if (code != 0) {
      ReportPassError(listing_path, "cannot replace the listing with its new copy", code);
      failure = "ERROR: Unable to replace ZUVEDEV!";
    }
  }

  // The old listing stands as it was; the half-made one goes. The claim
  // holds until then: another pass could empty the finished copy first.
  if (!failure.empty()) platform::dos::DeleteFile(scratch_path);
  ReleaseScratch(claim);
  if (failure.empty()) {
    WriteAt(6, 6, "Success ... ");
    platform::Delay(3000);
    ui::ClosePopup(1, 1);
    return;
  }
  WriteAt(6, 6, failure);
  Bell();
  EndWithPrompt(2, 7);
}

}  // namespace listing
