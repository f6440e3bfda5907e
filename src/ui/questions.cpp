#include "ui/questions.h"

#include <utility>

#include "platform/console/console.h"
#include "ui/program_state.h"
#include "ui/status_line.h"
#include "ui/text_helpers.h"

namespace ui {

namespace {

Answerer installed;

bool Accepts(Question question, char key) {
  if (key == 'Y' || key == 'N') return true;
  return key == platform::kEsc && question != Question::PurgeMissing;
}

}  // namespace

char Ask(Question question, std::string_view file_name) {
  const char answer = installed ? installed(question, file_name) : AskInteractively(question, file_name);
  State().LastKey = answer;
  return answer;
}

void SetAnswerer(Answerer answerer) { installed = std::move(answerer); }

char AskInteractively(Question question, std::string_view /*file_name*/) {
  ProgramState& state = State();
  // One key per round: an extended key gives its 0 in one round and its
  // scan code in the next, neither of which answers.
  do {
    state.LastKey = 0;
    state.LastKey = UpperCaseChar(platform::ReadKey());
    ShowStatusLine();
  } while (!Accepts(question, state.LastKey));
  return state.LastKey;
}

}  // namespace ui
