// Any byte stream from a terminal, split across reads anywhere: truncated and
// malformed escape sequences, invalid UTF-8. Nothing but keys may come out.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "host/terminal/key_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::size_t step = 1 + data[0] % 7;
  const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  host::KeyDecoder decoder;
  std::vector<pc::Key> keys;
  for (std::size_t i = 0; i < bytes.size(); i += step) {
    decoder.Feed(bytes.substr(i, step), keys);
    if ((data[0] & 0x80) != 0) decoder.Timeout(keys);
  }
  decoder.Timeout(keys);
  if (decoder.Pending()) __builtin_trap();
  for (const pc::Key& key : keys) {
    // A typed character is printable ASCII or a code-page-437 code above it.
    if (key.code == pc::Key::Code::Char && (key.ch < 0x20 || key.ch == 0x7F)) __builtin_trap();
  }
  return 0;
}
