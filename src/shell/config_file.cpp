// The configuration file: six colour values in text form.

#include "shell/locations.h"
#include "shell/program.h"

namespace shell {

void Program::LoadColorScheme() {
  console_.CheckPoint(location::kOpenInput);
  console_.OpenInput("VCRAFT.CFG");
  console_.CheckPoint(location::kReadRecord);
  while (!console_.EndOfFile()) {
    for (int i = 0; i < ColorScheme::kValues; ++i) scheme_[i] = console_.ReadNumber();
    console_.CheckPoint(location::kReadRecord);
  }
}

void Program::SaveColorScheme() {
  console_.CheckPoint(location::kOpenOutput);
  console_.OpenOutput("vcraft.cfg");
  console_.CheckPoint(location::kWriteValues);
  for (int i = 0; i < ColorScheme::kValues; ++i) {
    console_.WriteNumber(scheme_[i]);
    if (i + 1 < ColorScheme::kValues) console_.WriteSeparator();
  }
  console_.CheckPoint(location::kEndRecord);
  console_.EndRecord();
  // The file is completed here, not at the end of the program, so that a save
  // that fails is reported before the screen is cleared.
  console_.CheckPoint(location::kCompleteFile);
  console_.CloseAll();
  saved_ = scheme_;
}

}  // namespace shell
