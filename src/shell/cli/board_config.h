#pragma once
// The board's configuration for a run without a screen: what the start-up
// reads, with a failure told in words instead of the boxed halt, and an
// area chosen the way the area picker chooses it.
#include <cstdint>
#include <string>

#include "ui/program_state.h"

namespace shell::cli {

// Sets the start directory and reads KDNODE.DAT, KDSYSTEM.DAT and the
// number of areas in KDFAREA.DAT into the program state. False, with
// "cannot read FILE in DIR: reason", when one of them cannot be read.
bool ReadBoardConfig(std::string& problem);

// Record `number` (from 1) of KDFAREA.DAT.
bool ReadAreaRecord(uint16_t number, ui::AreaRecord& record, std::string& problem);

// Makes `number` the current area as the picker does: its record,
// CurrentAreaPath, ListingName, AppendMode off, NotInListing on.
bool SelectArea(uint16_t number, std::string& problem);

// The DOS path of an area's listing, its directory normalised.
std::string ListingPathOf(uint16_t number, const ui::AreaRecord& record);

}  // namespace shell::cli
