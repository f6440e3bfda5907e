#include "platform/archive/command_interpreter.h"

#include <string>
#include <vector>

#include "platform/console/console.h"
#include "platform/dos/dos.h"
#include "platform/archive/pkunzip.h"

namespace platform {
namespace {

std::vector<std::string_view> SplitOnBlanks(std::string_view text) {
  std::vector<std::string_view> words;
  size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    size_t start = i;
    while (i < text.size() && text[i] != ' ' && text[i] != '\t') ++i;
    if (i > start) words.push_back(text.substr(start, i - start));
  }
  return words;
}

std::string Upper(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

// "PKUNZIP", "pkunzip.exe" and "C:\PKWARE\PKUNZIP.EXE" all name it.
bool NamesPkunzip(std::string_view word) {
  size_t cut = word.find_last_of("\\:");
  std::string name = Upper(cut == std::string_view::npos ? word : word.substr(cut + 1));
  return name == "PKUNZIP" || name == "PKUNZIP.EXE" || name == "PKUNZIP.COM";
}

// The current directory as a DOS path ("C:\BBS").
std::string CurrentDosDir() {
  std::string dir;
  if (dos::GetCurrentDir(0, dir) != dos::kOk) return {};
  return std::string(1, static_cast<char>('A' + dos::CurrentDrive())) + ":\\" + dir;
}

// PKUNZIP [switches] archive member...: switches begin with - or /, "o"
// among them allows overwriting; an archive named without extension is
// .ZIP. Each named member goes into the current directory, or to the
// capture. Without member names nothing is extracted: we never unpack a
// whole upload.
void Pkunzip(const std::vector<std::string_view>& args, MemberCapture* capture) {
  bool overwrite = false;
  std::string archive;
  std::vector<std::string> members;
  for (std::string_view arg : args) {
    if (arg.front() == '-' || arg.front() == '/') {
      if (Upper(arg).find('O', 1) != std::string::npos) overwrite = true;
    } else if (archive.empty()) {
      archive = std::string(arg);
    } else {
      members.push_back(Upper(arg));
    }
  }
  if (archive.empty()) return;
  size_t name_start = archive.find_last_of("\\:");
  name_start = name_start == std::string::npos ? 0 : name_start + 1;
  if (archive.find('.', name_start) == std::string::npos) archive += ".ZIP";

  // Only plain DOS names are taken: nothing else could become a file of
  // the current directory.
  std::erase_if(members, [](const std::string& member) {
    return !dos::IsDosName(member) || member.find_first_of("*?") != std::string::npos;
  });
  std::string archive_host = dos::HostPath(archive);
  if (archive_host.empty() || members.empty()) return;
  ExtractOptions options;
  options.overwrite = overwrite;
  if (capture != nullptr) {
    options.zip_only = capture->zip_only;
    std::vector<ExtractedMember> found = ReadMembers(archive_host, members, options);
    for (size_t i = 0; i < members.size(); ++i) capture->members.push_back({members[i], std::move(found[i])});
    return;
  }
  std::string target_host = dos::HostPath(CurrentDosDir());
  if (target_host.empty()) return;
  for (const std::string& member : members) ExtractMember(archive_host, member, target_host, options);
}

}  // namespace

void RunCommandInterpreter(std::string_view command_tail, MemberCapture* capture) {
  std::vector<std::string_view> words = SplitOnBlanks(command_tail);
  if (words.size() < 2 || Upper(words[0]) != "/C") return;
  if (!NamesPkunzip(words[1])) {
    WriteLn("Bad command or file name");
    return;
  }
  Pkunzip(std::vector<std::string_view>(words.begin() + 2, words.end()), capture);
}

}  // namespace platform
