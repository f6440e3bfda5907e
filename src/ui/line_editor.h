#pragma once
// The one-line field editor.
#include <cstdint>
#include <string>
#include <string_view>

namespace ui {

std::string EditLine(uint8_t max_len, std::string_view initial, bool auto_finish);

}  // namespace ui
