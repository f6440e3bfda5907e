#include "platform/archive/external_reader.h"

#include <ftw.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>

#include "platform/archive/child_process.h"

namespace platform::detail {
namespace {

constexpr size_t kListingLineMax = 64 * 1024;

std::vector<std::string> Candidates(const ExtractOptions& options, const char* program) {
  std::vector<std::string> dirs = options.reader_dirs;
  if (dirs.empty()) dirs = {"/usr/bin", "/bin", "/usr/local/bin"};
  for (std::string& dir : dirs) dir += std::string("/") + program;
  return dirs;
}

// A directory of our own under TMPDIR (or /tmp), mode 0700.
std::string MakePrivateDir() {
  const char* base = getenv("TMPDIR");
  std::string templ = std::string(base != nullptr && *base == '/' ? base : "/tmp") + "/rozodedu-unar-XXXXXX";
  return mkdtemp(templ.data()) != nullptr ? templ : std::string();
}

// Removes it and whatever is in it, links as links: nothing outside is
// ever touched.
void RemovePrivateDir(const std::string& dir) {
  nftw(
      dir.c_str(),
      [](const char* path, const struct stat*, int kind, struct FTW*) {
        if (kind == FTW_DP) {
          rmdir(path);
        } else {
          unlink(path);
        }
        return 0;  // on with the rest, whatever could not go
      },
      16, FTW_DEPTH | FTW_PHYS | FTW_MOUNT);
}

// The value of a JSON string that begins at text[0] ('"'). Escapes of
// characters beyond ASCII become '?': no name we look for has them.
std::string JsonString(std::string_view text) {
  std::string out;
  for (size_t i = 1; i < text.size() && text[i] != '"'; ++i) {
    if (text[i] != '\\' || i + 1 >= text.size()) {
      out += text[i];
      continue;
    }
    const char c = text[++i];
    switch (c) {
      case 'n': out += '\n'; break;
      case 'r': out += '\r'; break;
      case 't': out += '\t'; break;
      case 'b': out += '\b'; break;
      case 'f': out += '\f'; break;
      case 'u': {
        unsigned code = 0;
        if (i + 4 < text.size() && std::sscanf(std::string(text.substr(i + 1, 4)).c_str(), "%4x", &code) == 1) {
          out += code < 0x80 ? static_cast<char>(code) : '?';
        }
        i += 4;
        break;
      }
      default: out += c; break;  // \" \\ \/
    }
  }
  return out;
}

// lsar's listing, read a line at a time as it comes: one key per line,
// every string escaped to ASCII, so a name never spans lines. Only what
// one member says is held at a time.
struct ListingReader {
  explicit ListingReader(MemberSearch& to_fill) : search(to_fill) {}
  MemberSearch& search;
  std::string pending;
  int depth = 0;  // of nesting at the start of the current line
  bool too_long = false;
  bool error = false;  // lsar said the archive could not be read whole
  struct Entry {
    std::string name;
    long index = -1;
    bool skip = false;  // a folder, a link, a resource fork
    bool encrypted = false;
  } entry;

  bool Take(std::string_view piece) {
    pending.append(piece);
    size_t start = 0;
    for (size_t nl = pending.find('\n'); nl != std::string::npos; nl = pending.find('\n', start)) {
      Line(std::string_view(pending).substr(start, nl - start));
      start = nl + 1;
    }
    pending.erase(0, start);
    if (pending.size() > kListingLineMax) too_long = true;
    return !too_long && !search.Done();
  }

  void Line(std::string_view line) {
    const size_t key_at = line.find('"');
    if (key_at != std::string_view::npos) Field(line.substr(key_at));
    bool in_string = false;
    for (size_t i = 0; i < line.size(); ++i) {
      const char c = line[i];
      if (in_string) {
        if (c == '\\') ++i;
        else if (c == '"') in_string = false;
      } else if (c == '"') {
        in_string = true;
      } else if (c == '{' || c == '[') {
        if (++depth == 3) entry = {};
      } else if (c == '}' || c == ']') {
        if (depth-- == 3) EndOfEntry();
      }
    }
  }

