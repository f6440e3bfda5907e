#pragma once
// Where a file gets its description on a run with no operator when its
// FILE_ID.DIZ gives none (there is none, or it holds no text): the list the
// command line names, then the area's own DESCRIPT.ION, then a default
// text. The command line installs them; the menus never do, and then the
// walk and description entry are exactly the menus' own.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "builder/description_list.h"

namespace builder {

constexpr std::string_view kAreaListName = "DESCRIPT.ION";

struct DescriptionSources {
  const DescriptionList* given = nullptr;  // --descriptions FILE
  const DescriptionList* area = nullptr;   // the area's DESCRIPT.ION
  std::string fallback;                    // --default-description (CP437); empty: none
};

// Which source described the last file added; the walk's event carries it.
enum class DescriptionOrigin { Typed, FileId, GivenList, AreaList, Default };

// nullptr: none (the menus). The caller keeps the sources alive.
void SetDescriptionSources(const DescriptionSources* sources);
const DescriptionSources* InstalledDescriptionSources();

// With sources installed the area's DESCRIPT.ION is one of them and is
// never offered as an upload itself.
bool IsAreaDescriptionList(std::string_view file_name);

// The first description the sources give the file, and which gave it.
std::optional<std::string> SourcedDescription(std::string_view file_name, DescriptionOrigin& origin);

void NoteDescriptionOrigin(DescriptionOrigin origin);
// "file_id_diz", "descriptions_file", "descript_ion", "default"; empty for a
// typed description.
std::string_view LastDescriptionOrigin();

// The DESCRIPT.ION in an area's directory (a DOS directory ending in a
// backslash). No file there is an empty list; one that cannot be read is
// an empty list and a problem of line 0.
DescriptionList ReadAreaDescriptionList(const std::string& dos_dir, std::vector<ListProblem>& problems);

}  // namespace builder
