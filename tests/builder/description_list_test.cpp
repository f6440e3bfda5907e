// Lists of descriptions: the DESCRIPT.ION form and the FILES.BBS form of
// other boards, taken apart into one text per file, with the lines that
// cannot be used reported by number.
#include "builder/description_list.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace {

using builder::DescriptionList;
using builder::ListProblem;
using builder::ParseDescriptionList;

// Binary mode keeps line ends and code page bytes as they are on disk. A file that cannot be
// opened is not reported here: the result is an empty string, so the caller has to check for text
// it knows is there.
std::string ReadFixture(const std::string& name) {
  std::ifstream in(std::string(ROZODEDU_SOURCE_DIR) + "/tests/builder/data/" + name, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// Pairs compare with == and show their values in a failure message. The order is kept, so an
// expected list must name the problems in the order the parser reports them.
std::vector<std::pair<uint32_t, std::string>> Problems(const std::vector<ListProblem>& problems) {
  std::vector<std::pair<uint32_t, std::string>> out;
  for (const ListProblem& problem : problems) out.emplace_back(problem.line, problem.reason);
  return out;
}

TEST(DescriptionList, AFilesBbsOfAnotherBoardWithLfEndsAndLowerCaseNames) {
  const std::string bytes = ReadFixture("FILES.BBS");
  // These two checks guard the fixture itself. The first stops the test when the file was not
  // read, and proves the names start out in lower case; the second proves no CR crept in, for
  // instance through line end conversion, which would leave bare LF ends untested.
  ASSERT_NE(bytes.find("arcview.zip"), std::string::npos);
  ASSERT_EQ(bytes.find('\r'), std::string::npos);
  std::vector<ListProblem> problems;
  const DescriptionList list = ParseDescriptionList(bytes, problems);
  // The whole map is compared, so an extra entry fails as a missing one does. Keys are upper case:
  // arcview.zip in the file becomes ARCVIEW.ZIP.
  EXPECT_EQ(list.by_name, (std::map<std::string, std::string, std::less<>>{
                              {"ARCVIEW.ZIP",
                               "ArcView 3.1 - views and extracts ZIP, ARJ and LZH archives from a menu, "
                               "with a built-in text viewer and printing. Shareware, registration $15."},
                              {"QMODEM.ZIP", "QModem 4.5 terminal program with a dialing directory and "
                                             "ZModem transfers."},
                              {"README.TXT", "Read this first: the rules of the board"},
                              {"CHESS.EXE", "Chess against the computer, eight levels of play"},
                              {"HEXVIEW.COM", "Hex viewer"},
                              {"LISTER.COM", "Lists text files of any size, with search."},
                          }));
  EXPECT_EQ(Problems(problems), (std::vector<std::pair<uint32_t, std::string>>{
                                    {1, "'====' is not a DOS file name"},
                                    {14, "'very-long-name.zip' is not a DOS file name"},
                                    {16, "CHESS.EXE is described again; the first description is used"},
                                    {17, "'[end' is not a DOS file name"},
                                }));
  // The lookup ignores case as well, and a name that is not in the list gives nullopt.
  EXPECT_EQ(builder::FindDescription(list, "Lister.Com"), "Lists text files of any size, with search.");
  EXPECT_EQ(builder::FindDescription(list, "LONG NAME.TXT"), std::nullopt);
}

TEST(DescriptionList, TheDescriptIonFormAndItsOddities) {
  struct Case {
    const char* what;
    std::string bytes;
    std::map<std::string, std::string, std::less<>> expected;
    std::vector<std::pair<uint32_t, std::string>> problems;
  };
  using namespace std::string_literals;
  const std::vector<Case> cases = {
      {"CR LF lines, one blank after the name",
       "a.zip First archive\r\nb.txt  Second, with two blanks\r\n",
       {{"A.ZIP", "First archive"}, {"B.TXT", "Second, with two blanks"}},
       {}},
      {"a lone CR ends a line too", "a.zip One\rb.zip Two", {{"A.ZIP", "One"}, {"B.ZIP", "Two"}}, {}},
      {"4DOS's own data behind a 04h byte is dropped", "a.zip Archive\x04\xC2\x01\r\n",
       {{"A.ZIP", "Archive"}},
       {}},
      {"a quoted name that is an 8.3 name is used", "\"a.zip\" Quoted name\r\n", {{"A.ZIP", "Quoted name"}}, {}},
      {"an unclosed quote is reported", "\"a.zip Quoted\r\nb.zip Fine\r\n",
       {{"B.ZIP", "Fine"}},
       {{1, "the quoted name '\"a.zip Quoted' has no closing quote"}}},
      {"nothing after a 1Ah byte counts", "a.zip Kept\r\n\x1A" "b.zip Not read\r\n", {{"A.ZIP", "Kept"}}, {}},
      {"a further line with no file before it", "  | orphan text\r\na.zip Fine\r\n",
       {{"A.ZIP", "Fine"}},
       {{1, "a further line of a description with no file name before it"}}},
      {"a blank line ends a description", "a.zip First\r\n\r\n   more\r\n",
       {{"A.ZIP", "First"}},
       {{3, "a further line of a description with no file name before it"}}},
      {"tabs count as blanks", "a.zip\tTabbed\tdescription\r\n\t|\tgoes on\r\n",
       {{"A.ZIP", "Tabbed description goes on"}},
       {}},
      {"a name alone is no description", "a.zip\r\nb.zip  \r\n", {{"A.ZIP", ""}, {"B.ZIP", ""}}, {}},
      {"board text stays code page 437", "a.zip Caf\x82 \xDA\xC4\xBF\r\n"s, {{"A.ZIP", "Caf\x82 \xDA\xC4\xBF"}}, {}},
  };
  // Each row gets a fresh problem vector, so reports cannot carry over from one row to the next;
  // `what` names the row that failed.
  for (const Case& c : cases) {
    std::vector<ListProblem> problems;
    const DescriptionList list = ParseDescriptionList(c.bytes, problems);
    EXPECT_EQ(list.by_name, c.expected) << c.what;
    EXPECT_EQ(Problems(problems), c.problems) << c.what;
  }
  // The table shows that a name alone is stored with an empty text. The lookup turns that into
  // nullopt, so a caller sees no description instead of a blank one.
  std::vector<ListProblem> problems;
  EXPECT_EQ(builder::FindDescription(ParseDescriptionList("a.zip\r\n", problems), "A.ZIP"), std::nullopt);
}

}  // namespace
