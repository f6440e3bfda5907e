#include "platform/archive/unzip_child.h"

#include "platform/archive/child_process.h"

namespace platform::detail {
namespace {

std::optional<std::string> FindUnzip(const ExtractOptions& options) {
  static const std::vector<std::string> kFixed = {"/usr/bin/unzip", "/bin/unzip", "/usr/local/bin/unzip"};
  return FindProgram(options.unzip_candidates.empty() ? kFixed : options.unzip_candidates);
}

// unzip takes member names as wildcard patterns and reads options after
// the archive name too: escape the pattern characters, refuse what cannot
// be said safely. libarchive shows the backslashes of DOS-made archives as
// slashes, unzip does not: a slash matches either.
std::optional<std::string> UnzipPattern(std::string_view stored) {
  if (stored.empty() || stored.front() == '-') return std::nullopt;
  std::string pattern;
  for (char c : stored) {
    auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || u > 0x7E || c == '\\') return std::nullopt;
    if (c == '/') {
      pattern += "[/\\\\]";
      continue;
    }
    if (c == '*' || c == '?' || c == '[' || c == ']') pattern += '\\';
    pattern += c;
  }
  return pattern;
}

}  // namespace

ExtractedMember RunUnzip(const std::string& archive_host_path, std::string_view stored_name,
                         const ExtractOptions& options) {
  std::optional<std::string> program = FindUnzip(options);
  std::optional<std::string> pattern = UnzipPattern(stored_name);
  if (!program || !pattern || archive_host_path.empty()) return {ExtractOutcome::kNoReader, {}};
  // A relative archive name starting with '-' must not read as an option.
  std::string archive_arg = archive_host_path.front() == '/' ? archive_host_path : "./" + archive_host_path;

  ChildLimits limits;
  limits.timeout_ms = options.unzip_timeout_ms;
  limits.file_size_limit = 0;  // its output goes to a pipe, never a file
  std::string out;
  const ChildResult run = RunChild(*program, {"unzip", "-p", "--", archive_arg, *pattern}, limits,
                                   [&](std::string_view piece) {
                                     out.append(piece.substr(0, options.cap - out.size()));
                                     return out.size() < options.cap;
                                   });
  if (run.timed_out) return {ExtractOutcome::kTimedOut, {}};
  // Killed on purpose when cut: what was read is the member's start.
  if (!run.started || (!run.stopped && !run.ExitedWith(0))) return {ExtractOutcome::kDamaged, {}};
  return {ExtractOutcome::kExtracted, std::move(out)};
}

}  // namespace platform::detail
