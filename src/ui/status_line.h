#pragma once
// The status line on row 25: insert state, allowed description lines, the
// Esc hint. Every layer's prompts redraw it, so it lives in the kit.
namespace ui {

bool InsertModeOn();
void ShowStatusLine();

}  // namespace ui
