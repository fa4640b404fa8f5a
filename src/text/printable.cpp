#include "text/printable.h"

#include <cstddef>
#include <cstdint>

#include "text/utf8.h"

namespace text {

using text::DecodeUtf8;
using text::Utf8Char;

std::string Printable(std::string_view text) {
  std::string shown;
  shown.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const auto c = static_cast<std::uint8_t>(text[i]);
    if (c < 0x80) {
      if (c == 0x1B) {
        shown += "\\e";
      } else if (c < 0x20 || c == 0x7F) {
        shown += '?';
      } else {
        shown += static_cast<char>(c);
      }
      ++i;
      continue;
    }
    const Utf8Char decoded = DecodeUtf8(text.substr(i));
    if (decoded.kind != Utf8Char::Kind::Character) {
      shown += '?';
      ++i;
      continue;
    }
    // C1 controls are refused however they are encoded.
    if (decoded.code <= 0x9F) {
      shown += '?';
    } else {
      shown.append(text.substr(i, decoded.length));
    }
    i += decoded.length;
  }
  return shown;
}

}  // namespace text
