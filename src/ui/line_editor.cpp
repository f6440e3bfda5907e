/*
 * Edits one line of text in place at the cursor. Each key changes the text and repaints just the
 * part of the screen it affects, so the text position and the screen cursor must move together in
 * every branch. Enter returns the text; Esc returns the initial value and raises the shared
 * AbortFlag, which is not cleared here, so a caller relying on it must clear it first.
 */
#include "ui/line_editor.h"

#include "platform/console/console.h"
#include "ui/program_state.h"
#include "ui/status_line.h"

namespace ui {

namespace {

constexpr size_t kMaxText = 255;

}  // namespace

// Typing needs p below max_len: from an empty field with max_len 5, four characters fit and p ends
// at 5. The initial text is cut to 255 characters only, not to max_len.
std::string EditLine(uint8_t max_len, std::string_view initial, bool auto_finish) {
  namespace scan = platform::scan;
  const int field_x = platform::WhereX();
  const int field_y = platform::WhereY();
  std::string text = Cut(initial, kMaxText);
  platform::Write(text);
  // P, the 1-based text position under the cursor.
  size_t p = text.size() + 1;
  const size_t max = max_len;

  for (;;) {
    const char key = platform::ReadKey();
    // A special key arrives as two reads, a NUL and then its code; the second must be taken at
    // once or it would pass for a typed character.
    const bool extended = key == platform::kNul;
    const uint8_t code = extended ? static_cast<uint8_t>(platform::ReadKey()) : 0;
    // Before acting, so the indicator already shows what Ins has just set.
    ShowStatusLine();

    if (extended) {
      switch (code) {
        case scan::Home:
          platform::GotoXY(field_x, field_y);
          p = 1;
          break;
        case scan::End:
          platform::GotoXY(field_x + static_cast<int>(text.size()), field_y);
          p = text.size() + 1;
          break;
        case scan::Left:
          if (p > 1) {
            --p;
            // Steps back, writes the same character again and steps back once more, leaving the
            // cursor on it.
            platform::WriteChar(platform::kBackspace);
            platform::WriteChar(text[p - 1]);
            platform::WriteChar(platform::kBackspace);
          }
          break;
        case scan::Right:
          if (p <= text.size()) {
            // Writing the character that is already there moves the cursor on without changing the
            // screen.
            platform::WriteChar(text[p - 1]);
            ++p;
          }
          break;
        case scan::Del: {
          const int x = platform::WhereX();
          const int y = platform::WhereY();
          if (p <= text.size()) text.erase(p - 1, 1);
          // With p just past the end this is an empty view, not an error. ClrEol then wipes the
          // column left over by the shift, along with anything else to the right on that line.
          platform::Write(std::string_view(text).substr(p - 1));
          platform::ClrEol();
          platform::GotoXY(x, y);
          break;
        }
        default:  // function keys, Up, Down, PgUp, PgDn, Ins and the rest
          break;
      }
      continue;
    }

    if (key >= 0x20 && key <= 0x7E) {
      if (p == text.size() + 1 && p < max) {
        text.push_back(key);
        platform::WriteChar(key);
        ++p;
      } else if (p <= text.size() && p < max) {
        // Overwriting keeps the length, so only the position is checked, not the size.
        if (!InsertModeOn()) {
          text[p - 1] = key;
          platform::WriteChar(key);
          ++p;
        } else if (text.size() < max) {
          const int x = platform::WhereX();
          const int y = platform::WhereY();
          text.insert(p - 1, 1, key);
          platform::Write(std::string_view(text).substr(p - 1));
          // Writing the tail left the cursor at its end; it belongs just after the new character.
          platform::GotoXY(x + 1, y);
          ++p;
        } else {
          platform::WriteChar(platform::kBell);
        }
      }
      // Finishes without Enter once the position reaches the limit: with max_len 5, right after
      // the fourth character typed into an empty field.
      if (auto_finish && p >= max) return text;
      continue;
    }

    switch (key) {
      case platform::kEsc:
        // The screen keeps what was typed; the caller gets the field back as
        // it was and learns of the abort from the flag.
        State().AbortFlag = true;
        return std::string(initial);
      case platform::kBackspace:
        if (p > 1) {
          --p;
          platform::WriteChar(platform::kBackspace);
          platform::WriteChar(' ');
          platform::WriteChar(platform::kBackspace);
          // At the end the character is removed: "ABC" becomes "AB". Further left it turns into a
          // blank and nothing shifts: with the cursor on C, "ABC" becomes "A C".
          if (p == text.size()) {
            text.pop_back();
          } else {
            text[p - 1] = ' ';
          }
        }
        break;
      case platform::kEnter:
        // With auto_finish the cursor stays on the line, just as when the field fills up.
        if (!auto_finish) platform::WriteLn();
        return text;
      default:
        break;
    }
  }
}

}  // namespace ui
