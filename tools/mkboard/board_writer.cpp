// The board description is read in three steps: lines into statements
// (tokens and attached text blocks), statements into a plan of host
// writes with every byte already built, and the plan onto the disk. Only
// the last step touches the file system, so a description that fails to
// parse writes nothing.
#include "mkboard/board_writer.h"

#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <stdexcept>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace mkboard {
namespace {

// Ends the run with an exception that names the line, counted from 1. Because it never returns,
// EolOf and ParseMethod can close on a call to it without a return value.
[[noreturn]] void Fail(int line, const std::string& message) {
  throw std::runtime_error("line " + std::to_string(line) + ": " + message);
}

// ---------------------------------------------------------------------
// Lines into statements.

struct Token {
  std::string key;    // empty for a positional token
  std::string value;  // escapes already resolved
  bool quoted = false;
};

struct Statement {
  int line = 0;
  std::string keyword;
  std::vector<Token> tokens;
  // Kept apart from block_lines because a block closed by the very next line has no lines and is
  // still a block: it counts as a content source in ContentOf.
  bool has_block = false;
  std::vector<std::string> block_lines;  // escapes resolved unless raw
};

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Gives -1 for anything that is not a hexadecimal digit, which callers test for before they use
// the value.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Resolves \\ \" \' \r \n \t \xHH; any other backslash sequence is a
// mistake worth reporting rather than guessing at.
std::string Unescape(std::string_view text, int line) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c != '\\') {
      out += c;
      continue;
    }
    if (i + 1 >= text.size()) Fail(line, "backslash at the end of a text; write \\\\ for one backslash");
    char e = text[++i];
    switch (e) {
      case '\\': out += '\\'; break;
      case '"': out += '"'; break;
      case '\'': out += '\''; break;
      case 'r': out += '\r'; break;
      case 'n': out += '\n'; break;
      case 't': out += '\t'; break;
      case 'x': {
        // Both digits are looked up only if the text reaches that far, so a short \x4 at the end
        // fails instead of reading past it.
        int hi = i + 1 < text.size() ? HexDigit(text[i + 1]) : -1;
        int lo = i + 2 < text.size() ? HexDigit(text[i + 2]) : -1;
        if (hi < 0 || lo < 0) Fail(line, "\\x needs two hexadecimal digits");
        // For \x82, hi is 8 and lo is 2, which adds the single byte 130. i still stands on the x,
        // so it skips two digits and the loop's own step moves on from the last one.
        out += static_cast<char>(hi * 16 + lo);
        i += 2;
        break;
      }
      default:
        Fail(line, std::string("unknown escape \\") + e + " (known: \\\\ \\\" \\' \\r \\n \\t \\xHH)");
    }
  }
  return out;
}

// The description is ASCII: bytes of the board's code page are written
// with \xHH, so that no editor's encoding can change them unseen.
void CheckAscii(std::string_view text, int line) {
  for (char c : text) {
    // A plain char may be signed. Bytes from 0x80 up would then be negative and get the message
    // for control characters.
    auto u = static_cast<unsigned char>(c);
    if (u >= 0x80) Fail(line, "non-ASCII byte in the description; write it as \\xHH");
    if (u < 0x20 && c != '\t') Fail(line, "control character in the description; write it as \\xHH");
  }
}

