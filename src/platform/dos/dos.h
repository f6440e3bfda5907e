#pragma once
// DOS file, directory and drive services on the host. Paths are DOS paths
// (C:\FILES\NEW\A.ZIP, relative ones too); drives map to host directories
// through ROZODEDU_DRIVES ("C=/srv/bbs;D=/mnt/cdrom"; unset, C: is /).
// Names match host names without regard to case; a host name that is not a
// valid 8.3 name is invisible. Symbolic links on the host are followed, but
// ".." is taken on the DOS path and never climbs above a drive's root.
// Every call returns a DOS error code, 0 for success.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform::dos {

// DOS error codes.
constexpr uint16_t kOk = 0;
constexpr uint16_t kInvalidFunction = 1;
constexpr uint16_t kFileNotFound = 2;
constexpr uint16_t kPathNotFound = 3;
constexpr uint16_t kTooManyOpenFiles = 4;
constexpr uint16_t kAccessDenied = 5;
constexpr uint16_t kInvalidHandle = 6;
constexpr uint16_t kInvalidAccess = 0x0C;
constexpr uint16_t kInvalidDrive = 15;
constexpr uint16_t kNotSameDevice = 0x11;
constexpr uint16_t kNoMoreFiles = 0x12;
constexpr uint16_t kWriteFault = 0x1D;
constexpr uint16_t kReadFault = 0x1E;
constexpr uint16_t kSharingViolation = 0x20;
constexpr uint16_t kFileExists = 0x50;
// Run-time codes of the text-file layer.
constexpr uint16_t kDiskReadError = 100;
constexpr uint16_t kDiskWriteError = 101;
constexpr uint16_t kFileNotOpen = 103;

constexpr uint16_t kNoHandle = 0xFFFF;

// Open modes (access in the low bits, sharing in bits 4-6).
constexpr uint8_t kReadCompat = 0x00;
constexpr uint8_t kReadWriteCompat = 0x02;
constexpr uint8_t kReadDenyNone = 0x40;
constexpr uint8_t kReadWriteDenyNone = 0x42;

// File attributes.
constexpr uint8_t kAttrReadOnly = 0x01;
constexpr uint8_t kAttrHidden = 0x02;
constexpr uint8_t kAttrSystem = 0x04;
constexpr uint8_t kAttrVolume = 0x08;
constexpr uint8_t kAttrDirectory = 0x10;
constexpr uint8_t kAttrArchive = 0x20;
constexpr uint8_t kAttrAnyFile = 0x3F;

constexpr uint8_t kSeekFromStart = 0;
constexpr uint8_t kSeekFromCurrent = 1;
constexpr uint8_t kSeekFromEnd = 2;

// Handles, numbered from 5 up (0-4 are the standard devices); at most 15
// files are open at once, as with DOS's default handle table. A file whose
// host mode has no owner write bit is read-only, for root too: opening it
// for writing, creating over it and deleting it give 5.
// Opens follow the DOS sharing rules between processes (held in host file
// locks, so a process that dies holds nothing): compatibility opens never
// conflict with each other; one for writing (02h, create) conflicts with
// every deny-none open; a deny-none open for writing (42h) conflicts with
// every compatibility open; the deny modes 10h-30h deny what they name. A
// refused open or create gives 20h and changes nothing. One process's own
// opens never conflict with each other, and a fork()ed child is another
// process (the handles it inherits stay its parent's opens).
uint16_t OpenFile(std::string_view path, uint8_t mode, uint16_t& handle);
uint16_t CreateFile(std::string_view path, uint8_t attributes, uint16_t& handle);
// Creates a file that must not exist yet (DOS 5Bh): 50h when it does, so
// that of two processes creating one name at once exactly one gets it.
uint16_t CreateNewFile(std::string_view path, uint8_t attributes, uint16_t& handle);
uint16_t ReadFile(uint16_t handle, void* buffer, uint32_t count, uint32_t& read);
// Like DOS, a full disk gives fewer bytes written than asked and no error,
// and a write of 0 bytes sets the end of the file at the current position.
uint16_t WriteFile(uint16_t handle, const void* buffer, uint32_t count, uint32_t& written);
uint16_t SeekFile(uint16_t handle, int32_t offset, uint8_t origin, uint32_t& position);
uint16_t CloseFile(uint16_t handle);
// Commits the file's data to the disk (DOS 68h).
uint16_t CommitFile(uint16_t handle);

// Which file a name or handle leads to and in what state: the host's
// device and inode, size, and modification and change times to the
// nanosecond. Any write, truncation, rename over or attribute change makes
// a file's identity differ from one taken before it. Our own service.
struct FileIdentity {
  uint64_t device = 0;
  uint64_t inode = 0;
  int64_t size = 0;
  int64_t modified_ns = 0;
  int64_t changed_ns = 0;
  bool operator==(const FileIdentity&) const = default;
  bool SameFile(const FileIdentity& other) const { return device == other.device && inode == other.inode; }
};
uint16_t IdentifyHandle(uint16_t handle, FileIdentity& identity);
uint16_t IdentifyFile(std::string_view path, FileIdentity& identity);

