// F3 and F10: the two ways out.

#include "shell/locations.h"
#include "shell/program.h"

namespace shell {

void Program::QuitNoSave() {
  console_.CheckPoint(location::kQuitSelectPair);
  console_.SetColors(kBrightWhite, kBlack);
  console_.CheckPoint(location::kQuitClear);
  console_.Cls();
  console_.CheckPoint(location::kQuitEnd);
  console_.End();
}

void Program::QuitAndSave() {
  console_.CheckPoint(location::kSaveCloseFiles);
  console_.CloseAll();
  console_.CheckPoint(location::kSaveScheme);
  SaveColorScheme();
  console_.CheckPoint(location::kSavedClear);
  console_.Cls();
  console_.CheckPoint(location::kSavedMessage);
  console_.PrintLine("Configuration File Updated");
  console_.CheckPoint(location::kSavedClearAgain);
  console_.Cls();
  console_.CheckPoint(location::kSavedEnd);
  console_.End();
}

}  // namespace shell
