#include "shell/cli/json.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using shell::cli::JsonObject;

TEST(Json, BoardTextGoesOutAsTheGlyphsOfCodePage437) {
  using namespace std::string_literals;
  // A box corner, a smiling face (01h), e acute, a quote and a backslash,
  // ESC as its arrow glyph: no byte of the board text reaches the JSON raw.
  EXPECT_EQ(shell::cli::JsonText("\xDA\x01\x82\"\\\x1B"), "\"\u250C\u263A\u00E9\\\"\\\\\u2190\"");
  EXPECT_EQ(shell::cli::JsonText("A\0B"s), "\"A B\"");
}

TEST(Json, OwnTextsAreEscapedNotTranslated) {
  EXPECT_EQ(shell::cli::JsonUtf8("/srv/bbs \u00E9\n\t\x01"), "\"/srv/bbs \u00E9\\n\\t\\u0001\"");
}

TEST(Json, AnObjectKeepsItsFieldsInOrder) {
  JsonObject entry;
  entry.Text("name", "A.ZIP").Null("size").Utf8("size_text", "12x").Bool("ok", false);
  JsonObject area;
  area.Area(3, "Shareware CD", true).Number("files", -1).Raw("entries",
                                                             shell::cli::JsonArray({entry.Json()}));
  EXPECT_EQ(area.Json(),
            "{\"number\":3,\"name\":\"Shareware CD\",\"kind\":\"cd-rom\",\"files\":-1,"
            "\"entries\":[{\"name\":\"A.ZIP\",\"size\":null,\"size_text\":\"12x\",\"ok\":false}]}");
  EXPECT_EQ(JsonObject().Area(1, "New", false).Json(),
            "{\"number\":1,\"name\":\"New\",\"kind\":\"disk\"}");
  EXPECT_EQ(shell::cli::JsonArray({}), "[]");
}

}  // namespace
