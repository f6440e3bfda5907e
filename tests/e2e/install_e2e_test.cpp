// ./run install as a packager runs it: a prefix chosen at install time,
// everything under a staging directory, the program stripped.
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "e2e/e2e_board.h"
#include "e2e/tmux_session.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;

const std::string kSource = ROZODEDU_SOURCE_DIR;
const std::string kProgram = ROZODEDU_PROGRAM;

template <class T>
T Field(const std::string& bytes, uint64_t at) {
  T value{};
  if (at + sizeof(T) <= bytes.size()) std::memcpy(&value, bytes.data() + at, sizeof(T));
  return value;
}

// The section names of a 64-bit little-endian ELF file; empty when it is
// none.
std::vector<std::string> SectionNames(const std::string& path) {
  const std::string elf = ReadHostFile(path);
  if (elf.size() < 64 || elf.compare(0, 4, "\x7f" "ELF") != 0 || elf[4] != 2 || elf[5] != 1) return {};
  const auto table = Field<uint64_t>(elf, 0x28);
  const auto entry_size = Field<uint16_t>(elf, 0x3A);
  const auto count = Field<uint16_t>(elf, 0x3C);
  const auto names_index = Field<uint16_t>(elf, 0x3E);
  const auto names_at = Field<uint64_t>(elf, table + uint64_t{names_index} * entry_size + 0x18);
  std::vector<std::string> names;
  for (uint16_t i = 0; i < count; ++i) {
    const auto name = Field<uint32_t>(elf, table + uint64_t{i} * entry_size);
    if (names_at + name < elf.size()) names.emplace_back(elf.c_str() + names_at + name);
  }
  return names;
}

bool Has(const std::vector<std::string>& names, const std::string& name) {
  for (const std::string& n : names) {
    if (n == name) return true;
  }
  return false;
}

class InstallE2E : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!fs::exists(kProgram)) GTEST_SKIP() << kProgram << " is not built";
    char pattern[] = "/tmp/rozodedu-install-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    stage_ = pattern;
  }
  void TearDown() override {
    std::error_code ignored;
    if (!stage_.empty()) fs::remove_all(stage_, ignored);
  }
  std::string stage_;
};

TEST_F(InstallE2E, PrefixAndDestdirGiveAStrippedProgramAndTheManPage) {
  // build/ was configured without a prefix: the one given now counts.
  setenv("PREFIX", "/opt/rozodedu", 1);
  setenv("DESTDIR", stage_.c_str(), 1);
  int code = -1;
  const std::string printed = RunCapture({kSource + "/run", "install"}, &code);
  ASSERT_EQ(code, 0) << printed;

  const std::string program = stage_ + "/opt/rozodedu/bin/rozodedu";
  const std::string manual = stage_ + "/opt/rozodedu/share/man/man1/rozodedu.1";
  ASSERT_TRUE(fs::exists(program)) << printed;
  EXPECT_EQ(ReadHostFile(manual), ReadHostFile(kSource + "/rozodedu.1"));
  EXPECT_FALSE(fs::exists(stage_ + "/usr")) << "nothing outside the prefix";
  EXPECT_EQ(access(program.c_str(), X_OK), 0);

  // The build keeps its debug data; the installed copy has neither that
  // nor a symbol table, and still runs.
  ASSERT_TRUE(Has(SectionNames(kProgram), ".debug_info")) << "build/ is expected to be RelWithDebInfo";
  const std::vector<std::string> sections = SectionNames(program);
  ASSERT_FALSE(sections.empty()) << "not an ELF file";
  EXPECT_FALSE(Has(sections, ".debug_info"));
  EXPECT_FALSE(Has(sections, ".symtab"));
  EXPECT_LT(fs::file_size(program), fs::file_size(kProgram) / 2);
  EXPECT_EQ(RunCapture({program, "--version"}, &code), "rozodedu 2.55\n");
  EXPECT_EQ(code, 0);
}

}  // namespace
}  // namespace e2e
