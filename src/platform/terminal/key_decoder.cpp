#include "platform/terminal/key_decoder.h"

#include <optional>

#include "platform/terminal/cp437.h"

namespace platform {

namespace {

constexpr char kEsc = '\x1b';
constexpr std::size_t kLongestSequence = 32;

using Code = Key::Code;

std::optional<Key> FunctionKey(int number, char final) {
  // CSI n ~ (and rxvt's ^ for Ctrl): 11 F1, 13 F3, 21 F10; 25 and 34 are
  // Shift-F3 and Shift-F10 on the Linux console and rxvt. rxvt's $ (Shift)
  // and @ (Ctrl-Shift) endings number Shift-F1 23. CSI 23 ~ is F11.
  const bool shifted_ending = final == '$' || final == '@';
  switch (number) {
    case 11:
      return Key::Of(Code::F1);
    case 13:
    case 25:
      return Key::Of(Code::F3);
    case 21:
    case 34:
      return Key::Of(Code::F10);
    case 23:
      if (shifted_ending) return Key::Of(Code::F1);
      return std::nullopt;
    default:
      return std::nullopt;
  }
}

// The finals that CSI and SS3 sequences share.
std::optional<Key> CommonFinal(char final) {
  switch (final) {
    case 'P':
      return Key::Of(Code::F1);
    case 'R':
      return Key::Of(Code::F3);
    case 'D':
      return Key::Of(Code::Left);
    default:
      return std::nullopt;
  }
}

std::optional<Key> DecodeCsi(std::string_view params, char final) {
  int first = 0;
  bool has_first = false;
  for (char c : params) {
    if (c < '0' || c > '9') break;
    first = first * 10 + (c - '0');
    has_first = true;
    if (first > 100000) return std::nullopt;
  }
  switch (final) {
    case '~':
    case '^':
    case '$':
    case '@':
      if (!has_first) return std::nullopt;
      return FunctionKey(first, final);
    default:
      return CommonFinal(final);
  }
}

std::optional<Key> DecodeSs3(char final) {
  if (final == 'M') return Key::Of(Code::Enter);  // keypad Enter
  return CommonFinal(final);
}

// Length of the UTF-8 sequence led by `lead`, 0 for a byte that leads none.
std::size_t Utf8Length(unsigned char lead) {
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

}  // namespace

// Decodes one key or sequence from the front of `s`.
KeyDecoder::Result KeyDecoder::DecodeOne(std::string_view s, std::size_t& used, std::vector<Key>& out) {
  const auto byte = static_cast<unsigned char>(s[0]);
  if (byte != static_cast<unsigned char>(kEsc)) {
    used = 1;
    if (byte == '\r' || byte == '\n') {
      out.push_back(Key::Of(Code::Enter));
    } else if (byte == 0x08 || byte == 0x7F) {
      out.push_back(Key::Of(Code::Backspace));
    } else if (byte >= 0x20 && byte < 0x7F) {
      out.push_back(Key::Character(byte));
    } else if (const std::size_t length = Utf8Length(byte)) {
      if (s.size() < length) {
        for (std::size_t i = 1; i < s.size(); ++i) {
          if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) return Result::Consumed;  // invalid: drop the lead
        }
        return Result::Incomplete;
      }
      char32_t c = byte & (0x7F >> length);
      for (std::size_t i = 1; i < length; ++i) {
        const auto next = static_cast<unsigned char>(s[i]);
        if ((next & 0xC0) != 0x80) return Result::Consumed;
        c = (c << 6) | (next & 0x3F);
      }
      used = length;
      if (const auto code = Cp437Code(c); code && *code >= 0x80) out.push_back(Key::Character(*code));
    }
    return Result::Consumed;
  }
  // Escape sequences. ESC ESC <sequence> is rxvt's Alt form.
  std::size_t start = 1;
  if (s.size() >= 2 && s[1] == kEsc) start = 2;
  if (s.size() <= start) return Result::Incomplete;
  const char introducer = s[start];
  if (introducer == 'O') {
    std::size_t i = start + 1;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i;
    if (i >= s.size()) return i >= kLongestSequence ? (used = s.size(), Result::Consumed) : Result::Incomplete;
    used = i + 1;
    if (const auto key = DecodeSs3(s[i])) out.push_back(*key);
    return Result::Consumed;
  }
  if (introducer != '[') {
    // Alt with an ordinary key, or ESC ESC: dropped.
    used = start + 1;
    return Result::Consumed;
  }
  std::size_t i = start + 1;
  if (i < s.size() && s[i] == '[') {
    // Linux console: ESC [ [ A .. E are F1 .. F5.
    if (i + 1 >= s.size()) return Result::Incomplete;
    used = i + 2;
    if (s[i + 1] == 'A') out.push_back(Key::Of(Code::F1));
    if (s[i + 1] == 'C') out.push_back(Key::Of(Code::F3));
    return Result::Consumed;
  }
  const std::size_t params = i;
  for (; i < s.size(); ++i) {
    const char c = s[i];
    if (c == '$' && i > params) break;  // rxvt's Shift ending
    if (c >= 0x40 && c <= 0x7E) break;
    if (c < 0x20 || c > 0x3F) {
      // Not part of any sequence: drop what came before it.
      used = i;
      return Result::Consumed;
    }
  }
  if (i >= s.size()) {
    if (s.size() >= kLongestSequence) {
      used = s.size();
      return Result::Consumed;
    }
    return Result::Incomplete;
  }
  used = i + 1;
  if (const auto key = DecodeCsi(s.substr(params, i - params), s[i])) out.push_back(*key);
  return Result::Consumed;
}

void KeyDecoder::Feed(std::string_view bytes, std::vector<Key>& out) {
  pending_.append(bytes);
  std::size_t done = 0;
  const std::string_view all = pending_;
  while (done < all.size()) {
    std::size_t used = 0;
    if (DecodeOne(all.substr(done), used, out) == Result::Incomplete) break;
    done += used == 0 ? 1 : used;
  }
  pending_.erase(0, done);
}

void KeyDecoder::Timeout(std::vector<Key>& out) {
  if (pending_ == std::string(1, kEsc)) out.push_back(Key::Of(Code::Escape));
  pending_.clear();
}

}  // namespace platform
