// Any bytes as a configuration file: the reader ends with six values or
// error 62, never a crash, a hang or unbounded memory.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "console/sequential_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  console::SequentialInput file(std::string_view(reinterpret_cast<const char*>(data), size));
  float values[6] = {};
  while (!file.AtEnd()) {
    for (float& value : values) {
      if (!file.ReadNumber(value)) return 0;  // error 62
    }
  }
  return 0;
}
