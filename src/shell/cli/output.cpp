#include "shell/cli/output.h"

#include "platform/clock.h"
#include "platform/console/cp437.h"
#include "platform/host/host_files.h"
#include "shell/cli/json.h"

namespace shell::cli {

namespace {

bool OnStandardOutput(const OutputOptions& options, LineKind kind) {
  switch (kind) {
    case LineKind::Detail: return options.verbosity == Verbosity::Verbose;
    case LineKind::Change:
    case LineKind::Problem: return true;
    case LineKind::Summary:
    case LineKind::ProblemSummary: return options.verbosity != Verbosity::Quiet;
  }
  return true;
}

// A JSON object's fields behind "time" and the command's own.
std::string StampedJson(std::string_view stamp, std::string_view json) {
  std::string line = "{\"time\":" + JsonUtf8(stamp);
  if (json.size() > 2) line += "," + std::string(json.substr(1));
  else line += "}";
  return line;
}

void Log(Output& output, const std::string& line_utf8) {
  const std::string stamp = platform::LocalTimeStamp();
  const std::string line = output.options.json ? StampedJson(stamp, line_utf8)
                                               : stamp + " " + output.command + " " + line_utf8;
  std::string problem;
  if (platform::host_files::AppendBytes(output.options.log_path, line + "\n", problem)) return;
  if (!output.log_failed) {
    output.io->err << "rozodedu: cannot write to the log " << output.options.log_path << ": " << problem
                   << '\n';
  }
  output.log_failed = true;
}

}  // namespace

void Emit(Output& output, LineKind kind, std::string_view text_cp437, std::string_view json) {
  const std::string text = platform::Cp437ToUtf8(text_cp437);
  // Each line goes out whole in one write: runs that share a file (a
  // cron job's log, its mail) never interleave inside a line, and where
  // standard output and error go to one file they stay in order.
  if (OnStandardOutput(output.options, kind)) {
    const std::string line = output.options.json ? std::string(json) : text;
    output.io->out << (line + '\n') << std::flush;
    if (!output.options.log_path.empty()) Log(output, line);
  }
  if (kind == LineKind::Problem || kind == LineKind::ProblemSummary) {
    output.io->err << (text + '\n') << std::flush;
  }
}

}  // namespace shell::cli
