#pragma once
// Writes a board from its text description (the format of
// tools/mkboard/README.md): drives as host directories, the KD*.DAT
// records, area directories, plain files, .ZIP archives and listings.
// Everything is parsed and checked before the first byte is written, so a
// bad description leaves nothing behind.
#include <string>
#include <string_view>

namespace mkboard {

// Writes the board under out_dir (created when missing; each drive X is
// out_dir/x) and returns the host path of the board directory, the one
// holding KDNODE.DAT and KDFAREA.DAT. Throws std::runtime_error whose text
// begins "line N: " for a bad description, or names the host path that
// could not be written.
std::string WriteBoard(std::string_view description, const std::string& out_dir);

// The ROZODEDU_DRIVES value for the board: "C=<out>/c;D=<out>/d", every
// drive the description declares or uses, in letter order, with out_dir
// made absolute. Parses the description only; throws like WriteBoard.
std::string DrivesValue(const std::string& out_dir, std::string_view description);

// The host path that the description format gives a DOS path under out_dir:
// the drive letter becomes the lower-case directory out_dir/x, every other
// component is taken exactly as written. Throws std::runtime_error for a
// path without drive letter or with an empty, "." or ".." component.
std::string HostPath(const std::string& out_dir, std::string_view dos_path);

}  // namespace mkboard
