// A whole verify pass and a whole sort pass over a fuzzed listing in a
// temporary board, on the headless console. The first input byte chooses
// the switches (sizes, dates, file date or today, by name or date,
// ascending), the second answers the purge questions bit by bit; the rest
// is the listing. After each pass: no scratch file or other file left
// behind, no descriptor kept, no key asked for, the listing still a listing
// (every line ended by CR LF, none cut), and its content what the pass
// promises: the verify keeps every line but the purged entries, rewrites
// only the columns it owns and is a fixed point the second time; the sort
// keeps the header and every entry whole, orders them by the key, and
// writes exactly what the sort procedure done literally writes.
#include <algorithm>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "fuzz_support.h"
#include "listing/listing_format.h"
#include "listing/sort_pass.h"
#include "listing/sort_reference.h"
#include "listing/text_file/text_file.h"
#include "listing/verify_pass.h"
#include "platform/clock.h"
#include "platform/halt.h"
#include "ui/program_state.h"
#include "ui/questions.h"
#include "ui/text_helpers.h"

namespace {

using fuzz_support::Check;
using fuzz_support::Escaped;
using fuzz_support::Fail;
using Lines = std::vector<std::string>;

constexpr char kBoard[] =
    "board C:\\BBS\\\n"
    "system C:\\BBS\\\n"
    "node\n"
    "area Uploads path=C:\\FILES\\\n"
    "file C:\\FILES\\A.ZIP size=5 date=1999-03-07\n"
    "file C:\\FILES\\BIG.EXE size=1234567 date=2020-12-31\n"
    "file C:\\FILES\\README.TXT content=\"Read me.\\r\\n\" date=1980-01-01\n"
    "file C:\\FILES\\lower.txt size=300 date=2007-06-15\n"
    "file C:\\FILES\\EMPTY.DAT content=\"\"\n"
    "dir C:\\FILES\\SUB\\\n"
    "dir C:\\REF\\\n";
constexpr char kListing[] = "C:\\FILES\\ZUVEDEV.BBS";
constexpr char kArea[] = "C:\\FILES\\";
constexpr char kReferenceIn[] = "C:\\REF\\ZUVEDEV.BBS";
constexpr char kReferenceOut[] = "C:\\REF\\SORTED.BBS";

struct Options {
  bool fix_sizes = false;
  bool fix_dates = false;
  bool use_file_date = false;
  bool by_name = false;
  bool ascending = false;
  uint8_t answers = 0;
};

struct Asked {
  std::string name;
  char answer = 0;
};

std::string Upper(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

// The area's files by upper-case name, and their sizes while a verify
// runs: the listing itself is one of them and keeps its old size until the
// pass ends (its scratch file never counts).
std::map<std::string, int32_t> AreaFiles(size_t listing_size) {
  return {{"A.ZIP", 5},       {"BIG.EXE", 1234567}, {"README.TXT", 10},
          {"LOWER.TXT", 300}, {"EMPTY.DAT", 0},     {"ZUVEDEV.BBS", static_cast<int32_t>(listing_size)}};
}

std::string Name(const std::string& entry_line) {
  return ui::TrimBlanks(std::string_view(entry_line).substr(0, 12));
}

// The listing's lines, requiring the form every pass writes: each line
// ends in CR LF and holds no CR, LF or 1Ah.
Lines WrittenLines(const std::string& bytes, const char* pass) {
  Lines lines;
  size_t at = 0;
  while (at < bytes.size()) {
    const size_t end = bytes.find("\r\n", at);
    Check(end != std::string::npos, pass, "the listing does not end with a whole line: " + Escaped(bytes.substr(at)));
    std::string line = bytes.substr(at, end - at);
    Check(line.find_first_of(std::string_view("\r\n\x1A", 3)) == std::string::npos, pass,
          "a CR, LF or 1Ah inside a written line: " + Escaped(line));
    lines.push_back(std::move(line));
    at = end + 2;
  }
  return lines;
}

struct Run {
  std::vector<Asked> asked;
  std::string listing;
};

class Pass {
 public:
  explicit Pass(const Options& options) : options_(options) {}

  template <typename Body>
  Run Go(const std::string& listing_bytes, const char* what, Body body, bool all_no = false) {
    auto& board = fuzz_support::Board(kBoard);
    fuzz_support::WriteHostFile(board.Host(kListing), listing_bytes);
    const std::vector<std::string> files_before = fuzz_support::HostDirectory(board.Host(kArea));
    const size_t descriptors = fuzz_support::OpenDescriptors();

    ui::ResetState();
    auto& state = ui::State();
    state.CurrentAreaPath = kArea;
    state.ListingName = "ZUVEDEV.BBS";
    state.Area.AreaPath = kArea;
    state.UseFileDate = options_.use_file_date;
    Run run;
    size_t question = 0;
    ui::SetAnswerer([&](ui::Question kind, std::string_view name) {
      Check(kind == ui::Question::PurgeMissing, what, "a pass asked another question than the purge question");
      const bool yes = !all_no && ((options_.answers >> (question++ % 8)) & 1) != 0;
      run.asked.push_back({std::string(name), yes ? 'Y' : 'N'});
      return yes ? 'Y' : 'N';
    });
    // Every failure message of both passes waits for a key, and none is
    // scripted: a report of a failure ends in KeysExhausted. (A bell alone
    // proves nothing: a 07h in a listed name rings when it is shown.)
    fuzz_support::FreshConsole();
    try {
      body();
    } catch (const platform::KeysExhausted& e) {
      Fail(what, std::string("the pass stopped to wait for a key on a sound board\n") + e.what());
    } catch (const platform::HaltRequest& halt) {
      Fail(what, "the pass ended the run with code " + std::to_string(halt.exit_code) + ", run-time error " +
                     std::to_string(halt.runtime_error));
    }
    ui::SetAnswerer({});
    listing::CloseListingIn();
    listing::CloseListingOut();
    Check(fuzz_support::HostDirectory(board.Host(kArea)) == files_before, what,
          "files were left behind or lost in the area's directory");
    Check(fuzz_support::OpenDescriptors() == descriptors, what, "the pass kept a descriptor open");
    run.listing = fuzz_support::ReadHostFile(board.Host(kListing));
    return run;
  }

 private:
  Options options_;
};

// ---- verify ---------------------------------------------------------------

void CheckVerified(const std::string& listing_bytes, const Run& run, const Options& o) {
  const Lines in = fuzz_support::ReferenceLines(listing_bytes, std::string::npos);
  const Lines out = WrittenLines(run.listing, "verify");
  const auto files = AreaFiles(listing_bytes.size());
  size_t q = 0;
  size_t k = 0;
  bool purging = false;
  auto next_out = [&](const std::string& for_line) -> const std::string& {
    Check(k < out.size(), "verify: the new listing stops early", "missing the line " + Escaped(for_line));
    return out[k++];
  };
  for (const std::string& line : in) {
    if (!listing::IsEntryLine(line)) {
      if (purging) continue;
      Check(next_out(line) == line, "verify: a line that is not an entry line changed", Escaped(line));
      continue;
    }
    purging = false;
    const std::string name = Name(line);
    const auto file = files.find(Upper(name));
    const bool asked = q < run.asked.size() && run.asked[q].name == name;
    if (asked) {
      Check(file == files.end(), "verify: asked to purge an entry whose file is there", name);
      if (run.asked[q++].answer == 'Y') {
        purging = true;
        continue;
      }
      Check(next_out(line) == line, "verify: an entry kept on N changed", Escaped(line));
      continue;
    }
    Check(file != files.end(), "verify: an entry of a missing file was not offered for purging", Escaped(line));
    const std::string& got = next_out(line);
    if (!o.fix_sizes && !o.fix_dates) {
      Check(got == line, "verify: an entry changed with both switches off", Escaped(line));
      continue;
    }
    Check(listing::IsEntryLine(got), "verify: a rewritten entry line is no entry line any more",
          Escaped(line) + " became " + Escaped(got));
    Check(got.substr(0, 12) == line.substr(0, 12), "verify: the name column changed", Escaped(got));
    if (o.fix_sizes) {
      const auto size =
          listing::ParseInteger(listing::RemoveCommas(ui::TrimBlanks(std::string_view(got).substr(12, 9))));
      Check(size == file->second, "verify: the size column does not hold the file's size", Escaped(got));
    } else {
      Check(got.substr(12, 11) == line.substr(12, 11), "verify: the size column changed without FixSizes",
            Escaped(got));
    }
    if (o.fix_dates) {
      Check(got.size() >= 33 && got.substr(31, 2) == "  ", "verify: the date column is not a date and two blanks",
            Escaped(got));
      Check(got.substr(33) == (line.size() > 33 ? line.substr(33) : std::string()),
            "verify: the description changed", Escaped(line) + " became " + Escaped(got));
    } else {
      Check(got.substr(23) == line.substr(23), "verify: the columns after the size changed", Escaped(got));
    }
  }
  Check(q == run.asked.size(), "verify: more purge questions than missing entries");
  Check(k == out.size(), "verify: the new listing holds lines the old one did not",
        k < out.size() ? Escaped(out[k]) : "");
}

void Verify(const std::string& listing_bytes, const Options& o) {
  Pass pass(o);
  const auto body = [&] { listing::CheckListing(o.fix_sizes, o.fix_dates); };
  const Run first = pass.Go(listing_bytes, "verify", body);
  CheckVerified(listing_bytes, first, o);

  // Verified once, the listing is what a second pass with every N leaves;
  // only an entry for the listing itself may take the new listing's size.
  const Run second = pass.Go(first.listing, "verify again", body, true);
  bool lists_itself = false;
  for (const std::string& line : fuzz_support::ReferenceLines(first.listing, std::string::npos)) {
    lists_itself = lists_itself || (listing::IsEntryLine(line) && Upper(Name(line)) == "ZUVEDEV.BBS");
  }
  Check(second.listing == first.listing || (o.fix_sizes && lists_itself),
        "verify: a second pass changed the verified listing");
  std::vector<std::string> kept;
  for (const auto& a : first.asked) {
    if (a.answer == 'N') kept.push_back(a.name);
  }
  std::vector<std::string> asked_again;
  for (const auto& a : second.asked) asked_again.push_back(a.name);
  Check(asked_again == kept, "verify: the second pass asked about other entries than those kept on N");
}

// ---- sort -----------------------------------------------------------------

struct Parsed {
  Lines header;
  std::vector<Lines> entries;  // each: the entry line, then its non-empty lines
};

// The header lines, and the entries with every line under them but blank ones.
Parsed Entries(const Lines& lines) {
  Parsed p;
  for (const std::string& line : lines) {
    if (listing::IsEntryLine(line)) {
      p.entries.push_back({line});
    } else if (p.entries.empty()) {
      p.header.push_back(line);
    } else if (!line.empty()) {
      p.entries.back().push_back(line);
    }
  }
  return p;
}

bool KeyLess(const Lines& a, const Lines& b, bool by_name) {
  if (by_name) {
    const std::string x = ui::Cut(Name(a[0]), 12);
    const std::string y = ui::Cut(Name(b[0]), 12);
    return std::lexicographical_compare(x.begin(), x.end(), y.begin(), y.end(), [](char l, char r) {
      return static_cast<unsigned char>(l) < static_cast<unsigned char>(r);
    });
  }
  return listing::DateKey(std::string_view(a[0]).substr(23, 8)) <
         listing::DateKey(std::string_view(b[0]).substr(23, 8));
}

void CheckSorted(const Lines& in, const Run& run, const Options& o) {
  const Lines out_lines = WrittenLines(run.listing, "sort");
  const Parsed before = Entries(in);
  // Blank lines under entries go; everything else is written.
  Check(Entries(out_lines).header == before.header, "sort: the header lines changed");
  const Parsed after = Entries(out_lines);
  size_t written = after.header.size();
  for (const auto& e : after.entries) written += e.size();
  Check(written == out_lines.size(), "sort: blank lines written under an entry");
  Check(after.entries.size() == before.entries.size(), "sort: entries lost or made up",
        std::to_string(before.entries.size()) + " before, " + std::to_string(after.entries.size()) + " after");
  auto a = before.entries;
  auto b = after.entries;
  std::sort(a.begin(), a.end());
  std::sort(b.begin(), b.end());
  Check(a == b, "sort: an entry is not the same whole entry after the sort");
  for (size_t i = 1; i < after.entries.size(); ++i) {
    const bool out_of_order = o.ascending ? KeyLess(after.entries[i], after.entries[i - 1], o.by_name)
                                          : KeyLess(after.entries[i - 1], after.entries[i], o.by_name);
    Check(!out_of_order, "sort: entries out of order",
          Escaped(after.entries[i - 1][0]) + "\nbefore\n" + Escaped(after.entries[i][0]));
  }
}

void Sort(const std::string& listing_bytes, const Options& o) {
  Pass pass(o);
  const auto body = [&] { listing::SortListing(o.by_name, !o.by_name, o.ascending); };
  const Run first = pass.Go(listing_bytes, "sort", body);
  Check(first.asked.empty(), "sort: the sort asked a question");
  CheckSorted(fuzz_support::ReferenceLines(listing_bytes, std::string::npos), first, o);
  // Byte for byte what the sort procedure as written gives, equal keys
  // included, done literally on a copy elsewhere on the board.
  auto& board = fuzz_support::Board(kBoard);
  fuzz_support::WriteHostFile(board.Host(kReferenceIn), listing_bytes);
  const auto outcome = sort_reference::SortLiterally(kReferenceIn, kReferenceOut, o.by_name, !o.by_name, o.ascending);
  Check(outcome == sort_reference::Outcome::Sorted, "sort: the literal procedure did not finish");
  const std::string literal = fuzz_support::ReadHostFile(board.Host(kReferenceOut));
  Check(first.listing == literal, "sort: another listing than the literal procedure writes",
        "pass:    " + Escaped(first.listing) + "\nliteral: " + Escaped(literal));
  // A sorted listing exchanges nothing: the second sort writes it again as it is.
  const Run second = pass.Go(first.listing, "sort again", body);
  Check(second.listing == first.listing, "sort: sorting a sorted listing changed it");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  Options o;
  o.fix_sizes = (data[0] & 0x01) != 0;
  o.fix_dates = (data[0] & 0x02) != 0;
  o.use_file_date = (data[0] & 0x04) != 0;
  o.by_name = (data[0] & 0x08) != 0;
  o.ascending = (data[0] & 0x10) != 0;
  o.answers = data[1];
  const std::string listing_bytes(fuzz_support::AsText(data + 2, size - 2));
  platform::SetTodayForTests(platform::CalendarDate{2024, 5, 17});
  Verify(listing_bytes, o);
  Sort(listing_bytes, o);
  return 0;
}
