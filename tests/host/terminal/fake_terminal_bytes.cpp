/*
 * Plays the terminal's side of the byte stream on a simulated clock. Write records what the
 * program sends, follows the cursor through it and, where the test allows, queues the replies to
 * the questions it finds. Replies and typed text wait in input, or in later until their time
 * comes; Wait and LookAtInput move the clock and bring due entries over, and Read hands them out.
 */
#include "host/terminal/fake_terminal_bytes.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace testing_support {

std::string FakeTerminalBytes::Take() {
  std::string taken;
  taken.swap(written);
  return taken;
}

void FakeTerminalBytes::Answer() { input.push_back("\x1b[?62;c"); }

void FakeTerminalBytes::AnswerByItself(const std::string& answer) {
  if (answer_delay > 0) {
    TypeLater(answer_delay, answer);
  } else {
    input.push_back(answer);
  }
}

// Takes from the front chunk alone, so one call never joins two queued inputs; what does not fit
// stays for the next call. 0 means nothing is queued.
long FakeTerminalBytes::Read(char* buffer, std::size_t size) {
  if (input.empty()) return 0;
  std::string& front = input.front();
  const std::size_t n = std::min(size, front.size());
  std::memcpy(buffer, front.data(), n);
  front.erase(0, n);
  if (front.empty()) input.pop_front();
  return static_cast<long>(n);
}

void FakeTerminalBytes::FollowCursor(std::string_view bytes) {
  for (const char c : bytes) {
    if (!sequence_.empty() || c == '\x1b') {
      // Kept in a member because a sequence may be split between two writes.
      sequence_ += c;
      // ESC ( B and ESC ( 0 pick a character set; a CSI ends at its final byte.
      const bool charset = sequence_.size() == 3 && sequence_[1] == '(';
      // The size test keeps the opening '[' from counting as a final byte, since it lies between
      // '@' and '~' itself.
      const bool csi = sequence_.size() > 2 && sequence_[1] == '[' && c >= '@' && c <= '~';
      const bool other = sequence_.size() == 2 && c != '[' && c != '(' && c != ']';
      const bool osc = sequence_.size() > 2 && sequence_[1] == ']' && (c == '\x07' || c == '\\');
      if (!charset && !csi && !other && !osc) continue;
      if (csi && (c == 'H' || c == 'G')) {
        // Drops ESC [ and the final byte: ESC [5;10H leaves 5;10, so row 5, column 10.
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
    // Once past the end the column stays 0 until a cursor move sets it.
    if (cursor_column == 0) continue;
    // With a width of 80, column 79 goes to 80 and 80 goes to 0.
    cursor_column = cursor_column < line_width() ? cursor_column + 1 : 0;
  }
}

bool FakeTerminalBytes::Write(std::string_view bytes) {
  if (hung_up) return false;
  written += bytes;
  // A place asked for is answered where the cursor stands, the lines drawn
  // line_columns wide.
  for (std::size_t from = 0;;) {
    const std::size_t ask = bytes.find("\x1b[6n", from);
    // Follows only the bytes before the request, so the report gives the place as it was when
    // asked.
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

void FakeTerminalBytes::PassUntilInput(int timeout_ms) {
  const pc::Nanos until = timeout_ms < 0 ? INT64_MAX : now + pc::Nanos{timeout_ms} * 1'000'000;
  const auto first = std::min_element(later.begin(), later.end());
  if (first == later.end() || first->first > until) {
    // An unbounded wait with nothing to come returns with the clock unmoved, as until is then the
    // largest time there is.
    if (timeout_ms > 0) now = until;
    return;
  }
  // An entry may be overdue already; the clock must not run backwards.
  now = std::max(now, first->first);
  // Everything due by then, in the order it was sent.
  std::stable_sort(later.begin(), later.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  while (!later.empty() && later.front().first <= now) {
    input.push_back(later.front().second);
    later.erase(later.begin());
  }
}

host::terminal::InputState FakeTerminalBytes::LookAtInput(int timeout_ms, bool keys) {
  host::terminal::InputState state;
  if (keys && input.empty() && !hung_up) PassUntilInput(timeout_ms);
  state.readable = keys && !input.empty();
  state.hung_up = hung_up;
  // With keys, PassUntilInput has already moved the clock, so time is added here only without
  // them.
  if (!state.readable && !state.hung_up && timeout_ms > 0 && !keys) Advance(pc::Nanos{timeout_ms} * 1'000'000);
  return state;
}

void FakeTerminalBytes::Wait(bool keys, int timeout_ms) {
  waits.push_back(timeout_ms);
  if (on_wait) on_wait();
  // Checked after on_wait, which may itself type, hang up or note a signal.
  if ((keys && !input.empty()) || hung_up || signalled()) return;
  if (keys) {
    PassUntilInput(timeout_ms);
  } else if (timeout_ms > 0) {
    Advance(pc::Nanos{timeout_ms} * 1'000'000);
  }
}

}  // namespace testing_support
