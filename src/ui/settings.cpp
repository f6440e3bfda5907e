/*
 * Parses the settings text and caches the result for the run. CurrentSettings loads on first use:
 * it finds the folder from StartDir, hands the file's text to ParseSettings, which feeds it line
 * by line to TakeLine, and then lets the environment override generations. A line that fails
 * leaves its field untouched and adds a message to problems, and parsing goes on. SetSettings
 * fills the same cache directly; ForgetSettings empties it.
 */
#include "ui/settings.h"

#include <charconv>
#include <cstdlib>
#include <optional>

#include "platform/host/own_folder.h"
#include "ui/program_state.h"

namespace ui {

namespace {

std::string_view Trim(std::string_view text) {
  // ParseSettings cuts at '\n' only, so a CRLF file leaves a '\r' here to strip.
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

std::string Lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

std::optional<bool> OnOff(const std::string& word) {
  if (word == "on" || word == "yes" || word == "true") return true;
  if (word == "off" || word == "no" || word == "false") return false;
  return std::nullopt;
}

// The whole word must be digits that fit 32 bits: "10x" stops before the x, and "-1" or 4294967296
// fails, all giving nullopt.
std::optional<uint32_t> Count(const std::string& word) {
  uint32_t value = 0;
  const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
  if (error != std::errc() || end != word.data() + word.size() || word.empty()) return std::nullopt;
  return value;
}

// One `key = value` line into the settings; the reason when it cannot be.
std::string TakeLine(std::string_view line, Settings& settings) {
  const size_t equals = line.find('=');
  if (equals == std::string_view::npos) return "no '=' in the line";
  const std::string key = Lower(Trim(line.substr(0, equals)));
  const std::string value = Lower(Trim(line.substr(equals + 1)));
  if (key == "generations") {
    if (value == "off") {
      settings.generations = 0;
      return {};
    }
    if (const auto n = Count(value)) {
      settings.generations = *n;
      return {};
    }
    return "generations takes a number or off";
  }
  if (key == "trash") {
    if (const auto on = OnOff(value)) {
      settings.trash = *on;
      return {};
    }
    return "trash takes on or off";
  }
  if (key == "trash_days" || key == "journal_max_kib") {
    const auto n = Count(value);
    if (!n) return key + " takes a number";
    (key == "trash_days" ? settings.trash_days : settings.journal_max_kib) = *n;
    return {};
  }
  if (key == "archives") {
    if (value == "all" || value == "zip") {
      settings.zip_only = value == "zip";
      return {};
    }
    return "archives takes all or zip";
  }
  return "unknown setting '" + key + "'";
}

// Empty means not loaded yet, which differs from loaded with defaults.
std::optional<Settings>& Loaded() {
  static std::optional<Settings> settings;
  return settings;
}

}  // namespace

Settings ParseSettings(std::string_view text) {
  Settings settings;
  size_t number = 0;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    // Counted before blank and comment lines are skipped, so messages match the file's own
    // numbering.
    ++number;
    const size_t hash = line.find('#');
    line = Trim(line.substr(0, hash));
    if (line.empty()) continue;
    // A key given twice keeps its last readable value.
    const std::string problem = TakeLine(line, settings);
    if (!problem.empty()) settings.problems.push_back("line " + std::to_string(number) + ": " + problem);
  }
  return settings;
}

const Settings& CurrentSettings() {
  auto& loaded = Loaded();
  if (!loaded) {
    std::string problem;
    // StartDir must be set before the first call, since the result is cached.
    const std::string folder = platform::own_folder::Locate(State().StartDir);
    const auto text = platform::own_folder::ReadSmallFile(folder, "settings", problem);
    loaded = text ? ParseSettings(*text) : Settings{};
    if (!problem.empty()) loaded->problems.push_back("cannot read it: " + problem);
    const char* generations = std::getenv("ROZODEDU_GENERATIONS");
    // Applied after the file so that it wins; values other than off, in either case, change
    // nothing.
    if (generations != nullptr && Lower(generations) == "off") loaded->generations = 0;
  }
  return *loaded;
}

void SetSettings(const Settings& settings) { Loaded() = settings; }

// Destroys the cached object, so a reference kept from CurrentSettings must not be used
// afterwards.
void ForgetSettings() { Loaded().reset(); }

}  // namespace ui
