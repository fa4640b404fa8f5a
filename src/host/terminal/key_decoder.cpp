#include "host/terminal/key_decoder.h"

#include "host/terminal/cp437.h"
#include "text/utf8.h"

namespace host {

namespace {

constexpr char kEsc = '\x1b';
// A sequence with no final byte by then is a runaway, and is dropped.
constexpr std::size_t kLongestSequence = 32;

using Code = pc::Key::Code;

// The finals that CSI and SS3 sequences share.
std::optional<pc::Key> CommonFinal(char final) {
  switch (final) {
    case 'P':
      return pc::Key::Of(Code::F1);
    case 'R':
      return pc::Key::Of(Code::F3);
    case 'D':
      return pc::Key::Of(Code::Left);
    default:
      return std::nullopt;
  }
}

}  // namespace

std::optional<pc::Key> KeyDecoder::FunctionKey(int number, char final) const {
  // CSI n ~ (and rxvt's ^ for Ctrl): 11 F1, 13 F3, 21 F10; 25 and 34 are
  // Shift-F3 and Shift-F10 on the Linux console and rxvt. rxvt numbers
  // Shift-F1 23, which elsewhere is F11.
  switch (number) {
    case 11:
      return pc::Key::Of(Code::F1);
    case 13:
    case 25:
      return pc::Key::Of(Code::F3);
    case 21:
    case 34:
      return pc::Key::Of(Code::F10);
    case 23:
      if (rxvt_ || final == '$' || final == '@') return pc::Key::Of(Code::F1);
      return std::nullopt;
    default:
      return std::nullopt;
  }
}

KeyDecoder::Decoded KeyDecoder::DecodeText(std::string_view s) {
  const auto byte = static_cast<unsigned char>(s[0]);
  if (byte == '\r' || byte == '\n') return {1, pc::Key::Of(Code::Enter)};
  if (byte == 0x08 || byte == 0x7F) return {1, pc::Key::Of(Code::Backspace)};
  if (byte >= 0x20 && byte < 0x7F) return {1, pc::Key::Character(byte)};
  if (byte < 0x80) return {1, std::nullopt};  // another control byte
  const text::Utf8Char decoded = text::DecodeUtf8(s);
  if (decoded.kind == text::Utf8Char::Kind::Incomplete) return {0, std::nullopt};
  if (decoded.kind == text::Utf8Char::Kind::Invalid) return {1, std::nullopt};  // drop the lead
  const auto code = Cp437Code(decoded.code);
  if (code && *code >= 0x80) return {decoded.length, pc::Key::Character(*code)};
  return {decoded.length, std::nullopt};
}

KeyDecoder::Decoded KeyDecoder::DecodeSs3(std::string_view s, std::size_t start) {
  std::size_t i = start;
  while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i;
  if (i >= s.size()) return {i >= kLongestSequence ? s.size() : 0, std::nullopt};
  if (s[i] == 'M') return {i + 1, pc::Key::Of(Code::Enter)};  // keypad Enter
  return {i + 1, CommonFinal(s[i])};
}

KeyDecoder::Decoded KeyDecoder::DecodeCsi(std::string_view s, std::size_t start) const {
  if (start < s.size() && s[start] == '[') {
    // Linux console: ESC [ [ A .. E are F1 .. F5.
    if (start + 1 >= s.size()) return {0, std::nullopt};
    const char which = s[start + 1];
    return {start + 2, which == 'A' ? std::optional(pc::Key::Of(Code::F1))
                       : which == 'C' ? std::optional(pc::Key::Of(Code::F3))
                                      : std::nullopt};
  }
  std::size_t i = start;
  for (; i < s.size(); ++i) {
    const char c = s[i];
    if (c == '$' && i > start) break;  // rxvt's Shift ending
    if (c >= 0x40 && c <= 0x7E) break;
    if (c < 0x20 || c > 0x3F) return {i, std::nullopt};  // not part of any sequence: drop what came before
  }
  if (i >= s.size()) return {s.size() >= kLongestSequence ? s.size() : 0, std::nullopt};
  const char final = s[i];
  const Decoded whole{i + 1, std::nullopt};
  int first = 0;
  bool has_first = false;
  for (std::size_t k = start; k < i && s[k] >= '0' && s[k] <= '9'; ++k) {
    first = first * 10 + (s[k] - '0');
    has_first = true;
    if (first > 100000) return whole;
  }
  // No key sends a CSI ? sequence: ending in c, it is the terminal's answer.
  if (final == 'c' && s[start] == '?') return {whole.used, std::nullopt, true};
  if (final == '~' || final == '^' || final == '$' || final == '@') {
    return {whole.used, has_first ? FunctionKey(first, final) : std::nullopt};
  }
  return {whole.used, CommonFinal(final)};
}

KeyDecoder::Decoded KeyDecoder::DecodeEscape(std::string_view s) const {
  if (s.size() < 2) return {0, std::nullopt};
  std::size_t start = 1;
  if (s[1] == kEsc) {
    // ESC ESC before a sequence is rxvt's Alt form; before anything else the
    // first ESC is the Esc key.
    if (s.size() < 3) return {0, std::nullopt};
    if (s[2] != '[' && s[2] != 'O') return {1, pc::Key::Of(Code::Escape)};
    // The terminal's answer right behind an Esc key: no Alt form has a CSI ?.
    if (s[2] == '[' && s.size() < 4) return {0, std::nullopt};
    if (s[2] == '[' && s[3] == '?') return {1, pc::Key::Of(Code::Escape)};
    start = 2;
  }
  if (s[start] == 'O') return DecodeSs3(s, start + 1);
  if (s[start] == '[') return DecodeCsi(s, start + 1);
  // ESC and an ordinary key in one burst (tmux and screen send an Esc and the
  // next key typed soon after it so): the Esc key, then that key.
  return {1, pc::Key::Of(Code::Escape)};
}

KeyDecoder::Decoded KeyDecoder::DecodeOne(std::string_view s) const {
  return s[0] == kEsc ? DecodeEscape(s) : DecodeText(s);
}

void KeyDecoder::Feed(std::string_view bytes, std::vector<pc::Key>& out) {
  pending_.append(bytes);
  std::size_t done = 0;
  const std::string_view all = pending_;
  while (done < all.size()) {
    const Decoded step = DecodeOne(all.substr(done));
    if (step.used == 0) break;
    if (step.key) out.push_back(*step.key);
    if (step.answer) ++answers_;
    done += step.used;
  }
  pending_.erase(0, done);
}

void KeyDecoder::Timeout(std::vector<pc::Key>& out) {
  // Lone Escs are Esc keys; a sequence cut short is dropped.
  if (pending_.find_first_not_of(kEsc) == std::string::npos) {
    for (std::size_t i = 0; i < pending_.size(); ++i) out.push_back(pc::Key::Of(Code::Escape));
  }
  pending_.clear();
}

}  // namespace host