bool IsKeyStart(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
bool IsKeyChar(char c) { return IsKeyStart(c) || (c >= '0' && c <= '9'); }

// Tells ReadStatements which line ends a text block. Quoting the tag, as in <<'EOF', makes the
// block raw, so its backslashes stay as written.
struct Heredoc {
  std::string tag;
  bool raw = false;
};

// Cuts one line into bare words, quoted texts and key=value pairs. A <<tag is handed back through
// heredoc and not as a token, since the block's lines lie outside this line. A blank or comment
// line gives no tokens.
std::vector<Token> Tokenize(std::string_view text, int line, std::optional<Heredoc>& heredoc) {
  std::vector<Token> tokens;
  size_t i = 0;
  while (true) {
    while (i < text.size() && IsBlank(text[i])) ++i;
    // A # starts a comment only where a new token could begin, so a#b stays one word. This test
    // comes before the heredoc test, which lets a comment follow <<EOF.
    if (i >= text.size() || text[i] == '#') break;
    if (heredoc) Fail(line, "nothing may follow <<" + heredoc->tag);
    Token token;
    // key=value: a name right before '=' (a DOS path never looks like one,
    // it has a colon after its drive letter).
    if (IsKeyStart(text[i])) {
      // The name is looked at ahead of time and i moves only if '=' comes right after it.
      // desc_lines=5 gives the key desc_lines and leaves 5 to be read as the value; a word without
      // '=' is read again from its start as a positional.
      size_t j = i;
      while (j < text.size() && IsKeyChar(text[j])) ++j;
      if (j < text.size() && text[j] == '=') {
        token.key = std::string(text.substr(i, j - i));
        i = j + 1;
      }
    }
    // After key= the line may be at its end or at a blank. The token then gets an empty value, so
    // cdlist= is allowed.
    if (i < text.size() && (text[i] == '"' || text[i] == '\'')) {
      char quote = text[i];
      size_t j = i + 1;
      while (j < text.size() && text[j] != quote) {
        // Steps over the character after a backslash so that \" does not close the text. Single
        // quotes know no escapes: 'C:\' ends at its second quote and keeps the backslash.
        if (quote == '"' && text[j] == '\\' && j + 1 < text.size()) ++j;
        ++j;
      }
      if (j >= text.size()) Fail(line, std::string("unterminated ") + (quote == '"' ? "\"text\"" : "'text'"));
      std::string_view inner = text.substr(i + 1, j - i - 1);
      token.value = quote == '"' ? Unescape(inner, line) : std::string(inner);
      token.quoted = true;
      i = j + 1;
      if (i < text.size() && !IsBlank(text[i]) && text[i] != '#') Fail(line, "a closing quote must be followed by a blank");
    } else {
      size_t j = i;
      while (j < text.size() && !IsBlank(text[j])) ++j;
      token.value = std::string(text.substr(i, j - i));
      i = j;
      // Only a bare word without a key opens a block. A quoted "<<EOF" or content=<<EOF is
      // ordinary text.
      if (token.key.empty() && token.value.rfind("<<", 0) == 0) {
        Heredoc h;
        h.tag = token.value.substr(2);
        // The length test keeps a tag of one lone quote from counting as both the opening and the
        // closing one. <<'' passes it, becomes empty and fails below.
        if (h.tag.size() >= 2 && h.tag.front() == '\'' && h.tag.back() == '\'') {
          h.tag = h.tag.substr(1, h.tag.size() - 2);
          h.raw = true;
        }
        if (h.tag.empty()) Fail(line, "<< needs an end tag, like <<EOF");
        heredoc = h;
        continue;
      }
    }
    tokens.push_back(std::move(token));
  }
  return tokens;
}

std::string_view TrimView(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

// Groups the lines into statements, each with the text block that belongs to it. Line numbers are
// the index plus 1, so a line is never dropped from the list, not even a blank one.
std::vector<Statement> ReadStatements(std::string_view description) {
  std::vector<std::string_view> lines;
  size_t start = 0;
  // The <= also takes what follows the last line break. A description ending in one gets an empty
  // last line, which yields no statement.
  while (start <= description.size()) {
    size_t end = description.find('\n', start);
    if (end == std::string_view::npos) end = description.size();
    std::string_view l = description.substr(start, end - start);
    if (!l.empty() && l.back() == '\r') l.remove_suffix(1);
    lines.push_back(l);
    start = end + 1;
  }
  std::vector<Statement> statements;
  for (size_t n = 0; n < lines.size(); ++n) {
    int line = static_cast<int>(n) + 1;
    // The check runs before escapes are resolved, so \xHH can still produce any byte.
    CheckAscii(lines[n], line);
    std::optional<Heredoc> heredoc;
    std::vector<Token> tokens = Tokenize(lines[n], line, heredoc);
    if (tokens.empty()) {
      if (heredoc) Fail(line, "<<" + heredoc->tag + " must follow a statement");
      continue;
    }
    Statement st;
    st.line = line;
    if (!tokens[0].key.empty() || tokens[0].quoted) Fail(line, "a statement begins with its keyword");
    st.keyword = tokens[0].value;
    st.tokens.assign(tokens.begin() + 1, tokens.end());
    if (heredoc) {
      st.has_block = true;
      bool closed = false;
      // This moves the outer loop's own index. The block's lines are used up here, and the outer
      // loop goes on behind the closing line.
      while (++n < lines.size()) {
        int block_line = static_cast<int>(n) + 1;
        // The end tag may be indented, because blanks around it are ignored. It is looked for in
        // raw blocks as well, so no block can hold its own tag alone on a line.
        if (TrimView(lines[n]) == heredoc->tag) {
          closed = true;
          break;
        }
        CheckAscii(lines[n], block_line);
        st.block_lines.push_back(heredoc->raw ? std::string(lines[n]) : Unescape(lines[n], block_line));
      }
      if (!closed) Fail(line, "text block <<" + heredoc->tag + " is not closed by a line " + heredoc->tag);
    }
    statements.push_back(std::move(st));
  }
  return statements;
}

// ---------------------------------------------------------------------
// Checking one statement against what its keyword takes.

struct Shape {
  // Callers fill a Shape by position, so the order of these fields matters: Shape{1, 1, {...},
  // {...}, false} is exactly one positional, then options, flags and no block. The default Shape{}
  // allows the bare keyword only.
  size_t min_positional = 0;
  size_t max_positional = 0;
  std::vector<std::string_view> options;
  std::vector<std::string_view> flags;  // bare words after the positionals
  bool block = false;
};

// A statement that passed Check. Flags are stored among the options with the value on, so Has and
// Get work alike for both.
struct Args {
  int line = 0;
  std::string keyword;
  std::vector<std::string> positional;
  std::map<std::string, std::string> options;
  // Kept in a list of its own, in the order written, because patch= may be given more than once
  // while any other option may not.
  std::vector<std::string> patches;
  bool has_block = false;
  std::vector<std::string> block_lines;

  bool Has(const std::string& key) const { return options.count(key) != 0; }
  std::optional<std::string> Get(const std::string& key) const {
    auto it = options.find(key);
    if (it == options.end()) return std::nullopt;
    return it->second;
  }
};

bool Contains(const std::vector<std::string_view>& list, std::string_view word) {
  return std::find(list.begin(), list.end(), word) != list.end();
}

// Sorts the tokens into options, flags and positionals, and fails on whatever the shape does not
// allow. What the values mean is left to the caller.
Args Check(const Statement& st, const Shape& shape) {
  Args args;
  args.line = st.line;
  args.keyword = st.keyword;
  args.has_block = st.has_block;
  args.block_lines = st.block_lines;
  if (st.has_block && !shape.block) Fail(st.line, st.keyword + " takes no <<text block");
  for (const Token& t : st.tokens) {
    if (!t.key.empty()) {
      if (!Contains(shape.options, t.key)) Fail(st.line, "unknown option " + t.key + "= for " + st.keyword);
      if (t.key == "patch") {
        args.patches.push_back(t.value);
        continue;
      }
      if (args.Has(t.key)) Fail(st.line, "option " + t.key + "= given twice");
      args.options[t.key] = t.value;
      continue;
    }
    // A bare word is a flag only once the required positionals are there, so in area cdrom cdrom
    // the first word is the area's name and the second the flag. A quoted word is never a flag.
    if (!t.quoted && args.positional.size() >= shape.min_positional && Contains(shape.flags, t.value)) {
      if (args.Has(t.value)) Fail(st.line, t.value + " given twice");
      // The value on is one ParseFlag knows, so the flag cdrom equals cdrom=on. Giving the flag
      // and the option together counts as given twice.
      args.options[t.value] = "on";
      continue;
    }
    if (args.positional.size() >= shape.max_positional) {
      std::string flags;
      for (std::string_view f : shape.flags) flags += " " + std::string(f);
      Fail(st.line, "unexpected '" + t.value + "' after " + st.keyword +
                        (flags.empty() ? std::string() : " (flags here:" + flags + ")"));
    }
    args.positional.push_back(t.value);
  }
  if (args.positional.size() < shape.min_positional) {
    Fail(st.line, st.keyword + " needs " + std::to_string(shape.min_positional) +
                      (shape.min_positional == 1 ? " argument" : " arguments"));
  }
  return args;
}

// Reads a decimal number or one with 0x in front. The limit is tested after each digit, so value
// is at most max before the next step. With the largest max used here, 0xFFFFFFFF, that step stays
// far inside 64 bits.
uint64_t ParseNumber(const std::string& text, uint64_t max, int line, const std::string& what) {
  uint64_t value = 0;
  // At least one digit must follow the prefix. A bare 0x is read as decimal instead and fails on
  // its x.
  bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
  size_t i = hex ? 2 : 0;
  if (i >= text.size()) Fail(line, what + " needs a number, not '" + text + "'");
  for (; i < text.size(); ++i) {
    int d = hex ? HexDigit(text[i]) : (text[i] >= '0' && text[i] <= '9' ? text[i] - '0' : -1);
    if (d < 0) Fail(line, what + " needs a number, not '" + text + "'");
    value = value * (hex ? 16 : 10) + static_cast<uint64_t>(d);
    if (value > max) Fail(line, what + " is at most " + std::to_string(max));
  }
  return value;
}

// Besides the words, any byte value goes through unchanged, so a test board can hold a flag byte
// such as 255 that is neither 0 nor 1.
uint8_t ParseFlag(const std::string& text, int line, const std::string& what) {
  if (text == "on" || text == "yes" || text == "true") return 1;
  if (text == "off" || text == "no" || text == "false") return 0;
  return static_cast<uint8_t>(ParseNumber(text, 255, line, what + " (on, off or a byte value)"));
}

// pending holds the first digit of a byte, or -1 between bytes. Blanks are skipped everywhere,
// even inside a pair, so 8 2 gives the same byte as 82.
std::string ParseHex(const std::string& text, int line) {
  std::string out;
  int pending = -1;
  for (char c : text) {
    if (IsBlank(c)) continue;
    int d = HexDigit(c);
    if (d < 0) Fail(line, std::string("hex= holds only hexadecimal digits and blanks, not '") + c + "'");
    if (pending < 0) {
      pending = d;
    } else {
      out += static_cast<char>(pending * 16 + d);
      pending = -1;
    }
  }
  if (pending >= 0) Fail(line, "hex= needs an even number of digits");
  return out;
}

// Every date and time of the description is the host's local time, the
// time a DOS directory search reports.
constexpr const char* kDefaultDate = "2000-01-01";
constexpr const char* kDefaultTime = "12:00:00";

time_t ParseDateTime(const std::string& date, const std::string& time_text, int line) {
  int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
  char tail = 0;
  // A count of 3 means that no character followed the day. The length test turns down short forms
  // such as 2000-1-1, which sscanf alone would take.
  if (std::sscanf(date.c_str(), "%4d-%2d-%2d%c", &y, &mo, &d, &tail) != 3 || date.size() != 10) {
    Fail(line, "date= is written YYYY-MM-DD, not '" + date + "'");
  }
  // The seconds may be left out: 12:30 fills two fields and s stays 0.
  int fields = std::sscanf(time_text.c_str(), "%2d:%2d:%2d%c", &h, &mi, &s, &tail);
  if (!((fields == 2 && time_text.size() == 5) || (fields == 3 && time_text.size() == 8))) {
    Fail(line, "time= is written HH:MM or HH:MM:SS, not '" + time_text + "'");
  }
  // February stands at 29 here, and the leap test below refuses that day in other years. The month
  // is checked to be 1 to 12 before it is used as an index.
  static constexpr int kDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // 2100 lies inside the DOS range and is not a leap year, so the rule for centuries is needed:
  // 2000 is one, 2100 is not.
  bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
  // DOS dates run from 1980 to 2107.
  if (y < 1980 || y > 2107 || mo < 1 || mo > 12 || d < 1 || d > kDays[mo - 1] || (mo == 2 && d == 29 && !leap)) {
    Fail(line, "no such DOS date: " + date);
  }
  if (h > 23 || mi > 59 || s > 59) Fail(line, "no such time: " + time_text);
  std::tm tm{};
  // std::tm counts years from 1900 and months from 0, so 2000-01-01 becomes 100, 0 and 1.
  tm.tm_year = y - 1900;
  tm.tm_mon = mo - 1;
  tm.tm_mday = d;
  tm.tm_hour = h;
  tm.tm_min = mi;
  tm.tm_sec = s;
  // Lets mktime find out whether summer time holds on that date, so the hour written is the local
  // hour.
  tm.tm_isdst = -1;
  return std::mktime(&tm);
}

// Date and time fall back separately: date= alone keeps the default time, time= alone the default
// date. Zip passes its own date and time as defaults for its members.
time_t DateOf(const Args& args, const std::string& default_date = kDefaultDate,
              const std::string& default_time = kDefaultTime) {
  return ParseDateTime(args.Get("date").value_or(default_date), args.Get("time").value_or(default_time), args.line);
}

std::string EolOf(const Args& args) {
  std::string eol = args.Get("eol").value_or("crlf");
  if (eol == "crlf") return "\r\n";
  if (eol == "lf") return "\n";
  if (eol == "cr") return "\r";
  if (eol == "none") return "";
  Fail(args.line, "eol= is crlf, lf, cr or none, not '" + eol + "'");
}

// The ending follows every line, the last one too. A block without lines gives no bytes at all.
std::string JoinBlock(const Args& args) {
  std::string eol = EolOf(args);
  std::string out;
  for (const std::string& l : args.block_lines) out += l + eol;
  return out;
}

// Filler for size=: a fixed pseudo-random run, so that sizes in archives
// stay close to the member sizes and every run writes the same bytes.
std::string Filler(size_t size) {
  std::string out(size, '\0');
  uint32_t x = 1;
  for (char& c : out) {
    // The unsigned product wraps at 32 bits, which is well defined, so the run is the same on
    // every host. From x = 1 the first step gives 1103527590; shifted right by 16 that is 16838,
    // whose low byte is 198.
    x = x * 1103515245u + 12345u;
    c = static_cast<char>((x >> 16) & 0xFF);
  }
  return out;
}

// The bytes are built in memory before anything is written, so this also bounds how much one size=
// can ask for. It comes to 268435456 bytes.
constexpr uint64_t kMaxFileSize = 256ull * 1024 * 1024;

// The bytes of a file or member: size=, content=, hex= or a text block.
std::string ContentOf(const Args& args) {
  // Having no source at all is fine and gives an empty file. Two sources fail, as neither could be
  // preferred.
  int given = (args.Has("size") ? 1 : 0) + (args.Has("content") ? 1 : 0) + (args.Has("hex") ? 1 : 0) +
              (args.has_block ? 1 : 0);
  if (given > 1) Fail(args.line, "give only one of size=, content=, hex= and a <<text block");
  if (args.Has("fill") && !args.Has("size")) Fail(args.line, "fill= goes with size=");
  if (args.Has("eol") && !args.has_block) Fail(args.line, "eol= goes with a <<text block");
  if (args.Has("size")) {
    auto size = static_cast<size_t>(ParseNumber(*args.Get("size"), kMaxFileSize, args.line, "size="));
    if (args.Has("fill")) {
      return std::string(size, static_cast<char>(ParseNumber(*args.Get("fill"), 255, args.line, "fill=")));
    }
    return Filler(size);
  }
  if (args.Has("content")) return *args.Get("content");
  if (args.Has("hex")) return ParseHex(*args.Get("hex"), args.line);
  if (args.has_block) return JoinBlock(args);
  return "";
}

const std::vector<std::string_view> kContentOptions = {"size", "fill", "content", "hex", "eol"};

// Takes the first list by value, so the added names go into a copy and kContentOptions stays as it
// is for the next statement.
std::vector<std::string_view> Join(std::vector<std::string_view> a, const std::vector<std::string_view>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// ---------------------------------------------------------------------
// DOS paths onto the host.

struct DosPath {
  char drive = 'C';                 // upper case
  // An empty list stands for the root of the drive.
  std::vector<std::string> parts;   // as written
};

// Reports a bad path through why instead of failing itself, because Map can name a line for it and
// HostPath cannot.
std::optional<DosPath> SplitDosPath(std::string_view dos, std::string& why) {
  if (dos.size() < 2 || dos[1] != ':' || !((dos[0] >= 'A' && dos[0] <= 'Z') || (dos[0] >= 'a' && dos[0] <= 'z'))) {
    why = "a path begins with its drive letter, like C:\\, not '" + std::string(dos) + "'";
    return std::nullopt;
  }
  DosPath path;
  // Clearing bit 0x20 turns a small ASCII letter into a capital: c is 0x63 and becomes 0x43, C.
  path.drive = static_cast<char>(dos[0] & ~0x20);
  std::string_view rest = dos.substr(2);
  if (!rest.empty() && rest.front() == '\\') rest.remove_prefix(1);
  if (!rest.empty() && rest.back() == '\\') rest.remove_suffix(1);
  while (!rest.empty()) {
    size_t cut = rest.find('\\');
    std::string_view part = rest.substr(0, cut);
    // Nothing may climb out of its drive or hide a host separator.
    if (part.empty() || part == "." || part == ".." || part.find('/') != std::string_view::npos ||
        part.find('\0') != std::string_view::npos) {
      why = "bad path component '" + std::string(part) + "' in " + std::string(dos);
      return std::nullopt;
    }
    path.parts.emplace_back(part);
    if (cut == std::string_view::npos) break;
    rest.remove_prefix(cut + 1);
  }
  return path;
}

// The path is tied to the current directory once, here, so a later change of directory cannot move
// the board. lexically_normal keeps a trailing slash, which has to go because DriveDir adds its
// own.
std::string AbsoluteOut(const std::string& out_dir) {
  std::string out = fs::absolute(fs::path(out_dir)).lexically_normal().string();
  while (out.size() > 1 && out.back() == '/') out.pop_back();
  return out;
}

// Each drive is a directory named by its small letter: with out as /tmp/b, drive C lies in
// /tmp/b/c.
std::string DriveDir(const std::string& out, char drive) {
  return out + "/" + static_cast<char>(drive | 0x20);
}

// Names keep the case they were written in. C:\Files and C:\FILES therefore give two host paths,
// and the Planner's tables count them as two files.
std::string HostOf(const std::string& out, const DosPath& path) {
  std::string host = DriveDir(out, path.drive);
  for (const std::string& part : path.parts) host += "/" + part;
  return host;
}

// ---------------------------------------------------------------------
// Records of the configuration files.

std::string Record(size_t size, const Args& args) {
  // This byte fills the whole record first. Whatever the named fields do not overwrite keeps it,
  // including the rest of a counted text behind its last character.
  uint8_t reserved = 0;
  if (auto r = args.Get("reserved")) reserved = static_cast<uint8_t>(ParseNumber(*r, 255, args.line, "reserved="));
  return std::string(size, static_cast<char>(reserved));
}

// Stores the length at offset and the characters behind it, so a field takes max_len + 1 bytes. At
// offset 18 with 28 characters it ends at byte 46, and the next can start at 47.
void PutCounted(std::string& record, size_t offset, size_t max_len, const std::string& text, int line,
                const std::string& what) {
  if (text.size() > max_len) {
    Fail(line, what + " holds at most " + std::to_string(max_len) + " characters, '" + text + "' has " +
                   std::to_string(text.size()) + " (patch= can set any length byte)");
  }
  record[offset] = static_cast<char>(text.size());
  std::copy(text.begin(), text.end(), record.begin() + static_cast<std::ptrdiff_t>(offset) + 1);
}

// patch=OFFSET:HEX overwrites bytes of the finished record, for the odd
// records a board should never hold (a length byte past its field).
void ApplyPatches(std::string& record, const Args& args) {
  for (const std::string& patch : args.patches) {
    size_t colon = patch.find(':');
    if (colon == std::string::npos) Fail(args.line, "patch= is OFFSET:HEXBYTES, like patch=18:FF");
    auto offset = static_cast<size_t>(ParseNumber(patch.substr(0, colon), 0xFFFFFFFFull, args.line, "patch offset"));
    std::string bytes = ParseHex(patch.substr(colon + 1), args.line);
    // Patches change bytes but never lengthen the record. In one of 256 bytes 255:FF fits, as 255
    // + 1 = 256, while 256:FF and 255:FFFF fail.
    if (bytes.empty() || offset + bytes.size() > record.size()) {
      Fail(args.line, "patch=" + patch + " does not fit the " + std::to_string(record.size()) + "-byte record");
    }
    std::copy(bytes.begin(), bytes.end(), record.begin() + static_cast<std::ptrdiff_t>(offset));
  }
}

// ---------------------------------------------------------------------
// Listings.

std::string SizeColumn(uint64_t size) {
  // Leading zeros bring the number to four digits so that the comma always has a digit before it:
  // 5 becomes 0,005. Seven digits make eight characters with the first comma, and only that length
  // gets a second one: 1234567 becomes 1,234,567.
  std::string s = std::to_string(size);
  while (s.size() < 4) s.insert(0, "0");
  s.insert(s.size() - 3, ",");
  if (s.size() == 8) s.insert(1, ",");
  return s;
}

// The name takes 12 columns and the size with its date 21, set to the right, so a description
// starts in column 34. Longer values are not cut and push the rest along. The date is copied as
// given, without a check.
std::string EntryHead(std::string name, uint64_t size, const std::string& date) {
  while (name.size() < 12) name += ' ';
  std::string field = SizeColumn(size) + "  " + date + "  ";
  while (field.size() < 21) field.insert(0, " ");
  return name + field;
}

std::string NewListingHeader(const std::string& eol) {
  auto rep = [](size_t n, char c) { return std::string(n, c); };
  const std::vector<std::string> lines = {
      rep(45, ' ') + "\xDA" + rep(17, '\xC4') + "\xBF",
      "\xC9" + rep(5, '\xCD') + "[ KELDORIN Bulletin Board System ]" + rep(5, '\xCD') + "\xB5 File Area No. ? \xB3",
      "\xBA" + rep(44, ' ') + "\xC0" + rep(7, '\xC4') + "\xD2" + rep(9, '\xC4') + "\xD9",
      "\xBA" + rep(9, ' ') + "Place File Area Description Here!" + rep(10, ' ') + "\xBA",
      "\xBA" + rep(52, ' ') + "\xBA",
      "\xC8" + rep(52, '\xCD') + "\xBC",
  };
  std::string out;
  for (const std::string& l : lines) out += l + eol;
  return out;
}

// ---------------------------------------------------------------------
// Archives.

struct Member {
  std::string name;  // with '/' between folders
  std::string bytes;
  time_t mtime = 0;
  bool directory = false;
};

// True stands for deflate, which is also the choice when method= is missing.
bool ParseMethod(const Args& args) {
  auto method = args.Get("method");
  if (!method) return true;
  if (*method == "deflate") return true;
  if (*method == "store") return false;
  Fail(args.line, "method= is store or deflate, not '" + *method + "'");
}

// The write callback for libarchive. client is the string given to archive_write_open, and the
// return value says how many bytes were taken; anything less than length would mean an incomplete
// write.
la_ssize_t AppendToString(archive*, void* client, const void* buffer, size_t length) {
  static_cast<std::string*>(client)->append(static_cast<const char*>(buffer), length);
  return static_cast<la_ssize_t>(length);
}

// Builds the archive in a string, so a member that cannot be packed stops the run while the disk
// is still untouched.
std::string BuildZip(const std::vector<Member>& members, bool deflate, int line) {
  std::string out;
  archive* a = archive_write_new();
  auto fail = [&](const std::string& what) {
    // The text is copied before the archive is freed, because archive_error_string points into it.
    std::string message = what + ": " + (archive_error_string(a) ? archive_error_string(a) : "libarchive error");
    archive_write_free(a);
    Fail(line, message);
  };
  // No block padding: the file is exactly the archive.
  if (archive_write_set_format_zip(a) != ARCHIVE_OK || archive_write_set_bytes_per_block(a, 0) != ARCHIVE_OK ||
      archive_write_set_bytes_in_last_block(a, 1) != ARCHIVE_OK) {
    fail("cannot set up the .ZIP writer");
  }
  // libarchive takes the method for the whole archive, before it opens.
  if (archive_write_set_format_option(a, "zip", "compression", deflate ? "deflate" : "store") != ARCHIVE_OK) {
    fail("cannot choose the method");
  }
  if (archive_write_open(a, &out, nullptr, AppendToString, nullptr) != ARCHIVE_OK) fail("cannot start the archive");
  for (const Member& m : members) {
    archive_entry* entry = archive_entry_new();
    archive_entry_set_pathname(entry, m.name.c_str());
    archive_entry_set_filetype(entry, m.directory ? AE_IFDIR : AE_IFREG);
    archive_entry_set_perm(entry, m.directory ? 0755 : 0644);
    // The size is given with the header, ahead of the data. A folder has no bytes and so gets 0.
    archive_entry_set_size(entry, static_cast<la_int64_t>(m.bytes.size()));
    archive_entry_set_mtime(entry, m.mtime, 0);
    int rc = archive_write_header(a, entry);
    // Freed before rc is looked at, so the entry is released on the failing path as well.
    archive_entry_free(entry);
    if (rc != ARCHIVE_OK) fail("cannot write the member " + m.name);
    if (!m.bytes.empty() &&
        archive_write_data(a, m.bytes.data(), m.bytes.size()) != static_cast<la_ssize_t>(m.bytes.size())) {
      fail("cannot write the data of " + m.name);
    }
  }
  // Closing writes the directory at the end of the .ZIP file, so out is not a whole archive before
  // this call.
  if (archive_write_close(a) != ARCHIVE_OK) fail("cannot finish the archive");
  archive_write_free(a);
  return out;
}

// ---------------------------------------------------------------------
// Statements into a plan of host writes.

struct Op {
  // Ops run in list order. kMakeDir uses no bytes, kWrite replaces the file and kAppend adds to
  // it.
  enum Kind { kMakeDir, kWrite, kAppend } kind = kWrite;
  int line = 0;
  std::string host;
  std::string bytes;
};

struct Plan {
  std::string out;
  // C is there from the start because the board lies in its root unless a board statement says
  // otherwise. The set is sorted, so drives come out in letter order.
  std::set<char> drives{'C'};
  std::string board_host;
  std::vector<Op> ops;
  std::map<std::string, std::pair<int, time_t>> mtimes;  // the last date given wins
  std::vector<std::pair<int, std::string>> read_only;
};

// Walks the statements once, in order, and fills plan_ without touching the disk. The board
// directory and the files written so far are remembered on the way, which is why a statement may
// depend on those above it. A Planner serves one description.
class Planner {
 public:
  explicit Planner(std::string out) { plan_.out = std::move(out); }

  Plan Build(const std::vector<Statement>& statements) {
    board_ = Map("C:\\", 0);
    for (size_t i = 0; i < statements.size(); ++i) {
      const Statement& st = statements[i];
      if (st.keyword == "zip" || st.keyword == "listing") {
        // A body runs to the nearest end, so these statements do not nest: a zip inside a listing
        // lands in the body and is refused there.
        size_t end = i + 1;
        while (end < statements.size() && statements[end].keyword != "end") ++end;
        if (end == statements.size()) Fail(st.line, st.keyword + " is not closed by end");
        std::vector<Statement> body(statements.begin() + static_cast<std::ptrdiff_t>(i) + 1,
                                    statements.begin() + static_cast<std::ptrdiff_t>(end));
        if (st.keyword == "zip") {
          Zip(st, body);
        } else {
          Listing(st, body);
        }
        Check(statements[end], Shape{});
        // The loop's own step then moves past the end statement.
        i = end;
        continue;
      }
      TopLevel(st);
    }
    plan_.board_host = HostOf(plan_.out, board_);
    return plan_;
  }

 private:
  DosPath Map(const std::string& dos, int line) {
    std::string why;
    std::optional<DosPath> path = SplitDosPath(dos, why);
    if (!path) Fail(line, why);
    // Naming a path is enough to bring its drive into the plan; a drive statement is needed only
    // for a drive that no path mentions.
    plan_.drives.insert(path->drive);
    return *path;
  }

  std::string MapFile(const std::string& dos, int line) {
    DosPath path = Map(dos, line);
    // The trailing backslash is looked for in the original text, because SplitDosPath drops it.
    // Map has already refused an empty text, so back() has a character to read.
    if (path.parts.empty() || dos.back() == '\\') Fail(line, "'" + dos + "' names a directory, not a file");
    return HostOf(plan_.out, path);
  }

  // Queues a file once for each host path. A second file statement for the same path would
  // silently replace the first one's bytes, so it fails and names the earlier line.
  void Write(int line, const std::string& host, std::string bytes) {
    auto it = written_.find(host);
    if (it != written_.end()) {
      Fail(line, "this file was already written on line " + std::to_string(it->second) + "; use append");
    }
    written_[host] = line;
    plan_.ops.push_back(Op{Op::kWrite, line, host, std::move(bytes)});
  }

  // Only files from this description count. One left on the disk by an earlier run is not enough.
  void Append(int line, const std::string& host, std::string bytes) {
    if (written_.count(host) == 0) Fail(line, "append needs a file written above it");
    plan_.ops.push_back(Op{Op::kAppend, line, host, std::move(bytes)});
  }

  // Records go one after another into their file, in description order.
  void AddRecord(int line, const std::string& host, std::string record) {
    // The first record goes through Write and replaces an old file; later ones are added, so three
    // area statements leave 3 * 256 = 768 bytes.
    if (written_.count(host) != 0) {
      plan_.ops.push_back(Op{Op::kAppend, line, host, std::move(record)});
    } else {
      Write(line, host, std::move(record));
    }
  }

  void FileOptions(const Args& args, const std::string& host) {
    // A date is set even when none is given, so files do not carry the time of the run. The line
    // is kept for the message if dating fails.
    plan_.mtimes[host] = {args.line, DateOf(args)};
    if (args.Has("readonly")) plan_.read_only.emplace_back(args.line, host);
  }

  void TopLevel(const Statement& st) {
    const std::string& k = st.keyword;
    if (k == "drive") {
      Args a = Check(st, Shape{1, 1, {}, {}, false});
      const std::string& d = a.positional[0];
      std::string letter = d.size() == 2 && d[1] == ':' ? d.substr(0, 1) : d;
      if (letter.size() != 1 || !IsKeyStart(letter[0]) || letter[0] == '_') {
        Fail(a.line, "drive takes a drive letter, like drive D");
      }
      plan_.drives.insert(static_cast<char>(letter[0] & ~0x20));
    } else if (k == "board") {
      Args a = Check(st, Shape{1, 1, {}, {}, false});
      if (board_given_) Fail(a.line, "the board directory is already given");
      // node and area choose their host file from board_ as they are read, so a later board
      // statement would spread the records over two directories. system names its own directory
      // and may come first.
      if (board_fixed_) Fail(a.line, "board must come before node and area");
      board_given_ = true;
      board_ = Map(a.positional[0], a.line);
      plan_.ops.push_back(Op{Op::kMakeDir, a.line, HostOf(plan_.out, board_), {}});
    } else if (k == "system") {
      Args a = Check(st, Shape{1, 1, {"desc_lines", "conversion", "reserved", "patch"}, {}, false});
      DosPath dir = Map(a.positional[0], a.line);
      std::string record = Record(256, a);
      record[27] = static_cast<char>(ParseNumber(a.Get("desc_lines").value_or("5"), 255, a.line, "desc_lines="));
      record[155] = static_cast<char>(ParseFlag(a.Get("conversion").value_or("off"), a.line, "conversion="));
      // Patches go in after the named fields and win over them. node and area keep the same order.
      ApplyPatches(record, a);
      AddRecord(a.line, HostOf(plan_.out, dir) + "/KDSYSTEM.DAT", std::move(record));
    } else if (k == "node") {
      Args a = Check(st, Shape{0, 0, {"keep_colour", "system_path", "cdlist", "reserved", "patch"}, {}, false});
      board_fixed_ = true;
      std::string record = Record(512, a);
      record[4] = static_cast<char>(ParseFlag(a.Get("keep_colour").value_or("off"), a.line, "keep_colour="));
      // Offsets count from 0. The length of system_path is at 18 and its text runs from 19 to 46;
      // the length of cdlist is at 47 and its text runs from 48 to 302, well inside the 512 bytes.
      PutCounted(record, 18, 28, a.Get("system_path").value_or(""), a.line, "system_path=");
      PutCounted(record, 47, 255, a.Get("cdlist").value_or(""), a.line, "cdlist=");
      ApplyPatches(record, a);
      AddRecord(a.line, HostOf(plan_.out, board_) + "/KDNODE.DAT", std::move(record));
    } else if (k == "area") {
      // cdrom is listed as an option and as a flag, so both cdrom=off and the bare word are taken.
      Args a = Check(st, Shape{1, 1, {"path", "cdrom", "reserved", "patch"}, {"cdrom"}, false});
      board_fixed_ = true;
      std::string record = Record(256, a);
      // The name fills bytes 2 to 42 with its length byte, and the path 43 to 103.
      PutCounted(record, 2, 40, a.positional[0], a.line, "the area name");
      PutCounted(record, 43, 60, a.Get("path").value_or(""), a.line, "path=");
      record[167] = static_cast<char>(ParseFlag(a.Get("cdrom").value_or("off"), a.line, "cdrom="));
      ApplyPatches(record, a);
      AddRecord(a.line, HostOf(plan_.out, board_) + "/KDFAREA.DAT", std::move(record));
    } else if (k == "dir") {
      Args a = Check(st, Shape{1, 1, {}, {"readonly"}, false});
      std::string host = HostOf(plan_.out, Map(a.positional[0], a.line));
      plan_.ops.push_back(Op{Op::kMakeDir, a.line, host, {}});
      if (a.Has("readonly")) plan_.read_only.emplace_back(a.line, host);
    } else if (k == "file") {
      Args a = Check(st, Shape{1, 1, Join(kContentOptions, {"date", "time"}), {"readonly"}, true});
      std::string host = MapFile(a.positional[0], a.line);
      Write(a.line, host, ContentOf(a));
      FileOptions(a, host);
    } else if (k == "append") {
      Args a = Check(st, Shape{1, 1, Join(kContentOptions, {"date", "time"}), {}, true});
      std::string host = MapFile(a.positional[0], a.line);
      Append(a.line, host, ContentOf(a));
      // Without date= or time= the file keeps the date it already has in the plan. With time=
      // alone the day goes back to the default, not to the file's earlier date.
      if (a.Has("date") || a.Has("time")) plan_.mtimes[host] = {a.line, DateOf(a)};
    } else if (k == "readonly") {
      Args a = Check(st, Shape{1, 1, {}, {}, false});
      // The path may name a file or a directory. Whether it exists shows only in Execute, where
      // stat fails if nothing has made it.
      plan_.read_only.emplace_back(a.line, HostOf(plan_.out, Map(a.positional[0], a.line)));
    } else if (k == "end") {
      Fail(st.line, "end without zip or listing");
    } else if (k == "member" || k == "diz") {
      Fail(st.line, k + " belongs between zip and end");
    } else if (k == "header" || k == "line" || k == "entry" || k == "cont" || k == "raw" || k == "lines") {
      Fail(st.line, k + " belongs between listing and end");
    } else {
      Fail(st.line, "unknown statement '" + k + "'");
    }
  }

  void Zip(const Statement& st, const std::vector<Statement>& body) {
    Args a = Check(st, Shape{1, 1, {"method", "date", "time"}, {"readonly"}, false});
    std::string host = MapFile(a.positional[0], a.line);
    bool deflate = ParseMethod(a);
    std::string date = a.Get("date").value_or(kDefaultDate);
    std::string time_text = a.Get("time").value_or(kDefaultTime);
    std::vector<Member> members;
    std::set<std::string> names;
    for (const Statement& s : body) {
      Member m;
      if (s.keyword == "member") {
        Args b = Check(s, Shape{1, 1, Join(kContentOptions, {"date", "time"}), {}, true});
        m.name = b.positional[0];
        std::replace(m.name.begin(), m.name.end(), '\\', '/');
        m.directory = !m.name.empty() && m.name.back() == '/';
        m.bytes = ContentOf(b);
        if (m.directory && !m.bytes.empty()) Fail(b.line, "a folder member holds no data");
        m.mtime = DateOf(b, date, time_text);
      } else if (s.keyword == "diz") {
        // FILE_ID.DIZ from lines: each given text, or each line of the block.
        Args b = Check(s, Shape{0, 1000, {"date", "time", "eol"}, {}, true});
        if (!b.positional.empty() && b.has_block) Fail(b.line, "diz takes its lines as texts or as a block, not both");
        if (b.positional.empty() && !b.has_block) Fail(b.line, "diz needs its lines");
        m.name = "FILE_ID.DIZ";
        if (b.has_block) {
          m.bytes = JoinBlock(b);
        } else {
          std::string eol = EolOf(b);
          for (const std::string& l : b.positional) m.bytes += l + eol;
        }
        m.mtime = DateOf(b, date, time_text);
      } else {
        Fail(s.line, "'" + s.keyword + "' cannot stand inside a zip (member, diz or end)");
      }
      if (m.name.empty() || m.name == "/") Fail(s.line, "a member needs a name");
      // Names are compared after backslashes became slashes, so A\B and A/B clash. So do a diz and
      // a member called FILE_ID.DIZ.
      if (!names.insert(m.name).second) Fail(s.line, "the archive already holds " + m.name);
      members.push_back(std::move(m));
    }
    // The archive is complete before Write is entered, so the plan holds it as ordinary bytes,
    // like any other file.
    Write(a.line, host, BuildZip(members, deflate, a.line));
    FileOptions(a, host);
  }

  // Collects the whole file in bytes, in the order of the body's statements, and queues it as one
  // write. The listing's eol closes each line, except that raw adds none.
  void Listing(const Statement& st, const std::vector<Statement>& body) {
    Args a = Check(st, Shape{1, 1, {"eol", "date", "time"}, {"readonly"}, false});
    std::string host = MapFile(a.positional[0], a.line);
    std::string eol = EolOf(a);
    std::string bytes;
    for (const Statement& s : body) {
      const std::string& k = s.keyword;
      if (k == "header") {
        Check(s, Shape{});
        bytes += NewListingHeader(eol);
      } else if (k == "line") {
        Args b = Check(s, Shape{0, 1, {}, {}, false});
        // Without a text this gives an empty line. A text with blanks must be quoted, since only
        // one positional is allowed.
        bytes += (b.positional.empty() ? std::string() : b.positional[0]) + eol;
      } else if (k == "entry") {
        Args b = Check(s, Shape{3, 4, {}, {}, false});
        uint64_t size = ParseNumber(b.positional[1], 0xFFFFFFFFull, b.line, "the entry's size");
        bytes += EntryHead(b.positional[0], size, b.positional[2]) + (b.positional.size() > 3 ? b.positional[3] : "") +
                 eol;
      } else if (k == "cont") {
        Args b = Check(s, Shape{1, 1, {}, {}, false});
        bytes += "\x02" + b.positional[0] + eol;
      } else if (k == "raw") {
        Args b = Check(s, Shape{1, 1, {}, {}, false});
        // Added exactly as given, so the next statement goes on in the same line unless the text
        // brings its own ending.
        bytes += b.positional[0];
      } else if (k == "lines") {
        Args b = Check(s, Shape{0, 0, {}, {}, true});
        if (!b.has_block) Fail(b.line, "lines needs a <<text block");
        for (const std::string& l : b.block_lines) bytes += l + eol;
      } else {
        Fail(s.line, "'" + k + "' cannot stand inside a listing (header, line, entry, cont, raw, lines or end)");
      }
    }
    Write(a.line, host, std::move(bytes));
    FileOptions(a, host);
  }

  Plan plan_;
  DosPath board_;
  bool board_given_ = false;
  bool board_fixed_ = false;  // a node or area already used the board
  // Host path to the line that first wrote it. Append does not change it, so messages name where
  // the file began.
  std::map<std::string, int> written_;
};

Plan MakePlan(std::string_view description, const std::string& out_dir) {
  return Planner(AbsoluteOut(out_dir)).Build(ReadStatements(description));
}

// ---------------------------------------------------------------------
// The plan onto the disk.

[[noreturn]] void HostFail(int line, const std::string& what, const std::string& host, int err) {
  std::string where = line > 0 ? "line " + std::to_string(line) + ": " : "";
  throw std::runtime_error(where + what + " " + host + ": " + std::strerror(err));
}

void MakeDirs(int line, const std::string& host) {
  std::error_code ec;
  fs::create_directories(host, ec);
  // The second test catches a path that is there but is no directory when no error code was set;
  // ENOTDIR then supplies the reason.
  if (ec || !fs::is_directory(host)) HostFail(line, "cannot make the directory", host, ec ? ec.value() : ENOTDIR);
}

void WriteHost(const Op& op) {
  // Parent directories are made as needed, so a file statement works without a dir statement above
  // it.
  MakeDirs(op.line, fs::path(op.host).parent_path().string());
  // Binary mode keeps the line endings exactly as the plan built them.
  std::ofstream file(op.host, std::ios::binary | (op.kind == Op::kAppend ? std::ios::app : std::ios::trunc));
  if (!file) HostFail(op.line, "cannot write", op.host, errno);
  file.write(op.bytes.data(), static_cast<std::streamsize>(op.bytes.size()));
  // Closing flushes what is still buffered, so a full disk may show only now. The stream is tested
  // after it for that reason.
  file.close();
  if (!file) HostFail(op.line, "cannot write", op.host, errno);
}

// Runs the plan in order and stops at the first failure. Steps already done stay on the disk.
void Execute(const Plan& plan) {
  for (char d : plan.drives) MakeDirs(0, DriveDir(plan.out, d));
  for (const Op& op : plan.ops) {
    if (op.kind == Op::kMakeDir) {
      MakeDirs(op.line, op.host);
    } else {
      WriteHost(op);
    }
  }
  // Dates and the write bit last: writing into a directory would undo
  // neither, but a read-only directory would refuse the files above.
  for (const auto& [host, when] : plan.mtimes) {
    struct timespec times[2];
    times[0].tv_sec = when.second;
    times[0].tv_nsec = 0;
    // utimensat takes the access time first and the modification time second; both get the same
    // value.
    times[1] = times[0];
    if (utimensat(AT_FDCWD, host.c_str(), times, 0) != 0) HostFail(when.first, "cannot date", host, errno);
  }
  for (const auto& [line, host] : plan.read_only) {
    struct stat st {};
    if (stat(host.c_str(), &st) != 0) HostFail(line, "cannot make read-only", host, errno);
    // Only the three write bits are cleared and the rest of the mode stays: 0644 becomes 0444.
    if (chmod(host.c_str(), st.st_mode & ~static_cast<mode_t>(S_IWUSR | S_IWGRP | S_IWOTH)) != 0) {
      HostFail(line, "cannot make read-only", host, errno);
    }
  }
}

}  // namespace

// The result is the host directory of the board, which is the root of C if the description has no
// board statement.
std::string WriteBoard(std::string_view description, const std::string& out_dir) {
  Plan plan = MakePlan(description, out_dir);
  Execute(plan);
  return plan.board_host;
}

// Builds the same plan as WriteBoard, so a faulty description throws here too, but writes nothing.
// With C and D under /tmp/b the result is C=/tmp/b/c;D=/tmp/b/d. The arguments come in the
// opposite order to WriteBoard, and two string literals swapped by mistake would still compile.
std::string DrivesValue(const std::string& out_dir, std::string_view description) {
  Plan plan = MakePlan(description, out_dir);
  std::string value;
  for (char d : plan.drives) {
    if (!value.empty()) value += ';';
    value += std::string(1, d) + "=" + DriveDir(plan.out, d);
  }
  return value;
}

// Works from the path alone, without a description, so it does not tell whether the file exists. A
// closing backslash is dropped.
std::string HostPath(const std::string& out_dir, std::string_view dos_path) {
  std::string why;
  std::optional<DosPath> path = SplitDosPath(dos_path, why);
  if (!path) throw std::runtime_error(why);
  return HostOf(AbsoluteOut(out_dir), *path);
}

}  // namespace mkboard
