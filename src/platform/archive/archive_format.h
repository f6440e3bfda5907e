#pragma once
// Which kind of archive a file is, told by its own first bytes (never by
// its name: a .ZIP that is really an ARJ is read as an ARJ), and which
// names are worth opening at all.
#include <string_view>

namespace platform {

enum class ArchiveFormat {
  kUnknown,
  kZip,
  kSevenZip,
  kRar,   // RAR 1.5 to 4
  kRar5,
  kLzh,   // LHA and LHarc
  kCab,
  kTar,
  kCompressedTar,  // gzip, bzip2 or xz around a tar
  kArj,
  kArc,   // ARC and PAK, which only adds methods to it
  kZoo,
};

// The format the archive's first bytes show (at least 512 of them where
// the file has them: a tar's mark stands at offset 257).
ArchiveFormat FormatOfSignature(std::string_view head);

// How the format is called in messages: "ZIP", "7Z", "ARC/PAK"...
std::string_view FormatName(ArchiveFormat format);

// Formats read in this process, through libarchive; the others need an
// external reader.
bool ReadInProcess(ArchiveFormat format);

// Whether a file of this (DOS) name is tried for a description: .ZIP only,
// or every extension of the formats above (.ZIP .7Z .RAR .LZH .LHA .CAB
// .TAR .TGZ .TBZ .TB2 .TXZ .GZ .BZ2 .XZ .ARJ .ARC .PAK .ZOO), case ignored.
bool HasArchiveExtension(std::string_view dos_name, bool zip_only);

}  // namespace platform
