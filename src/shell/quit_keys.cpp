// F3 and F10: the two ways out.

#include "shell/program.h"

namespace shell {

void Program::QuitNoSave() {
  console_.CheckPoint(3010);
  console_.SetColors(kBrightWhite, kBlack);
  console_.CheckPoint(3020);
  console_.Cls();
  console_.CheckPoint(3030);
  console_.End();
}

void Program::QuitAndSave() {
  console_.CheckPoint(3110);
  console_.CloseAll();
  console_.CheckPoint(3120);
  SaveColorScheme();
  console_.CheckPoint(3130);
  console_.Cls();
  console_.CheckPoint(3140);
  console_.PrintLine("Configuration File Updated");
  console_.CheckPoint(3150);
  console_.Cls();
  console_.CheckPoint(3160);
  console_.End();
}

}  // namespace shell
