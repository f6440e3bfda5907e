/*
 * Puts a kept generation back as the listing. UndoListing picks the generation, reads it, compares
 * the listing with the last change on record, tells the entry changes, and only then lets PutBack
 * write. The listing's identity is taken before its bytes are read and travels to ReplaceKeeping,
 * which checks it before the move. Refusals leave through Refused before PutBack is called; a
 * failed put-back is reported as a pass error too.
 */
#include "listing/history/undo.h"

#include <algorithm>
#include <map>

#include "listing/history/kept_replace.h"
#include "listing/pass_events.h"
#include "listing/replace/scratch_claim.h"
#include "listing/text_file/shared_access.h"
#include "listing/text_file/text_file.h"
#include "platform/dos/dos.h"

namespace listing {

namespace dos = platform::dos;

namespace {

// The verify pass's new copy: the passes' sharing rules keep two writers
// of it apart.
constexpr std::string_view kScratchName = "ZUVEDEV.$$$";
constexpr uint32_t kWriteChunk = 64 * 1024;

// Keeps the closing backslash so a file name can be added directly: "C:\A\FILES" gives "C:\A\". A
// path without a backslash gives an empty string, and the scratch name then stands alone.
std::string Directory(const std::string& path) {
  const size_t slash = path.rfind('\\');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// Matches entries by name, not by position. When a name occurs twice in the listing, the map keeps
// its first entry, and each entry of that name in the generation is compared with that one. The
// map points into `current`, which must stay unchanged meanwhile.
void Compare(std::string_view now, std::string_view back, UndoResult& result) {
  const ListingParts current = SplitListing(now);
  const ListingParts restored = SplitListing(back);
  result.header_changes = current.header != restored.header;
  std::map<std::string, const ListedEntry*> in_listing;
  for (const ListedEntry& entry : current.entries) in_listing.emplace(entry.name, &entry);
  std::map<std::string, bool> in_generation;
  for (const ListedEntry& entry : restored.entries) {
    in_generation.emplace(entry.name, true);
    const auto it = in_listing.find(entry.name);
    if (it == in_listing.end()) {
      result.changes.push_back({EntryChangeKind::Restored, entry.name});
    } else if (it->second->lines != entry.lines) {
      result.changes.push_back({EntryChangeKind::Reverted, entry.name});
    }
  }
  for (const ListedEntry& entry : current.entries) {
    if (!in_generation.count(entry.name)) result.changes.push_back({EntryChangeKind::Removed, entry.name});
  }
  // Only names found on both sides are compared, so an entry that comes or goes is not taken for a
  // new order. With A B C now and C A D in the generation, A C stands against C A, and the order
  // changes.
  std::vector<std::string> order_now, order_back;
  for (const ListedEntry& entry : current.entries) {
    if (in_generation.count(entry.name)) order_now.push_back(entry.name);
  }
  for (const ListedEntry& entry : restored.entries) {
    if (in_listing.count(entry.name)) order_back.push_back(entry.name);
  }
  result.order_changes = order_now != order_back;
}

// Which file the listing is now, as a pass records it at its open: the
// put-back replaces only that file, unchanged.
uint16_t IdentityNow(const std::string& listing_path, ListingIdentity& identity) {
  TextFile file;
  BindShared(file, listing_path);
  const uint16_t code = OpenForReading(file);
  if (code == dos::kFileNotFound || code == dos::kPathNotFound) {
    // A missing listing is no failure: the identity then says that none was read, and the undo can
    // still bring the listing back.
    identity = NoListingRead();
    return dos::kOk;
  }
  if (code != dos::kOk) return code;
  const uint16_t recorded = RecordIdentity(file, identity);
  Close(file);
  return recorded;
}

// The generation's bytes, exactly, in a new copy beside the listing that
// then takes its name, if the listing is still the one `read`; the
// listing it replaces is kept first. 0, or the code (kNotKept,
// kListingChanged, a DOS code), with what failed.
uint16_t PutBack(const std::string& listing_path, const std::string& bytes, const ListingIdentity& read,
                 KeepResult& kept, std::string& what) {
  const std::string scratch = Directory(listing_path) + std::string(kScratchName);
  // A copy left by a pass that died never held the only copy of anything.
  dos::DeleteFile(scratch);
  uint16_t handle = dos::kNoHandle;
  // Each step sets `what` before it runs, so a failing return already carries the text for that
  // step.
  what = "cannot create the new listing " + scratch;
  if (const uint16_t code = dos::CreateFile(scratch, 0, handle); code != dos::kOk) return code;
  ScratchClaim claim;
  uint16_t code = ClaimScratch(scratch, claim);
  if (code != dos::kOk) {
    dos::CloseFile(handle);
    what = "another pass is writing the new listing " + scratch;
    return code;
  }
  what = "cannot write the new listing " + scratch;
  // Writes in chunks: 150000 bytes go as 65536, 65536 and 18928. A write that reports success but
  // takes fewer bytes is turned into an error, which ends the loop.
  for (size_t done = 0; code == dos::kOk && done < bytes.size();) {
    const uint32_t count = static_cast<uint32_t>(std::min<size_t>(kWriteChunk, bytes.size() - done));
    uint32_t written = 0;
    code = dos::WriteFile(handle, bytes.data() + done, count, written);
    if (code == dos::kOk && written != count) code = dos::kDiskWriteError;
    done += written;
  }
  // Only a copy whose every byte is on the disk may take the name.
  if (code == dos::kOk) code = dos::CommitFile(handle);
  // The handle is closed even after a failed write, and before the copy is moved; the close's own
  // code counts only when nothing failed earlier.
  const uint16_t closed = dos::CloseFile(handle);
  if (code == dos::kOk) code = closed;
  if (code == dos::kOk) {
    code = ReplaceKeeping(scratch, listing_path, read, "undo", kept);
    what = code == kNotKept         ? "cannot keep a generation of the listing first: " + kept.problem
           : code == kListingChanged ? std::string(kListingChangedReport)
                                     : "cannot replace the listing with its new copy";
  }
  // The copy is erased while the claim is still held; released first, the claim could let another
  // pass start its own copy under this name and lose it here.
  if (code != dos::kOk) dos::DeleteFile(scratch);
  ReleaseScratch(claim);
  return code;
}

// Callers that have already chosen a generation pass their result along, so the refusal still
// tells which one it concerns.
UndoResult Refused(UndoOutcome outcome, std::string problem, UndoResult result = {}) {
  result.outcome = outcome;
  result.problem = std::move(problem);
  return result;
}

}  // namespace

UndoResult UndoListing(const UndoRequest& request) {
  const std::string& path = request.listing_path;
  UndoResult result;
  std::string problem;
  const std::vector<GenerationInfo> kept = ListGenerations(path, problem);
  if (kept.empty()) {
    return Refused(UndoOutcome::NothingToUndo,
                   problem.empty() ? "nothing to undo: no generation of the listing is kept" : problem);
  }
  // Which file the listing is, before its bytes are read: a change after
  // this makes the put-back refuse.
  ListingIdentity read;
  if (const uint16_t code = IdentityNow(path, read); code != dos::kOk) {
    return Refused(UndoOutcome::Failed, "cannot open the listing: error " + std::to_string(code));
  }
  bool missing = false;
  const auto now = ReadListingBytes(path, missing, problem);
  // A missing listing goes on with no bytes and no fingerprint; only one that is there but cannot
  // be read ends the undo.
  if (!now && !missing) return Refused(UndoOutcome::Failed, "cannot read the listing: " + problem);
  const std::optional<Fingerprint> now_print = now ? std::optional(FingerprintOf(*now)) : std::nullopt;

  const GenerationInfo* chosen = nullptr;
  if (request.to) {
    for (const GenerationInfo& generation : kept) {
      if (generation.id == *request.to) chosen = &generation;
    }
    if (!chosen) return Refused(UndoOutcome::NothingToUndo, "there is no generation " + std::to_string(*request.to));
  } else {
    // Walks from the back of the list and stops at the first generation that differs from the
    // listing. If the last one holds what the listing holds, the one before it is taken. An
    // unreadable generation is chosen too, not passed over for an older one, and with no listing
    // the last one is taken.
    for (auto it = kept.rbegin(); it != kept.rend() && !chosen; ++it) {
      if (!it->readable || !now_print || it->fingerprint != *now_print) chosen = &*it;
    }
    if (!chosen) {
      return Refused(UndoOutcome::NothingToUndo, "nothing to undo: every kept generation holds what the listing holds");
    }
  }
  result.generation = *chosen;
  const std::string id = std::to_string(chosen->id);

  const auto back = ReadGeneration(path, chosen->id, problem);
  if (!back) return Refused(UndoOutcome::Damaged, problem + "; it is not put back", result);
  // Compares the bytes themselves, which also covers a generation asked for by its id, where no
  // fingerprint was compared.
  if (now && *now == *back) {
    return Refused(UndoOutcome::NothingToUndo, "nothing to undo: the listing holds generation " + id + " already",
                   result);
  }
  // Force skips only this comparison with the record; the damage check above and the identity
  // check in the put-back still apply.
  if (!request.force) {
    const std::optional<Fingerprint> on_record = LastChangeOnRecord(path);
    if (!on_record) {
      return Refused(UndoOutcome::ListingChanged,
                     "no change of the listing is on record to compare it with; --force puts generation " + id +
                         " back anyway",
                     result);
    }
    if (!now_print || *now_print != *on_record) {
      return Refused(UndoOutcome::ListingChanged,
                     "the listing is not what the last change on record left (it is " +
                         (now_print ? FingerprintText(*now_print) : std::string("gone")) + ", was " +
                         FingerprintText(*on_record) +
                         "): a board node or an editor has changed it; --force puts generation " + id +
                         " back anyway",
                     result);
    }
  }
  // A missing listing is compared as an empty one, so each entry of the generation is told as
  // restored.
  Compare(now.value_or(std::string()), *back, result);
  for (const EntryChange& change : result.changes) {
    PassEvent told;
    told.kind = change.kind == EntryChangeKind::Restored  ? PassEventKind::EntryRestored
                : change.kind == EntryChangeKind::Removed ? PassEventKind::EntryRemoved
                                                          : PassEventKind::EntryReverted;
    told.name = change.name;
    ReportPassEvent(told);
  }
  // A dry run ends after the entry events, with the changes filled in and `kept_id` still 0.
  if (request.dry_run) {
    result.outcome = UndoOutcome::Done;
    return result;
  }

  ReportListingEvent(PassEventKind::PassBegun, path);
  // On record with the change, if it happens (the journal holds it till then).
  PassEvent done;
  done.kind = PassEventKind::UndoDone;
  done.name = path;
  done.count = chosen->id;
  ReportPassEvent(done);
  KeepResult kept_now;
  std::string what;
  if (const uint16_t code = PutBack(path, *back, read, kept_now, what); code != dos::kOk) {
    // The two refusals are not DOS codes, so they are reported as 0 and the text alone gives the
    // reason.
    ReportPassError(path, what, code == kNotKept || code == kListingChanged ? 0 : code);
    result.outcome = UndoOutcome::Failed;
    result.problem = what;
    return result;
  }
  result.kept_id = kept_now.id;
  result.outcome = UndoOutcome::Done;
  return result;
}

}  // namespace listing
