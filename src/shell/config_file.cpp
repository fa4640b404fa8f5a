// The configuration file: six colour values in text form.

#include "shell/program.h"

namespace shell {

void Program::LoadColorScheme() {
  console_.CheckPoint(4010);
  console_.OpenInput("VCRAFT.CFG");
  console_.CheckPoint(4020);
  while (!console_.EndOfFile()) {
    for (int i = 0; i < ColorScheme::kValues; ++i) scheme_[i] = console_.ReadNumber();
    console_.CheckPoint(4020);
  }
}

void Program::SaveColorScheme() {
  console_.CheckPoint(4110);
  console_.OpenOutput("vcraft.cfg");
  console_.CheckPoint(4120);
  for (int i = 0; i < ColorScheme::kValues; ++i) {
    console_.WriteNumber(scheme_[i]);
    if (i + 1 < ColorScheme::kValues) console_.WriteSeparator();
  }
  console_.CheckPoint(4130);
  console_.EndRecord();
  // The file is completed here, not at the end of the program, so that a save
  // that fails is reported before the screen is cleared.
  console_.CheckPoint(4140);
  console_.CloseAll();
}

}  // namespace shell
