/*
 * Keeps numbered copies of a listing's bytes and hands them back checked. KeepGeneration
 * fingerprints the listing, returns early when there is nothing new to keep, and otherwise streams
 * it into a new file, adding up checksum and entry count on the way for the header. ReadGeneration
 * parses that header and compares size and checksum before it returns a byte. Writers and readers
 * find the folder through ListingKey, so different spellings of one path must reduce to the same
 * key.
 */
#include "listing/history/generations.h"

#include <algorithm>
#include <charconv>
#include <cstdio>

#include "listing/replace/replace_listing.h"
#include "platform/clock.h"
#include "platform/dos/dos.h"
#include "platform/host/own_folder.h"
#include "ui/program_state.h"
#include "ui/settings.h"
#include "ui/text_helpers.h"

namespace listing {

namespace folder = platform::own_folder;

namespace {

constexpr std::string_view kMagic = "rozodedu generation 1";
constexpr std::string_view kSuffix = ".gen";
// Has no .gen ending, so IdOf refuses it and it is neither counted nor pruned as a generation.
constexpr std::string_view kLastChange = "last-change";
// The header is a few short lines; this much of a file always holds it.
constexpr size_t kHeaderRoom = 4096;
// The header's room comes on top, so a listing of a full 1 GiB still fits the read limit.
constexpr size_t kLargestGeneration = 1024u * 1024 * 1024 + kHeaderRoom;
// A temporary file this old belongs to a process that died writing it.
constexpr int64_t kLeftoverAge = 3600;
// Two copies of the program may take numbers at once: a few tries each.
constexpr int kNumberTries = 64;

std::string FileName(uint32_t id) {
  char name[32];
  // Six digits is a minimum: 7 gives 000007.gen, and 1000000 gives 1000000.gen.
  std::snprintf(name, sizeof name, "%06u%.*s", id, static_cast<int>(kSuffix.size()), kSuffix.data());
  return name;
}

std::optional<uint32_t> IdOf(std::string_view name) {
  if (name.size() <= kSuffix.size() || name.substr(name.size() - kSuffix.size()) != kSuffix) return std::nullopt;
  uint32_t id = 0;
  const char* end = name.data() + name.size() - kSuffix.size();
  const auto [at, error] = std::from_chars(name.data(), end, id);
  // from_chars stops at the first character that is no digit, so 12x.gen is refused by at != end.
  // 0 is refused because KeepResult uses it for no generation.
  if (error != std::errc() || at != end || id == 0) return std::nullopt;
  return id;
}

std::vector<uint32_t> Ids(const std::string& dir) {
  std::vector<uint32_t> ids;
  for (const std::string& name : folder::ListNames(dir)) {
    if (const auto id = IdOf(name)) ids.push_back(*id);
  }
  // Sorted as numbers, since by text 1000000.gen would come before 999999.gen. Callers take back()
  // as the newest, and Prune removes from the front.
  std::sort(ids.begin(), ids.end());
  return ids;
}

std::string Folder() { return folder::Locate(ui::State().StartDir); }

std::string ListingFolder(std::string_view listing_path, bool make, std::string& problem) {
  return folder::Subfolder(Folder(), "generations/" + GenerationFolderName(listing_path), make, problem);
}

// The numbers have fixed widths, so the header's length is known before
// the bytes are copied behind it and the numbers are known.
std::string Header(std::string_view listing_path, std::string_view before_what, const std::string& time,
                   uint32_t entries, const Fingerprint& fingerprint) {
  char numbers[96];
  // At these widths the text is 73 characters whatever the values, as ten digits hold any
  // uint32_t, and twenty decimal or sixteen hex digits any 64-bit value.
  std::snprintf(numbers, sizeof numbers, "\nentries %010u\nsize %020llu\nchecksum %016llx\n\n", entries,
                static_cast<unsigned long long>(fingerprint.size),
                static_cast<unsigned long long>(fingerprint.checksum));
  return std::string(kMagic) + "\nlisting " + ListingKey(listing_path) + "\ntime " + time + "\nbefore " +
         std::string(before_what) + numbers;
}

// The header's fields, and where the bytes begin; false when it is none.
bool ParseHeader(std::string_view text, GenerationInfo& info, size_t& body) {
  // The first blank line ends the header; later ones belong to the listing's own bytes.
  const size_t end = text.find("\n\n");
  if (end == std::string_view::npos || text.substr(0, kMagic.size()) != kMagic) return false;
  body = end + 2;
  bool have_size = false, have_sum = false;
  std::string_view rest = text.substr(0, end);
  while (!rest.empty()) {
    const size_t lf = std::min(rest.find('\n'), rest.size());
    const std::string_view line = rest.substr(0, lf);
    rest = lf < rest.size() ? rest.substr(lf + 1) : std::string_view{};
    const size_t blank = line.find(' ');
    if (blank == std::string_view::npos) continue;
    // The magic line splits here too, into a key that matches no name below; unknown keys pass
    // over in the same way.
    const std::string_view key = line.substr(0, blank);
    const std::string_view value = line.substr(blank + 1);
    const char* first = value.data();
    const char* last = value.data() + value.size();
    if (key == "listing") info.listing = std::string(value);
    if (key == "time") info.time = std::string(value);
    if (key == "before") info.before_what = std::string(value);
    if (key == "entries") std::from_chars(first, last, info.entries);
    // Only size and checksum decide whether the header is accepted. A missing or bad entry count
    // leaves 0 and does not fail it, since nothing is checked against that count.
    if (key == "size") have_size = std::from_chars(first, last, info.fingerprint.size).ptr == last;
    if (key == "checksum") {
      have_sum = value.size() == 16 && std::from_chars(first, last, info.fingerprint.checksum, 16).ptr == last;
    }
  }
  return have_size && have_sum;
}

GenerationInfo ReadInfo(const std::string& dir, uint32_t id) {
  std::string problem;
  GenerationInfo info;
  info.id = id;
  const auto start = folder::ReadFileStart(dir, FileName(id), kHeaderRoom, problem);
  size_t body = 0;
  // Covers the header alone: a generation whose listing bytes are damaged still shows as readable
  // here, and ReadGeneration finds the damage.
  info.readable = start && ParseHeader(*start, info, body);
  return info;
}

void Prune(const std::string& dir, uint32_t keep) {
  const std::vector<uint32_t> ids = Ids(dir);
  // Adding keep to i, not subtracting it from the size, avoids unsigned wrap when fewer than keep
  // exist. With five numbers and keep 3, indexes 0 and 1 go.
  for (size_t i = 0; i + keep < ids.size(); ++i) folder::RemoveFile(dir, FileName(ids[i]));
  folder::RemoveLeftovers(dir, kLeftoverAge);
}

}  // namespace

// Works on text alone once the drive and current directory are filled in:
// c:/files/./new/../zuvedev.bbs becomes C:\FILES\ZUVEDEV.BBS. Blanks are removed everywhere, not
// only at the ends.
std::string ListingKey(std::string_view listing_path) {
  std::string path = ui::UpperCaseText(listing_path);
  std::replace(path.begin(), path.end(), '/', '\\');
  path.erase(std::remove(path.begin(), path.end(), ' '), path.end());
  std::string drive;
  if (path.size() >= 2 && path[1] == ':') {
    drive = path.substr(0, 2);
    path.erase(0, 2);
  } else {
    drive = std::string(1, static_cast<char>('A' + platform::dos::CurrentDrive())) + ":";
  }
  if (path.empty() || path[0] != '\\') {
    std::string current;
    // Drives count from 1 for A here, but from 0 in CurrentDrive. With FILES\NEW current,
    // ZUVEDEV.BBS becomes \FILES\NEW\ZUVEDEV.BBS; a path that names a drive but no root uses that
    // drive's directory.
    platform::dos::GetCurrentDir(static_cast<uint8_t>(drive[0] - 'A' + 1), current);
    path = "\\" + ui::UpperCaseText(current) + (current.empty() ? "" : "\\") + path;
  }
  std::vector<std::string> parts;
  for (size_t start = 1; start <= path.size();) {
    const size_t slash = std::min(path.find('\\', start), path.size());
    const std::string part = path.substr(start, slash - start);
    if (part == "..") {
      // A ".." at the root has nothing to take back and is dropped, so the key never climbs above
      // the drive.
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    start = slash + 1;
  }
  std::string key = drive;
  for (const std::string& part : parts) key += "\\" + part;
  return key;
}

std::string GenerationFolderName(std::string_view listing_path) {
  std::string key = ListingKey(listing_path);
  // Relies on ListingKey putting the drive letter and its colon in the first two places.
  key.erase(1, 1);  // the drive's colon
  std::replace(key.begin(), key.end(), '\\', '+');
  return key;
}

KeepResult KeepGeneration(std::string_view listing_path, std::string_view before_what,
                          std::string_view new_copy_path) {
  KeepResult result;
  const uint32_t keep = ui::CurrentSettings().generations;
  if (keep == 0 || DryRun()) return result;

  // The listing is read in pieces, never held whole: once for its
  // fingerprint, and once more as it is copied when it must be kept.
  bool missing = false;
  const auto now = FingerprintOfListing(listing_path, missing, result.problem);
  if (!now) {
    // Only a listing that is not there lets the change go ahead; one that exists but cannot be
    // read stops it, as its bytes could not be brought back.
    result.may_change = missing;
    if (!missing) result.problem = "cannot read the listing to keep it: " + result.problem;
    return result;
  }
  if (!new_copy_path.empty()) {
    std::string ignored;
    // A new copy that cannot be read yields no fingerprint, which differs from now, so the
    // generation is kept in that case.
    if (FingerprintOfListing(new_copy_path, missing, ignored) == now) return result;  // no byte changes
  }
  const std::string dir = ListingFolder(listing_path, true, result.problem);
  if (dir.empty()) {
    result.may_change = false;
    return result;
  }
  const std::vector<uint32_t> ids = Ids(dir);
  if (!ids.empty()) {
    const GenerationInfo newest = ReadInfo(dir, ids.back());
    // Only the newest is compared. A listing that goes from A to B and back to A gets three
    // generations, which keeps the order of states intact.
    if (newest.readable && newest.fingerprint == *now) {
      result.id = ids.back();
      return result;
    }
  }
  const std::string time = platform::LocalTimeStamp();
  // Built with zeros just to measure it. The same time text is used again below, so the real
  // header has exactly this length.
  const size_t head_room = Header(listing_path, before_what, time, 0, {}).size();
  const std::string host = platform::dos::HostPath(listing_path);
  // Pruning takes the lowest numbers and keep is at least 1 here, so the highest stays and a
  // pruned number is not handed out again.
  uint32_t id = ids.empty() ? 1 : ids.back() + 1;
  for (int attempt = 0; attempt < kNumberTries; ++attempt, ++id) {
    // Fresh for each attempt, or bytes seen in a failed try would be counted twice.
    ChecksumState copied;
    EntryCounter entries;
    const folder::CommitResult committed = folder::CommitCopy(
        dir, FileName(id), host, head_room,
        [&](std::string_view piece) {
          copied.Update(piece);
          entries.Update(piece);
        },
        [&] { return Header(listing_path, before_what, time, entries.Finish(), {copied.total, copied.Digest()}); },
        result.problem);
    switch (committed) {
      case folder::CommitResult::Done:
        result.id = id;
        // Old generations go only once the new one is committed, so a failed copy costs none of
        // them.
        Prune(dir, keep);
        return result;
      case folder::CommitResult::NameTaken:
        // Another copy of the program took this number; the next one is tried, up to 64 in all.
        continue;
      case folder::CommitResult::Failed:
        // Such a message lacks its subject, so it is put in front.
        if (result.problem.rfind("cannot be read", 0) == 0) result.problem = "the listing " + result.problem;
        result.may_change = false;
        return result;
    }
  }
  result.may_change = false;
  result.problem = "no free number for a generation in .rozodedu/generations/" + GenerationFolderName(listing_path);
  return result;
}

std::vector<GenerationInfo> ListGenerations(std::string_view listing_path, std::string& problem) {
  std::vector<GenerationInfo> list;
  const std::string dir = ListingFolder(listing_path, false, problem);
  if (dir.empty()) return list;
  for (uint32_t id : Ids(dir)) list.push_back(ReadInfo(dir, id));
  return list;
}

std::optional<std::string> ReadGeneration(std::string_view listing_path, uint32_t id, std::string& problem) {
  const std::string dir = ListingFolder(listing_path, false, problem);
  if (dir.empty()) {
    // An empty problem means there is no folder yet; otherwise the folder's own error is passed
    // on.
    if (problem.empty()) problem = "there is no generation " + std::to_string(id);
    return std::nullopt;
  }
  const std::vector<uint32_t> ids = Ids(dir);
  if (std::find(ids.begin(), ids.end(), id) == ids.end()) {
    problem = "there is no generation " + std::to_string(id);
    return std::nullopt;
  }
  auto file = folder::ReadFile(dir, FileName(id), kLargestGeneration, problem);
  if (!file) return std::nullopt;
  GenerationInfo info;
  size_t body = 0;
  if (!ParseHeader(*file, info, body)) {
    problem = "generation " + std::to_string(id) + " is damaged: its header cannot be read";
    return std::nullopt;
  }
  std::string bytes = file->substr(body);
  // Compared before the checksum so that a cut file is reported with its byte counts.
  if (bytes.size() != info.fingerprint.size) {
    problem = "generation " + std::to_string(id) + " is damaged: it holds " + std::to_string(bytes.size()) +
              " bytes of " + std::to_string(info.fingerprint.size);
    return std::nullopt;
  }
  if (Checksum(bytes) != info.fingerprint.checksum) {
    problem = "generation " + std::to_string(id) + " is damaged: its checksum does not match";
    return std::nullopt;
  }
  return bytes;
}

void RecordLastChange(std::string_view listing_path, const Fingerprint& after) {
  if (ui::CurrentSettings().generations == 0 || DryRun()) return;
  std::string problem;
  const std::string dir = ListingFolder(listing_path, true, problem);
  // Without it undo refuses to go back past an unrecorded change, which
  // is the safe way to be wrong.
  if (!dir.empty()) folder::ReplaceSmallFile(dir, kLastChange, FingerprintText(after) + "\n", problem);
}

std::optional<Fingerprint> LastChangeOnRecord(std::string_view listing_path) {
  std::string problem;
  const std::string dir = ListingFolder(listing_path, false, problem);
  if (dir.empty()) return std::nullopt;
  const auto text = folder::ReadFileStart(dir, kLastChange, 64, problem);
  if (!text) return std::nullopt;
  // Cuts at the LF that RecordLastChange adds; without one, npos makes substr take the whole text.
  return ParseFingerprint(ui::TrimBlanks(text->substr(0, text->find('\n'))));
}

}  // namespace listing
