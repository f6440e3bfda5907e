#include "platform/archive/pkunzip.h"

#include <archive.h>
#include <archive_entry.h>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>

#include "platform/unique_fd.h"
#include "platform/archive/unzip_child.h"

namespace platform {

using detail::RunUnzip;

namespace {


char UpperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

bool EqualNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (UpperAscii(a[i]) != UpperAscii(b[i])) return false;
  }
  return true;
}

// Archives made on DOS may separate folders with backslashes.
std::string_view BaseName(std::string_view stored) {
  size_t cut = stored.find_last_of("/\\");
  return cut == std::string_view::npos ? stored : stored.substr(cut + 1);
}

bool IsTopLevel(std::string_view stored) {
  // "./FILE_ID.DIZ" and "/FILE_ID.DIZ" are still at the archive's top.
  while (stored.starts_with("./") || stored.starts_with(".\\")) stored.remove_prefix(2);
  while (!stored.empty() && (stored.front() == '/' || stored.front() == '\\')) stored.remove_prefix(1);
  return stored.find_first_of("/\\") == std::string_view::npos;
}

bool IsPlainName(std::string_view name) {
  if (name.empty() || name == "." || name == "..") return false;
  return name.find_first_of(std::string_view("/\\\0", 3)) == std::string_view::npos;
}

