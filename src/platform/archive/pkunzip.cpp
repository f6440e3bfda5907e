/*
 * Turns an archive path and a list of names into member data, and on request into a file.
 * ReadMembers makes one slot per name, Search picks a reader by the archive's first bytes and lets
 * it fill the slots, and the outcomes are then moved out in the order of the names. The two
 * extracting functions check the output's place first, so that an archive is not read for a file
 * that would be kept anyway.
 */
#include "platform/archive/pkunzip.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/archive/archive_format.h"
#include "platform/archive/external_reader.h"
#include "platform/archive/libarchive_reader.h"
#include "platform/archive/member_names.h"
#include "platform/archive/member_output.h"
#include "platform/archive/member_search.h"
#include "platform/archive/unzip_child.h"
#include "platform/unique_fd.h"

namespace platform {

using detail::MemberSearch;

namespace {

// Opens the archive without blocking on a FIFO or a device and only when
// it is a regular file, which the readers can then seek in.
int OpenArchive(const std::string& path) {
  // Opening a FIFO that has no writer would hang without O_NONBLOCK; the flag is taken off again
  // once fstat shows a regular file.
  Fd fd(open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (fd.fd < 0) return -1;
  struct stat st;
  if (fstat(fd.fd, &st) != 0 || !S_ISREG(st.st_mode)) return -1;
  int flags = fcntl(fd.fd, F_GETFL);
  if (flags < 0 || fcntl(fd.fd, F_SETFL, flags & ~O_NONBLOCK) != 0) return -1;
  return fd.Release();
}

std::string Head(int fd) {
  std::string head(512, '\0');
  // pread leaves the file offset at the start, so the reader that gets this descriptor next still
  // sees the whole archive.
  const ssize_t n = pread(fd, head.data(), head.size(), 0);
  head.resize(n > 0 ? static_cast<size_t>(n) : 0);
  return head;
}

void Search(const std::string& archive_host_path, MemberSearch& search, const ExtractOptions& options) {
  Fd fd(OpenArchive(archive_host_path));
  if (fd.fd < 0) return search.Finish(ExtractOutcome::kNotAnArchive);
  const std::string head = Head(fd.fd);
  const ArchiveFormat format = FormatOfSignature(head);
  // An unknown signature is still tried as a ZIP, even under zip_only; if libarchive then fails,
  // the outcome is kNotAnArchive rather than kDamaged.
  const bool zip = format == ArchiveFormat::kZip || format == ArchiveFormat::kUnknown;
  if (options.zip_only && !zip) return search.Finish(ExtractOutcome::kNotAnArchive);
  // This reader gets the path, not the open descriptor, and fills the slots itself.
  if (!ReadInProcess(format) && !zip) return detail::SearchWithUnar(archive_host_path, search, options);
  bool unrecognized = false;
  if (!detail::SearchWithLibarchive(fd.fd, format, search, options.cap, unrecognized)) {
    // libarchive will not open a ZIP of no members, which is its end
    // record alone; a .GZ may hold a single file, no tar at all.
    const bool empty_zip = head.starts_with("PK\x05\x06");
    const bool no_archive =
        format == ArchiveFormat::kUnknown || (format == ArchiveFormat::kCompressedTar && unrecognized);
    search.Finish(empty_zip    ? ExtractOutcome::kNoMember
                  : no_archive ? ExtractOutcome::kNotAnArchive
                               : ExtractOutcome::kDamaged);
    return;
  }
  // unzip runs only after the whole search, because a top-level member met later may take over a
  // slot and clear its old_zip_method. It is given the stored path, not the name asked for.
  for (detail::MemberSlot& slot : search.slots) {
    if (slot.old_zip_method) slot.member = detail::RunUnzip(archive_host_path, slot.stored_name, options);
  }
}

}  // namespace

std::vector<ExtractedMember> ReadMembers(const std::string& archive_host_path,
                                         const std::vector<std::string>& names, const ExtractOptions& options) {
  MemberSearch search;
  for (const std::string& name : names) {
    detail::MemberSlot slot;
    slot.name = name;
    search.slots.push_back(std::move(slot));
  }
  Search(archive_host_path, search, options);
  std::vector<ExtractedMember> members;
  for (detail::MemberSlot& slot : search.slots) {
    // A name that is not plain still uses up its place in the result, so results and names keep
    // the same index. An empty name, for one, would equal the base name of a stored path ending in
    // a slash.
    members.push_back(detail::IsPlainName(slot.name) ? std::move(slot.member)
                                                     : ExtractedMember{ExtractOutcome::kNoMember, {}});
  }
  return members;
}

bool ExtractMemberWithUnzip(const std::string& archive_host_path, std::string_view stored_name,
                            std::string_view member_name, const std::string& target_host_dir,
                            const ExtractOptions& options) {
  if (!detail::IsPlainName(member_name) || detail::OutputKept(target_host_dir, member_name, options.overwrite)) {
    return false;
  }
  ExtractedMember member = detail::RunUnzip(archive_host_path, stored_name, options);
  return member.outcome == ExtractOutcome::kExtracted &&
         detail::WriteOutput(target_host_dir, member_name, member.data, options.overwrite);
}

bool ExtractMember(const std::string& archive_host_path, std::string_view member_name,
                   const std::string& target_host_dir, const ExtractOptions& options) {
  if (!detail::IsPlainName(member_name) || detail::OutputKept(target_host_dir, member_name, options.overwrite)) {
    return false;
  }
  // One name in gives exactly one result out, even when the archive cannot be opened, so member[0]
  // exists.
  std::vector<ExtractedMember> member = ReadMembers(archive_host_path, {std::string(member_name)}, options);
  return member[0].outcome == ExtractOutcome::kExtracted &&
         detail::WriteOutput(target_host_dir, member_name, member[0].data, options.overwrite);
}

}  // namespace platform
