#include "host/terminal/key_decoder.h"

#include "host/cells/cp437.h"
#include "text/utf8.h"

namespace host::terminal {

namespace {

constexpr char kEsc = '\x1b';
// A sequence with no final byte by then is a runaway, and is dropped up to
// its final byte, however far that comes.
constexpr std::size_t kLongestSequence = 32;
// The end of a bracketed paste.
constexpr std::string_view kPasteEnd = "\x1b[201~";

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

pc::Event KeyEvent(Code code) { return pc::Event::OfKey(pc::Key::Of(code)); }

// A press of the left button, with any of Shift, Alt and Ctrl, on a cell of
// the PC's screen: a click there. Other buttons, releases, motion and the
// wheel are none.
std::optional<pc::Event> LeftPress(int button, int column, int row) {
  constexpr int kModifiers = 4 | 8 | 16;
  if ((button & ~kModifiers) != 0) return std::nullopt;
  if (column < 1 || column > pc::kScreenColumns || row < 1 || row > pc::kScreenRows) return std::nullopt;
  return pc::Event::ClickAt(row, column);
}

// CSI row ; column R, its parameters being two numbers.
std::optional<CursorReport> ReportOf(std::string_view parameters) {
  const std::size_t semicolon = parameters.find(';');
  if (semicolon == std::string_view::npos) return std::nullopt;
  const auto number = [](std::string_view digits) -> std::optional<int> {
    if (digits.empty() || digits.size() > 5) return std::nullopt;
    int value = 0;
    for (const char c : digits) {
      if (c < '0' || c > '9') return std::nullopt;
      value = value * 10 + (c - '0');
    }
    return value;
  };
  const auto row = number(parameters.substr(0, semicolon));
  const auto column = number(parameters.substr(semicolon + 1));
  if (!row || !column) return std::nullopt;
  return CursorReport{*row, *column};
}

// F3's own forms ending in R: CSI R, and CSI 1 ; m R with a modifier m
// (2 Shift, 3 Alt, 5 Ctrl, ...). Any other parameters are a report or noise.
bool ExactF3(std::string_view parameters) {
  if (parameters.empty()) return true;
  if (parameters.size() < 3 || parameters.size() > 5 || parameters.compare(0, 2, "1;") != 0) return false;
  int modifier = 0;
  for (const char c : parameters.substr(2)) {
    if (c < '0' || c > '9') return false;
    modifier = modifier * 10 + (c - '0');
  }
  return modifier >= 2;
}

// The cursor style in a DECRQSS answer's body ("2 q"): its number as it
// came, at most two digits, or nothing where it is no answer for the style.
std::optional<std::string> CursorStyleOf(std::string_view body) {
  constexpr std::string_view kFinal = " q";
  if (body.size() < kFinal.size() || body.substr(body.size() - kFinal.size()) != kFinal) return std::nullopt;
  const std::string_view number = body.substr(0, body.size() - kFinal.size());
  if (number.size() > 2 || number.find_first_not_of("0123456789") != std::string_view::npos) return std::nullopt;
  return std::string(number);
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
  if (byte == '\r' || byte == '\n') return {1, KeyEvent(Code::Enter), {}};
  if (byte == 0x08 || byte == 0x7F) return {1, KeyEvent(Code::Backspace), {}};
  if (byte >= 0x20 && byte < 0x7F) return {1, pc::Event::OfKey(pc::Key::Character(byte)), {}};
  if (byte < 0x80) return {1, {}, {}};  // another control byte
  const text::Utf8Char decoded = text::DecodeUtf8(s);
  if (decoded.kind == text::Utf8Char::Kind::Incomplete) return {};
  if (decoded.kind == text::Utf8Char::Kind::Invalid) return {1, {}, {}};  // drop the lead
  const auto code = cells::Cp437Code(decoded.code);
  if (code && *code >= 0x80) return {decoded.length, pc::Event::OfKey(pc::Key::Character(*code)), {}};
  return {decoded.length, {}, {}};
}

KeyDecoder::Decoded KeyDecoder::DecodeSs3(std::string_view s, std::size_t start) {
  std::size_t i = start;
  while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i;
  if (i >= s.size()) {
    if (i < kLongestSequence) return {};
    return {s.size(), {}, Mode::Discard};
  }
  if (i >= kLongestSequence) return {i + 1, {}, {}};  // too long to be any key, however it came
  // A control byte (the ESC of the terminal's answer) belongs to what follows.
  if (static_cast<unsigned char>(s[i]) < 0x20) return {i, {}, {}};
  if (s[i] == 'M') return {i + 1, KeyEvent(Code::Enter), {}};  // keypad Enter
  const std::optional<pc::Key> key = CommonFinal(s[i]);
  return {i + 1, key ? std::optional(pc::Event::OfKey(*key)) : std::nullopt, {}};
}

KeyDecoder::Decoded KeyDecoder::DecodeX10Mouse(std::string_view s, std::size_t start) {
  // CSI M and three bytes, each 32 more than its value: the report of a
  // terminal that does not know the SGR form. A byte below 32 belongs to no
  // report, so the report was cut off before it.
  for (std::size_t k = 0; k < 3; ++k) {
    if (start + k >= s.size()) return {};
    if (static_cast<unsigned char>(s[start + k]) < 0x20) return {start + k, {}, {}};
  }
  const auto value = [&](std::size_t k) { return static_cast<unsigned char>(s[start + k]) - 32; };
  return {start + 3, LeftPress(value(0), value(1), value(2)), {}};
}

KeyDecoder::Decoded KeyDecoder::DecodeSgrMouse(std::string_view parameters, char final, std::size_t used) {
  // < button ; column ; row, then M for a press or m for a release.
  const Decoded dropped{used, {}, {}};
  int values[3] = {0, 0, 0};
  std::size_t at = 1;  // after the '<'
  for (int n = 0; n < 3; ++n) {
    const std::size_t digits = at;
    while (at < parameters.size() && parameters[at] >= '0' && parameters[at] <= '9') {
      if (values[n] > 100000) return dropped;
      values[n] = values[n] * 10 + (parameters[at] - '0');
      ++at;
    }
    if (at == digits) return dropped;
    if (n < 2) {
      if (at >= parameters.size() || parameters[at] != ';') return dropped;
      ++at;
    }
  }
  if (at != parameters.size() || final != 'M') return dropped;
  return {used, LeftPress(values[0], values[1], values[2]), {}};
}

KeyDecoder::Decoded KeyDecoder::DecodeCsi(std::string_view s, std::size_t start) const {
  if (start < s.size() && s[start] == '[') {
    // Linux console: ESC [ [ A .. E are F1 .. F5.
    if (start + 1 >= s.size()) return {};
    const char which = s[start + 1];
    if (static_cast<unsigned char>(which) < 0x20) return {start + 1, {}, {}};
    return {start + 2,
            which == 'A'   ? std::optional(KeyEvent(Code::F1))
            : which == 'C' ? std::optional(KeyEvent(Code::F3))
                           : std::nullopt,
            {}};
  }
  std::size_t i = start;
  for (; i < s.size(); ++i) {
    const char c = s[i];
    if (c == '$' && i > start) break;  // rxvt's Shift ending
    if (c >= 0x40 && c <= 0x7E) break;
    if (c < 0x20 || c > 0x3F) return {i, {}, {}};  // not part of any sequence: drop what came before
  }
  // No key sends a CSI ? sequence: ending in c, it is the terminal's answer,
  // however long (xterm's VT420 answer is longer than any key).
  const bool answer = i > start && s[start] == '?';
  if (i >= s.size()) {
    if (s.size() < kLongestSequence) return {};
    return {s.size(), {}, Mode::Discard, answer};
  }
  if (answer && s[i] == 'c') return {i + 1, {}, {}, true};
  if (i >= kLongestSequence) return {i + 1, {}, {}};  // too long to be any key, however it came
  const char final = s[i];
  const std::string_view parameters = s.substr(start, i - start);
  if (final == 'M' && parameters.empty()) return DecodeX10Mouse(s, i + 1);
  if (!parameters.empty() && parameters[0] == '<') return DecodeSgrMouse(parameters, final, i + 1);
  const Decoded whole{i + 1, {}, {}};
  if (final == '~' && parameters == "200") return {i + 1, {}, Mode::Paste};
  if (final == 'R') {
    const std::optional<CursorReport> report = ReportOf(parameters);
    if (report && expect_report_) return {i + 1, {}, {}, false, report};
    if (ExactF3(parameters)) return {i + 1, KeyEvent(Code::F3), {}};
    Decoded dropped = whole;
    dropped.unasked_report = report.has_value();
    return dropped;
  }
  int first = 0;
  bool has_first = false;
  for (std::size_t k = start; k < i && s[k] >= '0' && s[k] <= '9'; ++k) {
    first = first * 10 + (s[k] - '0');
    has_first = true;
    if (first > 100000) return whole;
  }
  std::optional<pc::Key> key;
  if (final == '~' || final == '^' || final == '$' || final == '@') {
    if (has_first) key = FunctionKey(first, final);
  } else {
    key = CommonFinal(final);
  }
  return {whole.used, key ? std::optional(pc::Event::OfKey(*key)) : std::nullopt, {}};
}

KeyDecoder::Decoded KeyDecoder::DecodeEscape(std::string_view s) const {
  if (s.size() < 2) return {};
  std::size_t start = 1;
  if (s[1] == kEsc) {
    // ESC ESC before a sequence is rxvt's Alt form; before anything else the
    // first ESC is the Esc key.
    if (s.size() < 3) return {};
    if (s[2] != '[' && s[2] != 'O') return {1, KeyEvent(Code::Escape), {}};
    // The terminal's answer right behind an Esc key: no Alt form has a CSI ?.
    if (s[2] == '[' && s.size() < 4) return {};
    if (s[2] == '[' && s[3] == '?') return {1, KeyEvent(Code::Escape), {}};
    start = 2;
  }
  if (s[start] == 'O') return DecodeSs3(s, start + 1);
  if (s[start] == '[') return DecodeCsi(s, start + 1);
  if (start == 1 && s[1] == 'P') return DecodeDcs(s);
  // ESC and an ordinary key in one burst (tmux and screen send an Esc and the
  // next key typed soon after it so): the Esc key, then that key.
  return {1, KeyEvent(Code::Escape), {}};
}

KeyDecoder::Decoded KeyDecoder::DecodeDcs(std::string_view s) {
  // ESC P 0|1 $ r ... ST answers DECRQSS, and only that begins so: ESC P
  // and anything else is Alt-Shift-P and what follows, as keys.
  const Decoded not_dcs{1, KeyEvent(Code::Escape), {}};
  constexpr std::string_view kHead = "$r";
  if (s.size() < 3) return {};
  if (s[2] != '0' && s[2] != '1') return not_dcs;
  for (std::size_t k = 0; k < kHead.size(); ++k) {
    if (3 + k >= s.size()) return {};
    if (s[3 + k] != kHead[k]) return not_dcs;
  }
  const std::size_t body = 3 + kHead.size();
  for (std::size_t i = body; i < s.size(); ++i) {
    const auto c = static_cast<unsigned char>(s[i]);
    if (c == kEsc) {
      if (i + 1 >= s.size()) return {};
      if (s[i + 1] != '\\') return {i, {}, {}};  // cut off: the ESC begins what follows
      Decoded answer{i + 2, {}, {}};
      if (s[2] == '1') answer.cursor_style = CursorStyleOf(s.substr(body, i - body));
      return answer;
    }
    if (c < 0x20 || c > 0x7E) return {i, {}, {}};
    if (i - body >= kLongestSequence) return {i, {}, Mode::DcsRest};
  }
  return {};
}

KeyDecoder::Decoded KeyDecoder::DecodeOne(std::string_view s) const {
  return s[0] == kEsc ? DecodeEscape(s) : DecodeText(s);
}

KeyDecoder::Decoded KeyDecoder::DecodePasted(std::string_view s) {
  if (s[0] == kEsc) {
    if (s.size() < kPasteEnd.size() && kPasteEnd.substr(0, s.size()) == s) return {};  // wait for the rest
    if (s.substr(0, kPasteEnd.size()) == kPasteEnd) return {kPasteEnd.size(), {}, Mode::Keys};
    // The terminal's answers may come while a paste is open: they are no text.
    if (s.size() > 2 && s[1] == '[' && (s[2] == '?' || (s[2] >= '0' && s[2] <= '9'))) {
      const Decoded csi = DecodeCsi(s, 2);
      if (csi.used == 0 || csi.answer || csi.report || csi.unasked_report) return csi;
    }
    if (s.size() > 1 && s[1] == 'P') {
      const Decoded dcs = DecodeDcs(s);
      if (!dcs.event) return dcs;
    }
    return {1, {}, {}};  // an escape sequence inside a paste is text, and ESC is no text
  }
  if (mode_ == Mode::PasteRest) return {1, {}, {}};
  const auto byte = static_cast<unsigned char>(s[0]);
  const bool lf_of_crlf = byte == '\n' && after_cr_;
  after_cr_ = byte == '\r';
  if (lf_of_crlf) return {1, {}, {}};
  if (byte == '\r' || byte == '\n') return {1, KeyEvent(Code::Enter), {}};
  // Tabs, Backspace and other control codes are not text either.
  if (byte < 0x20 || byte == 0x7F) return {1, {}, {}};
  return DecodeText(s);
}

void KeyDecoder::Feed(std::string_view bytes, std::vector<pc::Event>& out) {
  if (!bytes.empty()) answer_cut_ = false;
  pending_.append(bytes);
  std::size_t done = 0;
  const std::string_view all = pending_;
  while (done < all.size()) {
    const std::string_view rest = all.substr(done);
    if (mode_ == Mode::DcsRest) {
      // Its text is dropped up to its ST; a control byte was never part of it.
      const auto c = static_cast<unsigned char>(rest[0]);
      if (c >= 0x20 && c <= 0x7E) {
        ++done;
        continue;
      }
      if (c == kEsc) {
        if (rest.size() < 2) break;
        if (rest[1] == '\\') done += 2;
      }
      mode_ = after_discard_;
      continue;
    }
    if (mode_ == Mode::Discard) {
      // Parameter and intermediate bytes go on the sequence; its final byte
      // ends it; anything else was never part of it.
      const char c = rest[0];
      if (c >= 0x20 && c <= 0x3F) {
        ++done;
        continue;
      }
      mode_ = after_discard_;
      if (c >= 0x40 && c <= 0x7E) {
        ++done;
        if (c == 'c' && discarding_answer_) CountAnswer();
      }
      discarding_answer_ = false;
      continue;
    }
    const bool pasting = mode_ == Mode::Paste;
    const Decoded step = mode_ == Mode::Keys ? DecodeOne(rest) : DecodePasted(rest);
    if (step.used == 0) break;
    done += step.used;
    if (step.event) out.push_back(*step.event);
    if (step.report) report_ = step.report;
    if (step.cursor_style) cursor_style_ = step.cursor_style;
    if (step.then == Mode::Discard || step.then == Mode::DcsRest) {
      // The rest of the sequence is dropped, and the paste, if one is open, goes on.
      after_discard_ = mode_;
      discarding_answer_ = step.answer;
      mode_ = *step.then;
    } else if (step.answer) {
      CountAnswer();
    } else if (step.then) {
      mode_ = *step.then;
      paste_steps_ = 0;
      after_cr_ = false;
      paste_asked_ = false;
    } else if (pasting && ++paste_steps_ >= kPasteLimit) {
      mode_ = Mode::PasteRest;
    }
  }
  pending_.erase(0, done);
}

void KeyDecoder::CountAnswer() {
  ++answers_;
  if (paste_asked_ && (mode_ == Mode::Paste || mode_ == Mode::PasteRest)) {
    mode_ = Mode::Keys;
    paste_asked_ = false;
  }
}

void KeyDecoder::CutShort() {
  after_discard_ = Mode::Keys;
  discarding_answer_ = false;
  // The terminal's answer cut short by the quiet moment: its rest, when it
  // comes, is dropped too, and counts.
  if (pending_.size() > 2 && pending_.compare(0, 3, "\x1b[?") == 0 &&
      pending_.find_first_not_of("0123456789:;<=>?", 3) == std::string::npos) {
    mode_ = Mode::Discard;
    discarding_answer_ = true;
    answer_cut_ = true;
  }
  // So is the rest of a cursor report expected, rather than typed.
  if (expect_report_ && mode_ == Mode::Keys && pending_.size() > 1 && pending_.compare(0, 2, "\x1b[") == 0 &&
      pending_.find_first_not_of("0123456789;", 2) == std::string::npos) {
    mode_ = Mode::Discard;
    answer_cut_ = true;
  }
  pending_.clear();
}

void KeyDecoder::Timeout(std::vector<pc::Event>& out) {
  switch (mode_) {
    case Mode::Paste:
    case Mode::PasteRest:
      // A pause is no end of a paste: what waits is the start of its end
      // mark or of an answer, whose rest may still come.
      return;
    case Mode::Discard:
    case Mode::DcsRest:
      // The sequence cut short is dropped; a paste it was in goes on.
      mode_ = after_discard_;
      discarding_answer_ = false;
      if (PasteOpen()) return;
      break;
    case Mode::Keys:
      // Lone Escs are Esc keys; a sequence cut short is dropped.
      if (pending_.find_first_not_of(kEsc) == std::string::npos) {
        for (std::size_t i = 0; i < pending_.size(); ++i) out.push_back(KeyEvent(Code::Escape));
      }
      break;
  }
  CutShort();
}

void KeyDecoder::EndPaste() {
  if (!PasteOpen()) return;
  mode_ = Mode::Keys;
  paste_asked_ = false;
  after_cr_ = false;
  CutShort();
}

bool KeyDecoder::PasteOpen() const {
  const auto pasting = [](Mode mode) { return mode == Mode::Paste || mode == Mode::PasteRest; };
  if (mode_ == Mode::Discard || mode_ == Mode::DcsRest) return pasting(after_discard_);
  return pasting(mode_);
}

bool KeyDecoder::PendingMayBeAnswer() const {
  if (mode_ != Mode::Keys || pending_.empty() || pending_[0] != kEsc) return false;
  std::string_view rest = std::string_view(pending_).substr(1);
  if (!rest.empty() && rest[0] == kEsc) rest.remove_prefix(1);  // an Esc key, then the answer's ESC
  if (rest.empty()) return true;
  if (rest[0] == 'P') return true;  // a DCS answer's head is left waiting only while it may be one
  return rest[0] == '[' && rest.find_first_not_of("0123456789;?", 1) == std::string_view::npos;
}

bool KeyDecoder::Pending() const {
  switch (mode_) {
    case Mode::Keys:
      return !pending_.empty();
    case Mode::Discard:
      return !answer_cut_;  // the rest of a cut answer is waited for until something comes
    case Mode::DcsRest:
      return true;
    case Mode::Paste:
    case Mode::PasteRest:
      // A pause ends nothing in a paste: see PasteOpen.
      return false;
  }
  return false;
}

}  // namespace host::terminal