// The host name the output takes: an existing entry that matches without
// regard to case, the exact one first; else the name as given.
std::string OutputName(int dir_fd, std::string_view name) {
  std::string exact(name);
  struct stat st;
  if (fstatat(dir_fd, exact.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) return exact;
  int scan_fd = openat(dir_fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (scan_fd < 0) return exact;
  DIR* dir = fdopendir(scan_fd);
  if (dir == nullptr) {
    close(scan_fd);
    return exact;
  }
  std::string found;
  while (dirent* de = readdir(dir)) {
    if (EqualNoCase(de->d_name, name) && (found.empty() || found > de->d_name)) found = de->d_name;
  }
  closedir(dir);
  return found.empty() ? exact : found;
}

// Would the output be refused before any work is done?
bool OutputKept(const std::string& target_host_dir, std::string_view name, bool overwrite) {
  if (overwrite) return false;
  Fd dir(open(target_host_dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.fd < 0) return true;
  struct stat st;
  return fstatat(dir.fd, OutputName(dir.fd, name).c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
}

bool WriteAll(int fd, const std::string& data) {
  size_t done = 0;
  while (done < data.size()) {
    ssize_t n = write(fd, data.data() + done, data.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<size_t>(n);
  }
  return true;
}

// Puts data into dir/name in one step: a temporary file in the same
// directory (created exclusively, never through a link) renamed over the
// name, so a failure leaves no partial file. A symbolic link, a directory
// or a read-only file in the name's place is left alone.
bool WriteOutput(const std::string& target_host_dir, std::string_view name, const std::string& data,
                 bool overwrite) {
  Fd dir(open(target_host_dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.fd < 0) return false;
  std::string out_name = OutputName(dir.fd, name);
  struct stat st;
  if (fstatat(dir.fd, out_name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
    if (!overwrite || !S_ISREG(st.st_mode) || (st.st_mode & S_IWUSR) == 0) return false;
  } else if (errno != ENOENT) {
    return false;
  }

  static unsigned counter = 0;
  std::string temp_name;
  Fd out;
  for (int attempt = 0; attempt < 100 && out.fd < 0; ++attempt) {
    // A leading dot keeps the half-written file out of DOS directory
    // searches (it is no 8.3 name).
    temp_name = "." + out_name + "." + std::to_string(getpid()) + "." + std::to_string(++counter);
    out.Reset(openat(dir.fd, temp_name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
    if (out.fd < 0 && errno != EEXIST) return false;
  }
  if (out.fd < 0) return false;
  bool ok = WriteAll(out.fd, data);
  if (close(out.Release()) != 0) ok = false;
  if (ok && renameat(dir.fd, temp_name.c_str(), dir.fd, out_name.c_str()) == 0) return true;
  unlinkat(dir.fd, temp_name.c_str(), 0);
  return false;
}

enum class Decode { kOk, kFailed, kUnsupportedMethod };

// Reads the current entry's data, at most cap bytes.
Decode ReadEntryData(archive* a, size_t cap, std::string& out) {
  out.clear();
  char buffer[16384];
  while (out.size() < cap) {
    size_t want = std::min(sizeof buffer, cap - out.size());
    la_ssize_t n = archive_read_data(a, buffer, want);
    if (n == 0) return Decode::kOk;
    if (n < 0) {
      const char* why = archive_error_string(a);
      if (why != nullptr && std::strstr(why, "Unsupported ZIP compression method") != nullptr) {
        return Decode::kUnsupportedMethod;
      }
      return Decode::kFailed;
    }
    out.append(buffer, static_cast<size_t>(n));
  }
  return Decode::kOk;  // cut at the cap
}

struct Candidate {
  bool found = false;
  bool top_level = false;
  Decode status = Decode::kFailed;
  std::string stored_name;
  std::string data;
};

// Opens the archive without blocking on a FIFO or a device and only when
// it is a regular file, which libarchive can then seek in.
int OpenArchive(const std::string& path) {
  Fd fd(open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (fd.fd < 0) return -1;
  struct stat st;
  if (fstat(fd.fd, &st) != 0 || !S_ISREG(st.st_mode)) return -1;
  int flags = fcntl(fd.fd, F_GETFL);
  if (flags < 0 || fcntl(fd.fd, F_SETFL, flags & ~O_NONBLOCK) != 0) return -1;
  return fd.Release();
}

// Looks for the member; the first top-level match ends the search, else the
// first match in a folder is taken.
Candidate FindMember(const std::string& archive_host_path, std::string_view member_name, size_t cap) {
  Candidate best;
  Fd fd(OpenArchive(archive_host_path));
  if (fd.fd < 0) return best;
  archive* a = archive_read_new();
  if (a == nullptr) return best;
  // The seekable reader trusts the central directory, as unzip does, and
  // refuses an archive whose end has been cut off.
  archive_read_support_format_zip_seekable(a);
  if (archive_read_open_fd(a, fd.fd, 16384) != ARCHIVE_OK) {
    archive_read_free(a);
    return best;
  }
  archive_entry* entry = nullptr;
  for (;;) {
    int r = archive_read_next_header(a, &entry);
    if (r != ARCHIVE_OK && r != ARCHIVE_WARN) break;  // the end, or nothing more to trust
    const char* path = archive_entry_pathname(entry);
    if (path == nullptr) path = archive_entry_pathname_utf8(entry);
    if (path == nullptr) continue;
    std::string_view stored(path);
    if (archive_entry_filetype(entry) != AE_IFREG || !EqualNoCase(BaseName(stored), member_name)) continue;
    bool top = IsTopLevel(stored);
    if (best.found && (best.top_level || !top)) continue;
    best.found = true;
    best.top_level = top;
    best.stored_name = std::string(stored);
    if (archive_entry_is_encrypted(entry)) {
      best.status = Decode::kFailed;
      best.data.clear();
    } else {
      best.status = ReadEntryData(a, cap, best.data);
    }
    if (top) break;
  }
  archive_read_free(a);
  return best;
}

}  // namespace

bool ExtractMemberWithUnzip(const std::string& archive_host_path, std::string_view stored_name,
                            std::string_view member_name, const std::string& target_host_dir,
                            const ExtractOptions& options) {
  if (!IsPlainName(member_name) || OutputKept(target_host_dir, member_name, options.overwrite)) return false;
  std::optional<std::string> data = RunUnzip(archive_host_path, stored_name, options);
  if (!data) return false;
  return WriteOutput(target_host_dir, member_name, *data, options.overwrite);
}

bool ExtractMember(const std::string& archive_host_path, std::string_view member_name,
                   const std::string& target_host_dir, const ExtractOptions& options) {
  if (!IsPlainName(member_name) || OutputKept(target_host_dir, member_name, options.overwrite)) return false;
  Candidate member = FindMember(archive_host_path, member_name, options.cap);
  if (!member.found) return false;
  switch (member.status) {
    case Decode::kOk:
      return WriteOutput(target_host_dir, member_name, member.data, options.overwrite);
    case Decode::kUnsupportedMethod:
      return ExtractMemberWithUnzip(archive_host_path, member.stored_name, member_name, target_host_dir,
                                    options);
    case Decode::kFailed:
      break;
  }
  return false;
}

}  // namespace platform
