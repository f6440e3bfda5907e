#pragma once
// What a pass that rewrites a listing (verify, set dates, sort) changes in
// its bytes besides what it tells entry by entry: line ends that were not
// CR LF, blank lines the sort leaves out, and what followed a 1Ah. Told
// with the pass's events, and whether the new copy differs from the
// listing in any byte, so that a dry run says exactly what a real run
// would do. Without an onlooker (the menus) the comparison is left out.
#include <cstdint>
#include <string_view>

#include "listing/text_file/text_file.h"

namespace listing {

struct RewriteTally {
  uint32_t line_ends = 0;    // lines written with CR LF that ended otherwise
  uint32_t blank_lines = 0;  // blank lines left out
  bool end_mark = false;     // a 1Ah ended the listing
  uint32_t after_mark = 0;   // the bytes after it
};

// After a line of `in` was written: its end, now CR LF.
inline void CountLineEnd(RewriteTally& tally, const TextFile& in) {
  if (in.line_end != LineEnd::CrLf) ++tally.line_ends;
}

// At the end of reading `in`: was it a 1Ah, and what lay behind it.
void NoteEndMark(RewriteTally& tally, TextFile& in);

// Before the new copy (complete, closed) takes the listing's place, or is
// erased in a dry run: the tally's events, then ListingRewritten from a
// comparison of the two files.
void ReportRewrite(std::string_view scratch_path, std::string_view listing_path, const RewriteTally& tally);

}  // namespace listing
