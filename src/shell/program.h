#pragma once
// The interactive program: start-up, the main menu and the way out.
#include <string>

namespace shell {

// What must hold before the screen is taken (a mapped working directory
// under DOS names that StartDir can hold); empty when all is well.
std::string CheckStartingPlace();

// Start-up, then the main menu until Quit or Esc; ends by Halt(0).
void RunProgram();
void ExitHandler();
void MainMenu();

}  // namespace shell
