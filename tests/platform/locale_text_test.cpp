// Command-line text in the user's character set, as code page 437 bytes;
// and the time stamp of log lines.
#include "platform/locale_text.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>

#include "platform/clock.h"

namespace {

TEST(LocaleText, EachCharacterSetComesOutAsTheSameCodePage437Bytes) {
  struct Case {
    const char* charset;
    std::string text;
    std::string cp437;
  };
  const std::vector<Case> cases = {
      {"UTF-8", "Caf\xC3\xA9 f\xC3\xBCr \xE2\x94\x8C", "Caf\x82 f\x81r \xDA"},
      {"ISO-8859-1", "Caf\xE9 f\xFCr", "Caf\x82 f\x81r"},
      {"ISO-8859-15", "\xA4 5", "? 5"},  // the euro sign has no byte in code page 437
      // The C locale: a cron job's script in UTF-8 still means its letters.
      {"ANSI_X3.4-1968", "f\xC3\xBCr *", "f\x81r *"},
      {"UTF-8", "games*", "games*"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(platform::CharsetTextToCp437(c.text, c.charset), c.cp437) << c.charset << " " << c.text;
  }
}

TEST(LocaleText, TheLocaleOfTheEnvironmentIsTheOneUsed) {
  const char* previous = std::getenv("LC_ALL");
  const std::string saved = previous ? previous : "";
  setenv("LC_ALL", "C.UTF-8", 1);
  EXPECT_EQ(platform::LocaleTextToCp437("\xC3\x9F"), "\xE1");
  setenv("LC_ALL", "C", 1);
  EXPECT_EQ(platform::LocaleTextToCp437("\xC3\x9F"), "\xE1");
  if (previous) {
    setenv("LC_ALL", saved.c_str(), 1);
  } else {
    unsetenv("LC_ALL");
  }
}

TEST(Clock, TheLocalTimeStampIsIso8601WithItsOffset) {
  const std::regex form(R"(\d{4}-(0[1-9]|1[0-2])-\d\dT\d\d:\d\d:\d\d[+-]\d\d:\d\d)");
  const std::string stamp = platform::LocalTimeStamp();
  EXPECT_TRUE(std::regex_match(stamp, form)) << stamp;
  setenv("TZ", "UTC0", 1);
  tzset();
  EXPECT_EQ(platform::LocalTimeStamp().substr(19), "+00:00");
  unsetenv("TZ");
  tzset();
}

}  // namespace
