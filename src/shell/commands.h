#pragma once
// The four commands of the main menu.
namespace shell {

void CreateAppendCommand();
void SortListingCommand();
void VerifyFileSizeCommand();
void SetFileDateCommand();

}  // namespace shell
