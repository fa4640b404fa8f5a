// The README's pictures are what the program draws now.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "support/screen_svg.h"

namespace testing_support {
namespace {

TEST(ReadmePictures, TheCommittedPicturesAreWhatTheProgramDrawsNow) {
  for (const auto& picture : ReadmePictures()) {
    std::ifstream in(std::string(VCRAFT_DOCS_DIR) + "/" + picture.name, std::ios::binary);
    std::ostringstream committed;
    committed << in.rdbuf();
    EXPECT_EQ(committed.str(), picture.svg) << "docs/" << picture.name << " is out of date: run scripts/screenshots";
  }
}

TEST(ReadmePictures, ThePreviewIsInThePcsColours) {
  const std::string preview = ReadmePictures().front().svg;
  EXPECT_NE(preview.find("fill=\"#0000AA\""), std::string::npos);  // the blue background
  EXPECT_NE(preview.find("Vitacrafter Personal Data"), std::string::npos);
  EXPECT_NE(preview.find("\u2588\u2593\u2592\u2592\u2591\u2591"), std::string::npos);  // CP437 glyphs as Unicode
}

}  // namespace
}  // namespace testing_support
