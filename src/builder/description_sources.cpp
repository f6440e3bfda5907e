/*
 * Finds a description for a file among the installed sources and remembers the origin last noted.
 * The installed pointer and the noted origin are shared by the functions here. SourcedDescription
 * hands the origin back through its parameter but does not record it; that takes a separate call
 * to NoteDescriptionOrigin. Reading an area's list installs nothing: the list is returned by
 * value, and a DescriptionSources has to point to it before lookups see it.
 */
#include "builder/description_sources.h"

#include "platform/dos/dos.h"
#include "ui/text_helpers.h"

namespace builder {

namespace dos = platform::dos;

namespace {

// A DESCRIPT.ION bigger than this is no list of descriptions.
constexpr uint32_t kAreaListLimit = 4u << 20;

const DescriptionSources* installed = nullptr;
DescriptionOrigin last_origin = DescriptionOrigin::Typed;

// The whole file through DOS, shared with whoever has it open.
uint16_t ReadDosFile(const std::string& path, std::string& bytes) {
  uint16_t handle = dos::kNoHandle;
  if (uint16_t error = dos::OpenFile(path, dos::kReadDenyNone, handle); error != dos::kOk) return error;
  char chunk[16 * 1024];
  uint16_t error = dos::kOk;
  for (;;) {
    uint32_t read = 0;
    error = dos::ReadFile(handle, chunk, sizeof chunk, read);
    if (error != dos::kOk || read == 0) break;
    bytes.append(chunk, read);
    // Reading stops at most one chunk past the limit with no error set, so the size of `bytes` is
    // what tells the caller that the file was too big.
    if (bytes.size() > kAreaListLimit) break;
  }
  dos::CloseFile(handle);
  return error;
}

}  // namespace

void SetDescriptionSources(const DescriptionSources* sources) { installed = sources; }

const DescriptionSources* InstalledDescriptionSources() { return installed; }

bool IsAreaDescriptionList(std::string_view file_name) {
  return installed != nullptr && ui::UpperCaseText(file_name) == kAreaListName;
}

// The order of the pairs is the order of preference. A list that is absent, or has no text for the
// name, is passed over. `origin` is written only when a text is returned.
std::optional<std::string> SourcedDescription(std::string_view file_name, DescriptionOrigin& origin) {
  if (installed == nullptr) return std::nullopt;
  for (const auto& [list, from] : {std::pair{installed->given, DescriptionOrigin::GivenList},
                                   std::pair{installed->area, DescriptionOrigin::AreaList}}) {
    if (list == nullptr) continue;
    if (std::optional<std::string_view> text = FindDescription(*list, file_name)) {
      origin = from;
      return std::string(*text);
    }
  }
  if (installed->fallback.empty()) return std::nullopt;
  origin = DescriptionOrigin::Default;
  return installed->fallback;
}

void NoteDescriptionOrigin(DescriptionOrigin origin) { last_origin = origin; }

std::string_view LastDescriptionOrigin() {
  switch (last_origin) {
    case DescriptionOrigin::Typed: return "";
    case DescriptionOrigin::FileId: return "file_id_diz";
    case DescriptionOrigin::GivenList: return "descriptions_file";
    case DescriptionOrigin::AreaList: return "descript_ion";
    case DescriptionOrigin::Default: return "default";
  }
  return "";
}

DescriptionList ReadAreaDescriptionList(const std::string& dos_dir, std::vector<ListProblem>& problems) {
  std::string bytes;
  const uint16_t error = ReadDosFile(dos_dir + std::string(kAreaListName), bytes);
  if (error == dos::kFileNotFound || error == dos::kPathNotFound) return {};
  // Whatever was read before the error is dropped, so a half-read file does not pass for a
  // complete list.
  if (error != dos::kOk) {
    problems.push_back({0, "cannot be read", error});
    return {};
  }
  if (bytes.size() > kAreaListLimit) {
    problems.push_back({0, "is larger than 4 MiB: no list of descriptions", 0});
    return {};
  }
  // The list holds its own copies of the text, so it does not depend on `bytes` after the return.
  return ParseDescriptionList(bytes, problems);
}

}  // namespace builder
