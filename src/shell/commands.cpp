/*
 * Carries out the main menu's choices. Sorting, verifying and dating share one order: pick an
 * area, clear the work area, check disk space, then ask further questions or start the pass.
 * Creating hands the picker and the disk check to the builder instead.
 */
#include "shell/commands.h"

#include "builder/create_append.h"
#include "listing/sort_pass.h"
#include "listing/verify_pass.h"
#include "shell/area_picker.h"
#include "ui/bar_menu.h"
#include "ui/popup.h"
#include "ui/program_state.h"

namespace shell {

namespace {

// Every command starts by picking an area; false when the operator gave up.
bool PickArea() {
  ui::ProgramState& state = ui::State();
  state.CurrentArea = PickFileArea();
  // Area 0 means nothing was picked; a real pick also clears an AbortFlag left over from before.
  state.AbortFlag = state.CurrentArea == 0;
  return !state.AbortFlag;
}

}  // namespace

void CreateAppendCommand() {
  builder::CreateAppendCommand({&PickFileArea, &CheckDiskSpace});
}

void SortListingCommand() {
  if (!PickArea()) return;
  ui::ClearWorkArea();
  if (!CheckDiskSpace()) return;
  bool by_name = false;
  bool by_date = false;
  if (!ui::SortCriteriaMenu(by_name, by_date)) return;
  bool ascending = false;
  if (!ui::SortOrderMenu(ascending)) return;
  listing::SortListing(by_name, by_date, ascending);
}

void VerifyFileSizeCommand() {
  if (!PickArea()) return;
  ui::ClearWorkArea();
  if (CheckDiskSpace()) listing::CheckListing(true, false);
}

void SetFileDateCommand() {
  if (!PickArea()) return;
  ui::ClearWorkArea();
  // The answer is not passed on as an argument: DateChoiceMenu leaves it in State().UseFileDate.
  if (CheckDiskSpace() && ui::DateChoiceMenu()) listing::CheckListing(false, true);
}

}  // namespace shell