  // "KEY": VALUE at the depth of the root object or of a member.
  void Field(std::string_view text) {
    const size_t colon = text.find("\": ");
    if (colon == std::string_view::npos) return;
    const std::string_view key = text.substr(1, colon - 1);
    std::string_view value = text.substr(colon + 3);
    const bool yes = value.starts_with("1") || value.starts_with("true");
    if (depth == 1 && key == "lsarError") error = true;
    if (depth != 3) return;
    if (key == "XADFileName" && value.starts_with("\"")) entry.name = JsonString(value);
    else if (key == "XADIndex") entry.index = std::strtol(std::string(value).c_str(), nullptr, 10);
    else if (key == "XADIsDirectory" || key == "XADIsLink" || key == "XADIsResourceFork") entry.skip |= yes;
    else if (key == "XADIsEncrypted") entry.encrypted |= yes;
  }

  void EndOfEntry() {
    if (entry.skip || entry.index < 0 || entry.name.empty()) return;
    if (MemberSlot* slot = search.Wants(entry.name)) {
      slot->reader_index = entry.index;
      slot->member.outcome = entry.encrypted ? ExtractOutcome::kEncrypted : ExtractOutcome::kNoMember;
    }
  }
};

}  // namespace

void SearchWithUnar(const std::string& archive_path, MemberSearch& search, const ExtractOptions& options) {
  // The reader runs in a directory of its own: the archive's name must
  // not depend on where we are.
  char* absolute = realpath(archive_path.c_str(), nullptr);
  if (absolute == nullptr) return search.Finish(ExtractOutcome::kNotAnArchive);
  const std::string archive_host_path = absolute;
  free(absolute);
  const std::optional<std::string> lsar = FindProgram(Candidates(options, "lsar"));
  const std::optional<std::string> unar = FindProgram(Candidates(options, "unar"));
  if (!lsar || !unar) return search.Finish(ExtractOutcome::kNoReader);
  const std::string dir = MakePrivateDir();
  if (dir.empty()) return search.Finish(ExtractOutcome::kWriteFailed);

  ChildLimits limits;
  limits.timeout_ms = options.reader_timeout_ms;
  limits.working_dir = dir;
  limits.file_size_limit = 0;  // what it reads goes to a pipe, never a file
  ListingReader listing(search);
  const ChildResult listed = RunChild(*lsar, {"lsar", "-ja", "--", archive_host_path}, limits,
                                      [&](std::string_view piece) { return listing.Take(piece); });
  for (MemberSlot& slot : search.slots) {
    if (!slot.found || slot.member.outcome == ExtractOutcome::kEncrypted) continue;
    std::string out;
    const ChildResult run = RunChild(
        *unar, {"unar", "-o", "-", "-q", "-nr", "-i", "--", archive_host_path, std::to_string(slot.reader_index)},
        limits, [&](std::string_view piece) {
          out.append(piece.substr(0, options.cap - out.size()));
          return out.size() < options.cap;
        });
    if (run.timed_out) {
      slot.member = {ExtractOutcome::kTimedOut, {}};
    } else if (run.started && (run.stopped || run.ExitedWith(0))) {
      slot.member = {ExtractOutcome::kExtracted, std::move(out)};
    } else {
      slot.member = {ExtractOutcome::kDamaged, {}};
    }
  }
  RemovePrivateDir(dir);
  const bool read_whole = listed.started && !listed.timed_out && !listing.too_long && !listing.error &&
                          (listed.stopped || listed.ExitedWith(0));
  search.Finish(listed.timed_out ? ExtractOutcome::kTimedOut
                : read_whole     ? ExtractOutcome::kNoMember
                                 : ExtractOutcome::kDamaged);
}

}  // namespace platform::detail
