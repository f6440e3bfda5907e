#pragma once
// An archive of every format read here, made on the spot: by the Debian
// tools that write the format (7z, arj, arc, lha, gcab, tar; ./run
// installs them), by libarchive for ZIP, and by our own writers where no
// Debian 12 tool writes the format (RAR 4, RAR 5, ZOO, PAK).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/archive/archive_writers.h"
#include "platform/archive/zip_fixtures.h"

namespace tool_archives {

namespace fs = std::filesystem;
using archive_writers::StoredMember;

struct Format {
  const char* name;       // also the file's extension
  // Run in the staging directory, OUT the archive, FILES the member paths
  // (added at the end when not named); empty: one of our writers.
  const char* command;
  bool has_folders = true;
};

inline const std::vector<Format>& Formats() {
  static const std::vector<Format> formats = {
      {"ZIP", ""},
      {"7Z", "7z a -bd -bso0 -bsp0 OUT"},
      {"RAR", ""},   // RAR 4
      {"RAR5", ""},  // named .RAR on a board
      {"LZH", "lha aq OUT"},
      {"CAB", "gcab -c OUT"},
      {"TAR", "tar cf OUT"},
      {"TGZ", "tar czf OUT"},
      {"TBZ", "tar cjf OUT"},
      {"TXZ", "tar cJf OUT"},
      {"ARJ", "arj a -y -i OUT >/dev/null"},
      {"ARC", "arc a OUT >/dev/null", false},
      {"PAK", "", false},
      {"ZOO", ""},
  };
  return formats;
}

// The extension a board file of this format takes.
inline std::string Extension(const Format& format) {
  return std::string(format.name) == "RAR5" ? "RAR" : format.name;
}

// The archive's bytes.
inline std::string Make(const Format& format, const std::vector<StoredMember>& members) {
  const std::string name = format.name;
  if (name == "RAR") return archive_writers::Rar4(members);
  if (name == "RAR5") return archive_writers::Rar5(members);
  if (name == "PAK") return archive_writers::Pak(members);
  if (name == "ZOO") return archive_writers::Zoo(members);
  zip_fixtures::TempDir stage;
  const fs::path out = stage.path / ("out." + name);
  if (name == "ZIP") {
    std::vector<zip_fixtures::Member> zipped;
    for (const StoredMember& m : members) zipped.push_back({m.path, m.data});
    zip_fixtures::WriteZip(out, zipped);
    return zip_fixtures::ReadBytes(out);
  }
  std::string paths;
  for (const StoredMember& m : members) {
    const fs::path file = stage.path / "in" / m.path;
    fs::create_directories(file.parent_path());
    zip_fixtures::WriteBytes(file, m.data);
    paths += " '" + m.path + "'";
  }
  std::string command = format.command;
  if (command.find("FILES") == std::string::npos) command += " FILES";
  command.replace(command.find("FILES"), 5, paths);
  for (size_t at = command.find("OUT"); at != std::string::npos; at = command.find("OUT", at + 1)) {
    command.replace(at, 3, "'" + out.string() + "'");
  }
  const std::string line = "cd '" + (stage.path / "in").string() + "' && " + command;
  EXPECT_EQ(std::system(line.c_str()), 0) << line << " (./run installs the tools)";
  return zip_fixtures::ReadBytes(out);
}

}  // namespace tool_archives
