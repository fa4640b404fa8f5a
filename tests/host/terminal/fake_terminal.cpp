#include "host/terminal/fake_terminal.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace testing_support {

FakeTerminal::FakeTerminal() {
  strings = {
      {"cup", "\x1b[%i%p1%d;%p2%dH"}, {"hpa", "\x1b[%i%p1%dG"},   {"setaf", "\x1b[38;5;%p1%dm"},
      {"setab", "\x1b[48;5;%p1%dm"},  {"ech", "\x1b[%p1%dX"},     {"clear", "\x1b[H\x1b[2J"},
      {"el", "\x1b[K"},               {"sgr0", "\x1b(B\x1b[m"},   {"bold", "\x1b[1m"},
      {"blink", "\x1b[5m"},           {"smul", "\x1b[4m"},        {"rev", "\x1b[7m"},
      {"smacs", "\x1b(0"},            {"rmacs", "\x1b(B"},        {"kmous", "\x1b[M"},
      {"Ss", "\x1b[%p1%d q"},
  };
  flags = {{"bce", true}, {"am", true}, {"xenl", true}};
}

std::string FakeTerminal::Take() {
  std::string taken;
  taken.swap(written);
  return taken;
}

void FakeTerminal::Answer() { input.push_back("\x1b[?62;c"); }

void FakeTerminal::AnswerByItself(const std::string& answer) {
  if (answer_delay > 0) {
    TypeLater(answer_delay, answer);
  } else {
    input.push_back(answer);
  }
}

void FakeTerminal::Resize(int new_rows, int new_columns) {
  real_rows = new_rows;
  real_columns = new_columns;
  resized = true;
}

void FakeTerminal::ProtectModes(std::string_view hand_back, std::string_view after, std::string_view off,
                                std::string_view on) {
  protected_hand_back = hand_back;
  protected_after = after;
  protected_off = off;
  protected_on = on;
}

long FakeTerminal::Read(char* buffer, std::size_t size) {
  if (input.empty()) return 0;
  std::string& front = input.front();
  const std::size_t n = std::min(size, front.size());
  std::memcpy(buffer, front.data(), n);
  front.erase(0, n);
  if (front.empty()) input.pop_front();
  return static_cast<long>(n);
}

void FakeTerminal::FollowCursor(std::string_view bytes) {
  for (const char c : bytes) {
    if (!sequence_.empty() || c == '\x1b') {
      sequence_ += c;
      // ESC ( B and ESC ( 0 pick a character set; a CSI ends at its final byte.
      const bool charset = sequence_.size() == 3 && sequence_[1] == '(';
      const bool csi = sequence_.size() > 2 && sequence_[1] == '[' && c >= '@' && c <= '~';
      const bool other = sequence_.size() == 2 && c != '[' && c != '(' && c != ']';
      const bool osc = sequence_.size() > 2 && sequence_[1] == ']' && (c == '\x07' || c == '\\');
      if (!charset && !csi && !other && !osc) continue;
      if (csi && (c == 'H' || c == 'G')) {
        const std::string parameters = sequence_.substr(2, sequence_.size() - 3);
        const std::size_t semicolon = parameters.find(';');
        if (c == 'G') {
          cursor_column = parameters.empty() ? 1 : std::stoi(parameters);
        } else {
          cursor_row = parameters.empty() ? 1 : std::stoi(parameters.substr(0, semicolon));
          cursor_column = semicolon == std::string::npos ? 1 : std::stoi(parameters.substr(semicolon + 1));
        }
      }
      sequence_.clear();
      continue;
    }
    // A character: the first byte of one moves the cursor on.
    if ((static_cast<unsigned char>(c) & 0xC0) == 0x80 || static_cast<unsigned char>(c) < 0x20) continue;
    if (cursor_column == 0) continue;
    cursor_column = cursor_column < columns ? cursor_column + 1 : 0;
  }
}

bool FakeTerminal::Write(std::string_view bytes) {
  if (hung_up) return false;
  written += bytes;
  // A place asked for is answered where the cursor stands, the lines drawn
  // line_columns wide.
  for (std::size_t from = 0;;) {
    const std::size_t ask = bytes.find("\x1b[6n", from);
    FollowCursor(bytes.substr(from, ask == std::string_view::npos ? std::string_view::npos : ask - from));
    if (ask == std::string_view::npos) break;
    ++places_asked;
    if (answers_by_itself && reports_place) {
      AnswerByItself("\x1b[" + std::to_string(cursor_row) + ';' + std::to_string(cursor_column + line_columns - 1) + 'R');
    }
    from = ask + 4;
  }
  for (std::size_t at = bytes.find("\x1b[c"); at != std::string_view::npos; at = bytes.find("\x1b[c", at + 1)) {
    ++asked;
    if (answers_by_itself) AnswerByItself("\x1b[?62;c");
  }
  return true;
}

