// The trash: uploads erased at the add prompt, moved aside instead.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

#include "platform/dos/dos.h"
#include "platform/dos/error_codes.h"
#include "platform/dos/faults.h"
#include "platform/dos/handle_table.h"
#include "platform/dos/paths.h"
#include "platform/dos/sharing.h"
#include "platform/host/own_folder.h"
#include "platform/host/own_folder/detail.h"
#include "platform/unique_fd.h"

namespace platform::own_folder {

namespace {

// The highest suffix tried, not the number of tries: with the bare name that makes 10001 names.
constexpr int kMostSuffixes = 10000;

// For "A.ZIP", 0 gives "A.ZIP" and 2 gives "A.ZIP.2".
std::string Numbered(const std::string& name, int n) {
  return n == 0 ? name : name + "." + std::to_string(n);
}

// The upload copied into the trash under a free name, its data and time
// stamp committed. 0 or the errno.
int CopyIn(const std::string& from, const struct stat& info, const std::string& trash_dir,
           std::string& stored_as) {
  Fd in(::open(from.c_str(), O_RDONLY | O_CLOEXEC));
  if (in.fd < 0) return errno;
  // The copy grows in the trash folder itself, so the last step is a rename within one file
  // system, and the final name appears only once the data is complete.
  const std::string temporary = detail::TemporaryPath(trash_dir);
  int error = detail::TakeFault(FaultOp::Create);
  Fd out(error != 0 ? -1 : ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644));
  if (error == 0 && out.fd < 0) error = errno;
  char chunk[64 * 1024];
  while (error == 0) {
    const ssize_t n = ::read(in.fd, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) error = errno;
    if (n <= 0) break;
    error = detail::WriteAll(out.fd, std::string_view(chunk, static_cast<size_t>(n)));
  }
  // Set after the last write, which would change the modification time again, and before fsync, so
  // that the stamps are committed along with the data.
  const struct timespec times[2] = {info.st_atim, info.st_mtim};
  if (error == 0 && ::futimens(out.fd, times) != 0) error = errno;
  if (error == 0) {
    error = detail::TakeFault(FaultOp::Commit);
    if (error == 0 && ::fsync(out.fd) != 0) error = errno;
  }
  // Closed by hand because an error may show only here; Release keeps the destructor from closing
  // the descriptor a second time.
  if (error == 0 && ::close(out.Release()) != 0) error = errno;
  for (int n = 0; error == 0; ++n) {
    const std::string name = Numbered(stored_as, n);
    const int renamed = detail::RenameNoReplace(temporary, trash_dir + "/" + name);
    if (renamed == 0) {
      stored_as = name;
      detail::CommitFolder(trash_dir);
      return 0;
    }
    // A taken name leads to the next suffix; at the last one EEXIST itself becomes the error and
    // ends the loop.
    if (renamed != EEXIST || n == kMostSuffixes) error = renamed;
  }
  out.Reset();
  ::unlink(temporary.c_str());
  return error;
}

}  // namespace

// Returns a DOS error code. `problem` is filled only when the move itself fails on the host; the
// refusals before it return their code with `problem` empty.
uint16_t MoveToTrash(std::string_view dos_path, const std::string& trash_dir, std::string& stored_as,
                     std::string& problem) {
  problem.clear();
  stored_as.clear();
  namespace dos = platform::dos;
  if (uint16_t fault = dos::detail::TakeFault(dos::FaultOp::Erase); fault != dos::kOk) return fault;
  dos::detail::Resolved source;
  if (uint16_t error = dos::detail::Resolve(dos_path, source); error != dos::kOk) return error;
  if (!source.exists || S_ISLNK(source.info.st_mode)) return dos::kFileNotFound;
  if (source.is_root || !S_ISREG(source.info.st_mode) || dos::detail::IsReadOnly(source.info)) {
    return dos::kAccessDenied;
  }
  // Once the mark is set, the code down to EndGoing must not return early, or the mark would stay.
  // Failures are therefore carried in `error`.
  dos::detail::RemovalMark mark;
  if (uint16_t error = dos::detail::MarkGoing(source.host, source.info, mark); error != dos::kOk) return error;

  int error = 0;
  // Any errno but EEXIST ends the search. If all the names are taken, EEXIST is left in `error`
  // and reported below.
  for (int n = 0; n <= kMostSuffixes; ++n) {
    const std::string name = Numbered(source.name, n);
    error = detail::RenameNoReplace(source.host, trash_dir + "/" + name);
    if (error == 0) {
      stored_as = name;
      detail::CommitFolder(trash_dir);
      detail::CommitFolder(source.dir);
      break;
    }
    if (error != EEXIST) break;
  }
  // A rename cannot cross file systems, and the trash may lie on another disk through a link. The
  // upload is then copied, and erased only after the copy is committed.
  if (error == EXDEV) {
    stored_as = source.name;
    error = CopyIn(source.host, source.info, trash_dir, stored_as);
    if (error == 0 && ::unlink(source.host.c_str()) != 0) {
      // The upload stays where it was: one copy of it, not two.
      error = errno;
      ::unlink((trash_dir + "/" + stored_as).c_str());
    }
    if (error == 0) detail::CommitFolder(source.dir);
  }
  dos::detail::EndGoing(mark);
  if (error != 0) {
    stored_as.clear();
    problem = detail::Problem(trash_dir, error);
    return dos::detail::FromErrno(error, dos::kFileNotFound);
  }
  return dos::kOk;
}

// Links and folders are passed over, as is a file that disappears between the listing and lstat.
std::vector<TrashItem> TrashItems(const std::string& trash_dir) {
  std::vector<TrashItem> items;
  for (const std::string& name : ListNames(trash_dir)) {
    struct stat info {};
    if (::lstat((trash_dir + "/" + name).c_str(), &info) != 0 || !S_ISREG(info.st_mode)) continue;
    // A move into the trash changes the file's status time, not its date.
    items.push_back({name, static_cast<uint64_t>(info.st_size), static_cast<int64_t>(info.st_ctime)});
  }
  return items;
}

// With `days` 0 nothing is removed, leftovers included.
void EmptyTrashOlderThan(const std::string& trash_dir, uint32_t days) {
  if (days == 0) return;
  // Widened before multiplying, as 32 bits would overflow from 49711 days on. For 30 days the
  // limit lies 2592000 seconds back, and a file exactly that old stays.
  const int64_t oldest = static_cast<int64_t>(std::time(nullptr)) - int64_t{days} * 24 * 3600;
  for (const TrashItem& item : TrashItems(trash_dir)) {
    if (item.moved_at < oldest) RemoveFile(trash_dir, item.name);
  }
  RemoveLeftovers(trash_dir, 3600);
}

}  // namespace platform::own_folder
