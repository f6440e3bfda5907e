/*
 * Tells an archive's format from the first bytes of its content, and answers what follows from a
 * format: its display name and whether it is read in process. FormatOfSignature tries fixed marks
 * first, then the looser header checks for LZH, tar and ARC. The extension test stands apart and
 * looks only at a file name. Nothing here keeps state or opens a file; the caller supplies the
 * bytes.
 */
#include "platform/archive/archive_format.h"

#include <array>
#include <cstdint>

#include "platform/archive/member_names.h"

namespace platform {
namespace {

// Past the end reads as 0, so a short head needs no length check before each byte. The cast keeps
// bytes above 7Fh from turning negative in sums and comparisons.
uint8_t At(std::string_view head, size_t i) { return i < head.size() ? static_cast<uint8_t>(head[i]) : 0; }

bool StartsWith(std::string_view head, std::string_view mark, size_t offset = 0) {
  // The size test comes first because substr throws when the offset lies beyond the end.
  return head.size() >= offset + mark.size() && head.substr(offset, mark.size()) == mark;
}

// A tar header block: the "ustar" mark, or (old tars have none) a
// checksum that adds up, taking the field as blanks.
bool IsTarHeader(std::string_view head) {
  if (head.size() < 512) return false;
  if (StartsWith(head, "ustar", 257)) return true;
  unsigned sum = 0;
  for (size_t i = 0; i < 512; ++i) sum += (i >= 148 && i < 156) ? ' ' : At(head, i);
  unsigned stored = 0;
  bool digits = false;
  for (size_t i = 148; i < 156; ++i) {
    const uint8_t c = At(head, i);
    if (c >= '0' && c <= '7') {
      // The stored sum is octal text: "644" goes 6, 52, 420. Blanks and NULs are skipped, any
      // other byte rules out a tar.
      stored = stored * 8 + (c - '0');
      digits = true;
    } else if (c != ' ' && c != 0) {
      return false;
    }
  }
  // A block of zeros has no digits and an empty name, so it is refused.
  return digits && stored == sum && head[0] != 0;
}

// "-lh5-" and its kin at offset 2 of the first header.
bool IsLzhHeader(std::string_view head) {
  if (At(head, 2) != '-' || At(head, 6) != '-' || At(head, 3) != 'l') return false;
  const uint8_t kind = At(head, 4);
  return kind == 'h' || kind == 'z';
}

// 1Ah, a method byte, a NUL-ended name of up to 12 characters; or the
// end mark alone (an empty archive).
bool IsArcHeader(std::string_view head) {
  if (At(head, 0) != 0x1A) return false;
  const uint8_t method = At(head, 1);
  // The lone end mark counts only when the head is exactly two bytes, so a head padded to a fixed
  // size would not match.
  if (method == 0) return head.size() == 2;
  if (method > 11 && !(method >= 20 && method <= 39)) return false;
  size_t i = 2;
  // The name starts at offset 2; twelve characters fill 2 to 13, leaving the NUL at 14. Reaching
  // 15 means no NUL came in time.
  for (; i < 15 && i < head.size() && head[i] != '\0'; ++i) {
    if (At(head, i) < 0x20) return false;
  }
  return i > 2 && i < 15 && At(head, i) == 0;
}

}  // namespace

ArchiveFormat FormatOfSignature(std::string_view head) {
  if (StartsWith(head, "PK\x03\x04") || StartsWith(head, "PK\x05\x06") || StartsWith(head, "PK\x07\x08") ||
      StartsWith(head, "PK00")) {
    return ArchiveFormat::kZip;
  }
  if (StartsWith(head, "7z\xBC\xAF\x27\x1C")) return ArchiveFormat::kSevenZip;
  // The explicit length keeps the NUL in the mark. Without it the RAR mark below would end after
  // six bytes and match RAR5 too.
  if (StartsWith(head, std::string_view("Rar!\x1A\x07\x01\x00", 8))) return ArchiveFormat::kRar5;
  if (StartsWith(head, std::string_view("Rar!\x1A\x07\x00", 7))) return ArchiveFormat::kRar;
  if (StartsWith(head, "MSCF")) return ArchiveFormat::kCab;
  if (StartsWith(head, "ZOO ") && At(head, 20) == 0xDC && At(head, 21) == 0xA7 && At(head, 22) == 0xC4 &&
      At(head, 23) == 0xFD) {
    return ArchiveFormat::kZoo;
  }
  if (At(head, 0) == 0x60 && At(head, 1) == 0xEA) return ArchiveFormat::kArj;
  // The literal is split after \xFD because the 7 would otherwise join the hex escape. The
  // compressed content is not looked into.
  if (StartsWith(head, "\x1F\x8B") || StartsWith(head, "BZh") || StartsWith(head, std::string_view("\xFD" "7zXZ\0", 6))) {
    return ArchiveFormat::kCompressedTar;
  }
  if (IsLzhHeader(head)) return ArchiveFormat::kLzh;
  if (IsTarHeader(head)) return ArchiveFormat::kTar;
  if (IsArcHeader(head)) return ArchiveFormat::kArc;
  return ArchiveFormat::kUnknown;
}

std::string_view FormatName(ArchiveFormat format) {
  switch (format) {
    case ArchiveFormat::kZip: return "ZIP";
    case ArchiveFormat::kSevenZip: return "7Z";
    case ArchiveFormat::kRar: return "RAR";
    case ArchiveFormat::kRar5: return "RAR5";
    case ArchiveFormat::kLzh: return "LZH";
    case ArchiveFormat::kCab: return "CAB";
    case ArchiveFormat::kTar: return "TAR";
    case ArchiveFormat::kCompressedTar: return "compressed TAR";
    case ArchiveFormat::kArj: return "ARJ";
    case ArchiveFormat::kArc: return "ARC/PAK";
    case ArchiveFormat::kZoo: return "ZOO";
    case ArchiveFormat::kUnknown: break;
  }
  return "unknown";
}

bool ReadInProcess(ArchiveFormat format) {
  switch (format) {
    case ArchiveFormat::kArj:
    case ArchiveFormat::kArc:
    case ArchiveFormat::kZoo:
    case ArchiveFormat::kUnknown:
      return false;
    // A format added to the enum counts as read in process unless it is listed above.
    default:
      return true;
  }
}

bool HasArchiveExtension(std::string_view dos_name, bool zip_only) {
  static constexpr std::array<std::string_view, 18> kExtensions = {
      "ZIP", "7Z", "RAR", "LZH", "LHA", "CAB", "TAR", "TGZ", "TBZ",
      "TB2", "TXZ", "GZ", "BZ2", "XZ", "ARJ", "ARC", "PAK", "ZOO"};
  // Only the part after the last dot counts: "GAMES.TGZ" gives "TGZ", which passes unless zip_only
  // is set.
  const size_t dot = dos_name.rfind('.');
  if (dot == std::string_view::npos) return false;
  const std::string_view extension = dos_name.substr(dot + 1);
  if (zip_only) return detail::EqualNoCase(extension, "ZIP");
  for (std::string_view known : kExtensions) {
    if (detail::EqualNoCase(extension, known)) return true;
  }
  return false;
}

}  // namespace platform