// Holds: a short exclusive claim on a file, which copies of the program
// take while they change a file so that nothing comes between their look
// and their change (an append, a check and a replace). It is no sharing
// mode: opens of the file go on while it is held, and it shuts out only
// other holds. HoldFile waits up to `wait_ms` for another process's hold
// to end, then gives 20h; 2 or 3 when there is no such file; 5 when it is
// read-only. The hold is on the file the name leads to once it is had
// (a file renamed over meanwhile is looked up again). Holds nest within a
// process (each HoldFile needs its ReleaseHold); a process that dies holds
// nothing; a fork()ed child holds nothing of its parent's. Our own
// service: DOS had none.
struct FileHold {
  uint64_t device = 0;
  uint64_t inode = 0;
  uint64_t generation = 0;  // 0: holds nothing
};
uint16_t HoldFile(std::string_view path, uint32_t wait_ms, FileHold& hold);
// The identity of the held file now.
uint16_t IdentifyHeldFile(const FileHold& hold, FileIdentity& identity);
// Harmless when nothing is held.
void ReleaseHold(FileHold& hold);

// Names. Rename fails with 5 when the new name exists; delete, rename and
// replace (either name) fail with 5 while another process holds the file
// open.
uint16_t DeleteFile(std::string_view path);
uint16_t RenameFile(std::string_view old_path, std::string_view new_path);
// Moves a file over another in one atomic step (the old target goes); both
// must lie on one drive (else 11h). The directory is committed to the disk
// afterwards; the caller commits the file's data first. Our own service:
// DOS had none.
uint16_t ReplaceFile(std::string_view from_path, std::string_view to_path);

// Directory search. The found name is the host name as an upper-case 8.3
// name; size is clamped to the signed 32-bit range; time is the packed DOS
// date (high 16 bits) and time (low 16 bits) of the host modification time.
struct SearchRec {
  uint8_t attr = 0;
  uint32_t time = 0;
  int32_t size = 0;
  std::string name;  // at most 12 characters
  // The search in progress.
  std::string host_dir;
  std::vector<std::string> pending;  // host names still to be matched
  std::string pattern;               // the 8.3 pattern, upper case
  uint8_t search_attr = 0;
};
// The pattern is a path whose last component may hold * and ? (matched the
// DOS way, on the name's 8 + 3 character fields); without wildcards the
// name is looked up directly. Ordinary files always match, directories only
// with 10h in the mask; read-only (01h) when the host file has no owner
// write bit. Host names beginning with a dot are not 8.3 names and so are
// never seen: no host file is hidden or system. Dates before 1980 read as
// 1980-01-01. A wildcard search reads the directory once and gives its
// matches in alphabetical order ("." and ".." first in a subdirectory when
// 10h is in the mask). FindFirst gives 2 when nothing matches (3 when the
// directory is missing or the pattern is no DOS name); FindNext gives 12h
// after the last match.
uint16_t FindFirst(std::string_view path_pattern, uint8_t attributes, SearchRec& rec);
uint16_t FindNext(SearchRec& rec);

// Drives: 0 = A for the current drive and its selection; 1 = A where 0
// means the current drive (GetCurrentDir, DiskFree), as DOS has it.
uint8_t CurrentDrive();
void SelectDrive(uint8_t drive);
// The current directory of a drive without drive letter and leading
// backslash ("FILES\NEW", "" at the root).
uint16_t GetCurrentDir(uint8_t drive, std::string& dir);
// Changes a drive's current directory; a path with a drive letter also
// makes that drive current (callers go back to StartDir, drive and all).
// The host working directory follows the current drive's current directory.
uint16_t ChangeDir(std::string_view path);
uint16_t MakeDir(std::string_view path);
// Free bytes, clamped to the signed 32-bit range; -1 for an invalid drive.
int32_t DiskFree(uint8_t drive);
uint8_t MajorVersion();
// Tests set another version to see the DOS 2 paths; ResetDos restores it.
void SetMajorVersion(uint8_t major);

// The record-file open mode: the mode byte that opens of fixed-size record
// files use (the configuration files).
uint8_t RecordFileMode();
void SetRecordFileMode(uint8_t mode);

// The host path a DOS path names now (existing components matched without
// regard to case, a last component that does not exist taken as written);
// empty when the drive is not mapped, a directory on the way is missing or
// the path is not a DOS path. ".." never leaves a drive's root.
std::string HostPath(std::string_view dos_path);
// The DOS path of a host directory, or empty when no mapped drive holds it
// or a component is not a DOS name.
std::string DosPathOfHost(std::string_view host_path);

// Is this an 8.3 name DOS would show (no blanks, no lower-case test: case
// is ignored)?
bool IsDosName(std::string_view name);

// The search rule for one name, without a directory: `pattern` with * and
// ? against an 8.3 name, on its 8 + 3 character fields, without regard to
// case ("*.*" matches every name, "*.GIF" the GIF files, "*" only names
// without an extension). False for a pattern no DOS name could match.
bool IsWildcardPattern(std::string_view pattern);
bool MatchesWildcard(std::string_view pattern, std::string_view name);

// Reads ROZODEDU_DRIVES and the host working directory again, closes every
// handle and forgets injected faults. The program calls it once at start;
// tests call it for every fresh board. Returns an empty text when the
// working directory lies on a mapped drive under DOS names, else the reason.
std::string ResetDos();

// Fault injection for tests: make the n-th operation of a kind (counted
// from 1 after this call) fail with the code. A failed write writes nothing.
enum class FaultOp { Write, Create, Rename, Erase, Commit, Open, Close, Read, Replace };
void InjectFault(FaultOp op, int nth, uint16_t code);
void ClearFaults();

// How many times the layer has read a host directory whole (searches with
// wildcards, and name lookups that had to fall back to a scan). Tests use it
// to see that lookups in big directories do not scan for every name.
uint64_t DirectoryScanCount();

}  // namespace platform::dos
