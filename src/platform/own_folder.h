#pragma once
// The program's own folder, `.rozodedu` in the board directory: settings,
// listing generations, the journal of changes, the trash. Its name begins
// with a dot, so DOS services never show it and no walk offers what it
// holds. This is its host-side access; what is kept there and how is the
// business of the layers above.
#include <optional>
#include <string>
#include <string_view>

namespace platform::own_folder {

constexpr std::string_view kFolderName = ".rozodedu";

// The host path of `.rozodedu` in the board directory (a DOS path, the
// start directory); empty when that directory lies on no mapped drive. The
// folder need not exist.
std::string Locate(std::string_view board_dos_dir);

// The whole of a small file in the folder. Nothing, with `problem` left
// empty, when the file (or the folder) does not exist; nothing, with the
// reason in `problem`, when it exists but cannot be read.
std::optional<std::string> ReadSmallFile(const std::string& folder, std::string_view name,
                                         std::string& problem);

}  // namespace platform::own_folder
