#include "console/console.h"

namespace console {

void Console::Start() {
  screen_.Start();
  keys_.Start();
  counter_.MoveTo(0);
}

void Console::End(int status) {
  // A record still being written when the program is ended (F3 in the middle
  // of a save) is dropped, so the old file stays whole.
  file_.Abandon();
  throw ProgramEnd{status};
}

std::string Console::ShowErrorReport(const RuntimeError& error) {
  screen_.SetColors(7, 0);
  screen_.EndLine();
  const std::string text =
      "Error " + std::to_string(error.code) + "  at pgm-ctr: " + std::to_string(error.location) + " ";
  screen_.Print(text);
  machine_.ShowLastFrame();
  return text;
}

}  // namespace console
