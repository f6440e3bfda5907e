#include "shell/cli/json.h"

#include <array>
#include <cstdio>

#include "platform/console/cp437.h"

namespace shell::cli {

namespace {

// Escapes UTF-8 text for the inside of a JSON string. Control characters
// that reach here (only from UTF-8 input) are written as \u escapes.
void AppendEscaped(std::string& out, std::string_view utf8) {
  for (const char c : utf8) {
    const auto byte = static_cast<unsigned char>(c);
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (byte < 0x20 || byte == 0x7F) {
          char escape[8];
          std::snprintf(escape, sizeof escape, "\\u%04x", byte);
          out += escape;
        } else {
          out += c;
        }
    }
  }
}

// Each byte's glyph as the inside of a JSON string: built once. Control
// bytes are glyphs already, so only the quote and the backslash need an
// escape; printable ASCII but those two stands for itself.
struct JsonGlyphTable {
  std::array<std::string, 256> text;
  std::array<bool, 256> as_is{};
};

const JsonGlyphTable& JsonGlyphs() {
  static const JsonGlyphTable glyphs = [] {
    JsonGlyphTable table;
    for (int byte = 0; byte < 256; ++byte) {
      AppendEscaped(table.text[byte], platform::Cp437ToUtf8(std::string(1, static_cast<char>(byte))));
      table.as_is[byte] = byte >= 0x20 && byte < 0x7F && byte != '"' && byte != '\\';
    }
    return table;
  }();
  return glyphs;
}

}  // namespace

void AppendJsonText(std::string& out, std::string_view cp437) {
  const JsonGlyphTable& glyphs = JsonGlyphs();
  out += '"';
  size_t at = 0;
  while (at < cp437.size()) {
    size_t run = at;
    while (run < cp437.size() && glyphs.as_is[static_cast<unsigned char>(cp437[run])]) ++run;
    out.append(cp437.data() + at, run - at);
    if (run == cp437.size()) break;
    out += glyphs.text[static_cast<unsigned char>(cp437[run])];
    at = run + 1;
  }
  out += '"';
}

std::string JsonUtf8(std::string_view utf8) {
  std::string out = "\"";
  AppendEscaped(out, utf8);
  out += '"';
  return out;
}

std::string JsonText(std::string_view cp437) { return JsonUtf8(platform::Cp437ToUtf8(cp437)); }

JsonObject& JsonObject::Raw(std::string_view key, std::string_view json) {
  if (!body.empty()) body += ',';
  body += JsonUtf8(key);
  body += ':';
  body += json;
  return *this;
}

JsonObject& JsonObject::Text(std::string_view key, std::string_view cp437) {
  return Raw(key, JsonText(cp437));
}

JsonObject& JsonObject::Utf8(std::string_view key, std::string_view utf8) {
  return Raw(key, JsonUtf8(utf8));
}

JsonObject& JsonObject::Number(std::string_view key, int64_t value) {
  return Raw(key, std::to_string(value));
}

JsonObject& JsonObject::Bool(std::string_view key, bool value) {
  return Raw(key, value ? "true" : "false");
}

JsonObject& JsonObject::Null(std::string_view key) { return Raw(key, "null"); }

JsonObject& JsonObject::Area(uint16_t number, std::string_view name_cp437, bool cd_rom) {
  return Number("number", number).Text("name", name_cp437).Utf8("kind", cd_rom ? "cd-rom" : "disk");
}

std::string JsonObject::Json() const { return "{" + body + "}"; }

std::string JsonArray(const std::vector<std::string>& values) {
  std::string out = "[";
  for (size_t i = 0; i < values.size(); ++i) {
    if (i != 0) out += ',';
    out += values[i];
  }
  out += ']';
  return out;
}

}  // namespace shell::cli
