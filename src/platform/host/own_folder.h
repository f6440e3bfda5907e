#pragma once
// The program's own folder, `.rozodedu` in the board directory: settings,
// listing generations, the journal of changes, the trash. Its name begins
// with a dot, so DOS services never show it and no walk offers what it
// holds. This is its host-side access; what is kept there and how is the
// business of the layers above. (Sources: own_folder.cpp and the folder
// own_folder/ beside it.)
//
// Problems are told relative to the board directory
// (".rozodedu/journal: No space left on device"), so that a message names
// what the sysop can look at without naming the host's layout.
//
// A folder without its owner's write bit counts as read-only, for root
// too, as the DOS layer has it for files.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::own_folder {

constexpr std::string_view kFolderName = ".rozodedu";

// The host path of `.rozodedu` in the board directory (a DOS path, the
// start directory; empty: the current directory); empty when that
// directory lies on no mapped drive. The folder need not exist.
std::string Locate(std::string_view board_dos_dir);

// The whole of a small file in the folder. Nothing, with `problem` left
// empty, when the file (or the folder) does not exist; nothing, with the
// reason in `problem`, when it exists but cannot be read.
std::optional<std::string> ReadSmallFile(const std::string& folder, std::string_view name,
                                         std::string& problem);

// ---------------------------------------------------------------------
// Subfolders and their files

// The host path of `sub` inside the folder ("generations/C+FILES+ZUVEDEV.BBS",
// "trash"; empty for the folder itself). With `make`, the folder and every
// subfolder on the way are made when missing. Empty, with the reason, when
// one of them is not a folder, cannot be read, or (with `make`) is
// read-only or cannot be made; empty with no reason when, without `make`,
// one is missing.
std::string Subfolder(const std::string& folder, std::string_view sub, bool make, std::string& problem);

// The names in a folder that do not begin with a dot, sorted; none when it
// is missing or cannot be read.
std::vector<std::string> ListNames(const std::string& dir);

enum class CommitResult { Done, NameTaken, Failed };

// A new file `name` in `dir` holding `bytes`: written into a private
// temporary file, committed to the disk, then given its name in one step
// that never takes the name from another file (NameTaken then, and nothing
// is left behind); the folder is committed last. A process killed on the
// way leaves at most a temporary file (its name begins with a dot).
CommitResult CommitNewFile(const std::string& dir, std::string_view name, std::string_view bytes,
                           std::string& problem);

// The same for a copy of the host file `source`: room for a header of
// `head_room` bytes, then the file's bytes, copied piece by piece (each
// handed to `seen` on the way, so that a big file is never held whole);
// `head` then gives the header, exactly `head_room` bytes long. A source
// that cannot be read fails with "cannot be read: reason".
CommitResult CommitCopy(const std::string& dir, std::string_view name, const std::string& source,
                        size_t head_room, const std::function<void(std::string_view)>& seen,
                        const std::function<std::string()>& head, std::string& problem);

// Puts `bytes` in `name` over what it held, in one step: a reader finds
// the old bytes or the new ones. For small records that may be lost in a
// power cut without harm; not committed to the disk.
bool ReplaceSmallFile(const std::string& dir, std::string_view name, std::string_view bytes,
                      std::string& problem);

// A file whole (at most `limit` bytes), or its first `count` bytes.
std::optional<std::string> ReadFile(const std::string& dir, std::string_view name, size_t limit,
                                    std::string& problem);
std::optional<std::string> ReadFileStart(const std::string& dir, std::string_view name, size_t count,
                                         std::string& problem);
void RemoveFile(const std::string& dir, std::string_view name);

// Temporary files older than `age_seconds`: what processes killed while
// committing left.
void RemoveLeftovers(const std::string& dir, int64_t age_seconds);

// ---------------------------------------------------------------------
// The journal: a text file of lines in the folder

// Appends each line and its LF to `name` in the folder (made when
// missing), each in one write in append mode, so that lines of processes
// appending at once never interleave; copies of the program take turns
// under a lock of the file. A file that has reached `rotate_at` bytes (0:
// never) first becomes `name`.1, the one before it going; of two processes
// that find it full at once only one rotates it.
bool AppendLines(const std::string& folder, std::string_view name, const std::vector<std::string>& lines,
                 uint64_t rotate_at, std::string& problem);

// ---------------------------------------------------------------------
// The trash

// Moves the file at a DOS path into `trash_dir` (a subfolder made by the
// caller) instead of erasing it. The DOS layer's rules for an erase hold:
// a read-only file, or one another process holds open, stays (5). It keeps
// its host name or, when the trash holds that name already, gets ".1",
// ".2", ... after it. Across file systems it is copied (its time stamp
// kept), committed, and only then erased; should the erase fail, the copy
// goes again. The DOS error code; `stored_as` is the name it got,
// `problem` the host's reason for a failure.
uint16_t MoveToTrash(std::string_view dos_path, const std::string& trash_dir, std::string& stored_as,
                     std::string& problem);

struct TrashItem {
  std::string name;
  uint64_t size = 0;
  int64_t moved_at = 0;  // seconds since the epoch
};
std::vector<TrashItem> TrashItems(const std::string& trash_dir);

// Files moved to the trash more than `days` days ago go (0: none ever go).
void EmptyTrashOlderThan(const std::string& trash_dir, uint32_t days);

// ---------------------------------------------------------------------
// Fault injection for tests: the n-th operation of a kind (counted from 1
// after this call) on files in the folder fails with the errno value.
enum class FaultOp { Create, Write, Commit, Rename };
void InjectFault(FaultOp op, int nth, int error);
void ClearFaults();

}  // namespace platform::own_folder
