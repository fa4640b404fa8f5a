#pragma once
// Pictures of the screen for the README: the emulated PC's cells as an SVG,
// in the PC's own colours, with the code-page-437 glyphs as Unicode text.

#include <string>
#include <vector>

#include "support/test_machine.h"

namespace testing_support {

// The screen that `machine` shows now.
std::string ScreenSvg(ScriptedMachine& machine);

// The README's pictures: a file name in docs/ and the picture.
struct Picture {
  std::string name;
  std::string svg;
};
std::vector<Picture> ReadmePictures();

}  // namespace testing_support
