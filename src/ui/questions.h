#pragma once
// The questions that passes ask the operator. From the menu they are key
// prompts; from a command line a policy answers them. The pass writes its
// prompt text itself; the seam only gives the answer.
#include <functional>
#include <string_view>

namespace ui {

enum class Question {
  PurgeMissing,  // "NAME not found! Purge from list? [y/n] ": Y or N
  AddFile,       // "Do you wish to add NAME? [y/n] ": Y, N or Esc
  EraseFile,     // "Do you wish to erase NAME? [y/n] ": Y, N or Esc
};

// Returns 'Y', 'N' or Esc (1Bh). The interactive answerer reads keys,
// upper-cases them, redraws the status line after every key and repeats
// until it gets a key the question accepts; the answer is left in LastKey.
using Answerer = std::function<char(Question, std::string_view file_name)>;

char Ask(Question question, std::string_view file_name);
void SetAnswerer(Answerer answerer);   // empty: the interactive answerer
char AskInteractively(Question question, std::string_view file_name);

}  // namespace ui
