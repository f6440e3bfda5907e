#pragma once
// The area's download directory before a walk: it must exist (the
// operator may have it created), and files the walk cannot show are
// counted so the operator hears of them.
#include <cstdint>
#include <string>

namespace builder {

// The existence test with the offer to create the directory. True with
// the start directory current again; false when the command returns to
// the menu (the previous drive is current again then).
bool EnsureAreaDirectory();

// Ordinary host files in a DOS directory whose names DOS cannot show.
uint32_t InvisibleFileCount(const std::string& dos_dir);

}  // namespace builder
