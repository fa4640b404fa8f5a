#include "host/win32/wide_text.h"

#include <cstdint>

#include "text/utf8.h"

namespace host::win32 {

namespace {

void AppendUtf16(std::wstring& out, std::uint32_t code) {
  if (code < 0x10000) {
    out += static_cast<wchar_t>(code);
  } else {
    code -= 0x10000;
    out += static_cast<wchar_t>(0xD800 + (code >> 10));
    out += static_cast<wchar_t>(0xDC00 + (code & 0x3FF));
  }
}

bool IsHigh(std::uint32_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsLow(std::uint32_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

}  // namespace

std::string ToUtf8(std::wstring_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto unit = static_cast<std::uint32_t>(static_cast<std::uint16_t>(text[i]));
    if (IsHigh(unit) && i + 1 < text.size()) {
      const auto next = static_cast<std::uint32_t>(static_cast<std::uint16_t>(text[i + 1]));
      if (IsLow(next)) {
        text::AppendUtf8(out, 0x10000 + ((unit - 0xD800) << 10) + (next - 0xDC00));
        ++i;
        continue;
      }
    }
    text::AppendUtf8(out, unit);
  }
  return out;
}

// Its own decoder, not text::DecodeUtf8: a name holding a lone surrogate,
// which Windows allows, comes back from ToUtf8 encoded as one, and must turn
// back into the same name.
std::wstring ToWide(std::string_view text) {
  std::wstring out;
  out.reserve(text.size());
  const auto at = [&text](std::size_t i) { return static_cast<std::uint32_t>(static_cast<unsigned char>(text[i])); };
  for (std::size_t i = 0; i < text.size();) {
    const std::uint32_t lead = at(i);
    std::size_t length = 0;
    std::uint32_t code = 0;
    if (lead < 0x80) {
      length = 1;
      code = lead;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2;
      code = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3;
      code = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4;
      code = lead & 0x07;
    }
    bool valid = length > 0 && i + length <= text.size();
    for (std::size_t k = 1; valid && k < length; ++k) {
      valid = (at(i + k) & 0xC0) == 0x80;
      code = (code << 6) | (at(i + k) & 0x3F);
    }
    static constexpr std::uint32_t kShortest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (!valid || code < kShortest[length] || code > 0x10FFFF) {
      out += L'\uFFFD';
      ++i;
      continue;
    }
    AppendUtf16(out, code);
    i += length;
  }
  return out;
}

}  // namespace host::win32
