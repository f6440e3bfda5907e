#pragma once
// JSON for the command line's machine-readable output (--json lines,
// history --json, export --format json). Texts of the board are code page
// 437 bytes and go out as UTF-8 through the program's glyph table, so
// every byte, control bytes included, comes out as the glyph the screen
// shows for it. Field names are stable: the man page documents them.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace shell::cli {

// A quoted JSON string of CP437 text.
std::string JsonText(std::string_view cp437);
// The same, appended: for long documents, one table lookup a byte.
void AppendJsonText(std::string& out, std::string_view cp437);
// A quoted JSON string of text that is UTF-8 already (host paths,
// messages of the program's own).
std::string JsonUtf8(std::string_view utf8);

// One object, built field by field in the order given.
struct JsonObject {
  std::string body;

  JsonObject& Text(std::string_view key, std::string_view cp437);
  JsonObject& Utf8(std::string_view key, std::string_view utf8);
  JsonObject& Number(std::string_view key, int64_t value);
  JsonObject& Bool(std::string_view key, bool value);
  JsonObject& Null(std::string_view key);
  // A value that is JSON already: a nested object or an array.
  JsonObject& Raw(std::string_view key, std::string_view json);
  // The area fields every record about an area carries: number, name and
  // kind ("disk" or "cd-rom").
  JsonObject& Area(uint16_t number, std::string_view name_cp437, bool cd_rom);

  std::string Json() const;  // {...}
};

// An array of values that are JSON already.
std::string JsonArray(const std::vector<std::string>& values);

}  // namespace shell::cli
