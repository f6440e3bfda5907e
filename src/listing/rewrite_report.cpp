#include "listing/rewrite_report.h"

#include <cstring>
#include <vector>

#include "listing/pass_events.h"
#include "platform/dos/dos.h"

namespace listing {

namespace dos = platform::dos;

namespace {

constexpr uint32_t kPiece = 64 * 1024;

void Tell(PassEventKind kind, std::string_view listing_path, uint32_t count, bool changed = false) {
  PassEvent event;
  event.kind = kind;
  event.name = listing_path;
  event.count = count;
  event.changed = changed;
  ReportPassEvent(event);
}

// Reads up to a piece; false on a failed read.
bool ReadPiece(uint16_t handle, std::vector<uint8_t>& piece, uint32_t& got) {
  return dos::ReadFile(handle, piece.data(), kPiece, got) == dos::kOk;
}

// Byte for byte; a file that cannot be read counts as different.
bool SameBytes(std::string_view a_path, std::string_view b_path) {
  uint16_t a = dos::kNoHandle, b = dos::kNoHandle;
  bool same = dos::OpenFile(a_path, dos::kReadDenyNone, a) == dos::kOk &&
              dos::OpenFile(b_path, dos::kReadDenyNone, b) == dos::kOk;
  std::vector<uint8_t> a_piece(kPiece), b_piece(kPiece);
  while (same) {
    uint32_t a_got = 0, b_got = 0;
    same = ReadPiece(a, a_piece, a_got) && ReadPiece(b, b_piece, b_got) && a_got == b_got &&
           std::memcmp(a_piece.data(), b_piece.data(), a_got) == 0;
    if (a_got == 0) break;
  }
  if (a != dos::kNoHandle) dos::CloseFile(a);
  if (b != dos::kNoHandle) dos::CloseFile(b);
  return same;
}

}  // namespace

void NoteEndMark(RewriteTally& tally, TextFile& in) {
  uint32_t at = 0;
  dos::FileIdentity identity;
  if (ReadOffset(in, at) != 0 || IdentifyOpenFile(in, identity) != 0) return;
  // At the end of reading, a byte left is the 1Ah.
  if (identity.size > static_cast<int64_t>(at)) {
    tally.end_mark = true;
    tally.after_mark = static_cast<uint32_t>(identity.size - at - 1);
  }
}

void ReportRewrite(std::string_view scratch_path, std::string_view listing_path, const RewriteTally& tally) {
  if (tally.line_ends > 0) Tell(PassEventKind::LineEndsRewritten, listing_path, tally.line_ends);
  if (tally.blank_lines > 0) Tell(PassEventKind::BlankLinesDropped, listing_path, tally.blank_lines);
  if (tally.end_mark) Tell(PassEventKind::TailDropped, listing_path, tally.after_mark);
  // Only an onlooker (the command line) wants the comparison.
  if (PassEventsWanted()) Tell(PassEventKind::ListingRewritten, listing_path, 0, !SameBytes(scratch_path, listing_path));
}

}  // namespace listing