void FakeTerminal::PassUntilInput(int timeout_ms) {
  const pc::Nanos until = timeout_ms < 0 ? INT64_MAX : now + pc::Nanos{timeout_ms} * 1'000'000;
  const auto first = std::min_element(later.begin(), later.end());
  if (first == later.end() || first->first > until) {
    if (timeout_ms > 0) now = until;
    return;
  }
  now = std::max(now, first->first);
  // Everything due by then, in the order it was sent.
  std::stable_sort(later.begin(), later.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  while (!later.empty() && later.front().first <= now) {
    input.push_back(later.front().second);
    later.erase(later.begin());
  }
}

host::terminal::InputState FakeTerminal::LookAtInput(int timeout_ms, bool keys) {
  host::terminal::InputState state;
  if (keys && input.empty() && !hung_up) PassUntilInput(timeout_ms);
  state.readable = keys && !input.empty();
  state.hung_up = hung_up;
  if (!state.readable && !state.hung_up && timeout_ms > 0 && !keys) Advance(pc::Nanos{timeout_ms} * 1'000'000);
  return state;
}

void FakeTerminal::Wait(bool keys, int timeout_ms) {
  waits.push_back(timeout_ms);
  if (on_wait) on_wait();
  if ((keys && !input.empty()) || hung_up || resized || end != pc::EndReason::None) return;
  if (keys) {
    PassUntilInput(timeout_ms);
  } else if (timeout_ms > 0) {
    Advance(pc::Nanos{timeout_ms} * 1'000'000);
  }
}

void FakeTerminal::Resume(bool silent) {
  awaiting = false;
  if (silent) stop_answers = false;
  resumed = true;
  resized = true;
}

bool FakeTerminal::TakeResumed() {
  const bool was = resumed;
  resumed = false;
  return was;
}

std::string_view FakeTerminal::String(const char* name) {
  const auto found = strings.find(name);
  return found == strings.end() ? std::string_view() : std::string_view(found->second);
}

bool FakeTerminal::Flag(const char* name) {
  const auto found = flags.find(name);
  return found != flags.end() && found->second;
}

int FakeTerminal::Number(const char* name) {
  const auto found = numbers.find(name);
  return found == numbers.end() ? -1 : found->second;
}

std::optional<std::string> FakeTerminal::Format(std::string_view capability, int first, int second) {
  std::string out(capability);
  const auto replace = [&out](std::string_view from, const std::string& to) {
    for (std::size_t at = out.find(from); at != std::string::npos; at = out.find(from, at + to.size())) {
      out.replace(at, from.size(), to);
    }
  };
  if (out.find("%i") != std::string::npos) {
    replace("%i", "");
    ++first;
    ++second;
  }
  replace("%p1%d", std::to_string(first));
  replace("%p2%d", std::to_string(second));
  return out;
}

std::optional<std::string> FakeTerminal::Format(std::string_view capability, const char* text) {
  std::string out(capability);
  const std::size_t at = out.find("%p1%s");
  if (at != std::string::npos) out.replace(at, 5, text);
  return out;
}

host::terminal::AlternateGlyph FakeTerminal::Alternate(char vt100) {
  if (vt100 == 'a') return {':', false};
  return {vt100, true};
}

void FakeTerminal::TakeSize() {
  rows = std::min(real_rows, 25);
  columns = std::min(real_columns, 80);
}

void FakeTerminal::DrawNotice(const std::vector<std::string>& lines) {
  notice = lines;
  ++notices;
  Output().Overdrawn();
}

void FakeTerminal::ShowCursor(bool visible) {
  cursor_visible = visible;
  Output().PenChanged();
}

void FakeTerminal::NoteEnd(pc::EndReason reason) {
  if (end == pc::EndReason::None) end = reason;
}

bool FakeTerminal::TakeWakeups() {
  const bool was = resized;
  resized = false;
  return was;
}

}  // namespace testing_support
