// Writes the README's pictures of the screen into the folder it is given.

#include <cstdio>
#include <fstream>

#include "support/screen_svg.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: write_screenshots FOLDER\n");
    return 2;
  }
  for (const auto& picture : testing_support::ReadmePictures()) {
    const std::string path = std::string(argv[1]) + "/" + picture.name;
    std::ofstream out(path, std::ios::binary);
    out << picture.svg;
    if (!out.flush()) {
      std::perror(path.c_str());
      return 1;
    }
    std::printf("%s\n", path.c_str());
  }
  return 0;
}
