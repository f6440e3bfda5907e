#pragma once
// A pass's new copy of a listing is written by that pass alone. DOS create
// opens in compatibility mode, which lets a second create of the same name
// in: two passes at once would write into one file and the later replace
// would put a mix of both in the listing's place. So beside its create a
// pass holds the file open for reading with deny-write, which shuts out
// every other create and writer until the copy has taken the listing's
// name.
#include <cstdint>
#include <string_view>

namespace listing {

// The new copies the passes write beside the listing.
constexpr std::string_view kVerifyScratchName = "ZUVEDEV.$$$";
constexpr std::string_view kSortScratchName = "!@#$%^&.#@!";

// Is `name` (an upper-case 8.3 name) one of them, and is the one at `path`
// a pass's copy in progress: another copy of the program writes it now
// (it is created or claimed), or it is gone already (its pass has ended
// since a directory search saw it)? Such a file lies in the listing's
// directory only while that pass runs: it is no upload. One left behind
// by a pass that died is an ordinary file.
bool IsScratchName(std::string_view name);
bool ScratchInProgress(std::string_view path);

struct ScratchClaim {
  uint16_t handle = 0xFFFF;
};

// After the pass's own create of `path`. Gives 20h when another process
// writes the file too (its own create came first or at the same moment):
// the pass must then leave the file alone. Any other failure to open is
// no sign of a second writer and gives 0; the pass goes on unclaimed.
uint16_t ClaimScratch(std::string_view path, ScratchClaim& claim);
// Lets go; harmless when nothing is held.
void ReleaseScratch(ScratchClaim& claim);

}  // namespace listing
