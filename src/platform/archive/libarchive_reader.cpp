/*
 * Looks through one open archive with libarchive for the members a MemberSearch wants, and keeps
 * their bytes in memory. SearchWithLibarchive enables the given format, opens the descriptor and
 * walks the entries in archive order; where the search returns a slot for a name, ReadEntryData
 * fills it. Failures are told apart by the text of libarchive's last error, which has to be read
 * before the handle is freed.
 */
#include "platform/archive/libarchive_reader.h"

#include <archive.h>
#include <archive_entry.h>

#include <cstring>

namespace platform::detail {
namespace {

bool Says(archive* a, const char* words) {
  const char* why = archive_error_string(a);
  return why != nullptr && std::strstr(why, words) != nullptr;
}

// The first letters are left out because strstr minds case: "Encrypted" and "encrypted" both
// match.
bool SaysEncrypted(archive* a) { return Says(a, "ncrypt") || Says(a, "assphrase"); }

// Only the requested format is enabled, so libarchive cannot settle on another one; a plain tar
// gets no decompression filter either.
void SupportFormat(archive* a, ArchiveFormat format) {
  switch (format) {
    case ArchiveFormat::kZip:
    case ArchiveFormat::kUnknown:  // a ZIP behind a self-extractor: found by its end record
      // The seekable reader trusts the central directory, as unzip does,
      // and refuses an archive whose end has been cut off.
      archive_read_support_format_zip_seekable(a);
      break;
    case ArchiveFormat::kSevenZip: archive_read_support_format_7zip(a); break;
    case ArchiveFormat::kRar: archive_read_support_format_rar(a); break;
    case ArchiveFormat::kRar5: archive_read_support_format_rar5(a); break;
    case ArchiveFormat::kLzh: archive_read_support_format_lha(a); break;
    case ArchiveFormat::kCab: archive_read_support_format_cab(a); break;
    case ArchiveFormat::kCompressedTar:
      archive_read_support_filter_gzip(a);
      archive_read_support_filter_bzip2(a);
      archive_read_support_filter_xz(a);
      [[fallthrough]];
    case ArchiveFormat::kTar:
      archive_read_support_format_tar(a);
      break;
    default:
      break;
  }
}

// Reads the current entry's data into the slot, at most cap bytes.
void ReadEntryData(archive* a, size_t cap, MemberSlot& slot) {
  std::string& out = slot.member.data;
  out.clear();
  char buffer[16384];
  while (out.size() < cap) {
    // With a cap of 20000 the first read asks for at most 16384 bytes and, if that is filled, the
    // next for 3616, so `out` never outgrows the cap.
    const size_t want = std::min(sizeof buffer, cap - out.size());
    const la_ssize_t n = archive_read_data(a, buffer, want);
    if (n == 0) break;
    if (n < 0) {
      // Bytes that came before the error are dropped, so a failed member leaves no partial data.
      out.clear();
      if (Says(a, "Unsupported ZIP compression method")) {
        slot.old_zip_method = true;
        slot.member.outcome = ExtractOutcome::kNoReader;
      } else {
        slot.member.outcome = SaysEncrypted(a) ? ExtractOutcome::kEncrypted : ExtractOutcome::kDamaged;
      }
      return;
    }
    out.append(buffer, static_cast<size_t>(n));
  }
  slot.member.outcome = ExtractOutcome::kExtracted;  // whole, or cut at the cap
}

}  // namespace

bool SearchWithLibarchive(int fd, ArchiveFormat format, MemberSearch& search, size_t cap, bool& unrecognized) {
  unrecognized = false;
  archive* a = archive_read_new();
  if (a == nullptr) return false;
  SupportFormat(a, format);
  if (archive_read_open_fd(a, fd, 16384) != ARCHIVE_OK) {
    const bool encrypted = SaysEncrypted(a);
    unrecognized = Says(a, "Unrecognized archive format");
    archive_read_free(a);
    // Encryption settles the search even though nothing was opened, hence the true result; after
    // other open failures the search is left untouched.
    if (encrypted) search.Finish(ExtractOutcome::kEncrypted);
    return encrypted;
  }
  ExtractOutcome unfound = ExtractOutcome::kNoMember;
  archive_entry* entry = nullptr;
  while (!search.Done()) {
    // Moving on skips whatever the previous entry has left unread, such as the rest of a member
    // beyond the cap.
    const int r = archive_read_next_header(a, &entry);
    if (r == ARCHIVE_EOF) break;
    if (r != ARCHIVE_OK && r != ARCHIVE_WARN) {
      // Nothing after this can be trusted.
      // (Only an opened archive may be asked about its encrypted entries.)
      unfound = SaysEncrypted(a) || archive_read_has_encrypted_entries(a) > 0 ? ExtractOutcome::kEncrypted
                                                                              : ExtractOutcome::kDamaged;
      break;
    }
    const char* path = archive_entry_pathname(entry);
    // The first call gives null when the name cannot be converted to the current locale; the UTF-8
    // form may still be had.
    if (path == nullptr) path = archive_entry_pathname_utf8(entry);
    if (path == nullptr || archive_entry_filetype(entry) != AE_IFREG) continue;
    MemberSlot* slot = search.Wants(path);
    if (slot == nullptr) continue;
    if (archive_entry_is_encrypted(entry)) {
      slot->member = {ExtractOutcome::kEncrypted, {}};
    } else {
      ReadEntryData(a, cap, *slot);
    }
  }
  archive_read_free(a);
  // Reached after a header error too, so members filled before the damage are kept in their slots.
  search.Finish(unfound);
  return true;
}

}  // namespace platform::detail
