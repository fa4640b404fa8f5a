/*
 * Answers capability lookups from maps that a test may change, and fills in parameters by plain
 * text replacement instead of running terminfo's stack language. A string from String is meant to
 * be passed on to Format.
 */
#include "host/terminal/fake_terminfo.h"

namespace testing_support {

FakeTerminfo::FakeTerminfo() {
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

// An absent name and an empty string look the same to the caller. The view points into the map, so
// it lasts only until that entry is changed or removed.
std::string_view FakeTerminfo::String(const char* name) {
  const auto found = strings.find(name);
  return found == strings.end() ? std::string_view() : std::string_view(found->second);
}

bool FakeTerminfo::Flag(const char* name) {
  const auto found = flags.find(name);
  return found != flags.end() && found->second;
}

int FakeTerminfo::Number(const char* name) {
  const auto found = numbers.find(name);
  return found == numbers.end() ? -1 : found->second;
}

std::optional<std::string> FakeTerminfo::Format(std::string_view capability, int first, int second) {
  std::string out(capability);
  const auto replace = [&out](std::string_view from, const std::string& to) {
    // The search resumes after the inserted text, so a replacement is never scanned again.
    for (std::size_t at = out.find(from); at != std::string::npos; at = out.find(from, at + to.size())) {
      out.replace(at, from.size(), to);
    }
  };
  // %i makes both parameters 1-based before they are put in: cup with 4 and 9 becomes ESC [5;10H.
  if (out.find("%i") != std::string::npos) {
    replace("%i", "");
    ++first;
    ++second;
  }
  replace("%p1%d", std::to_string(first));
  replace("%p2%d", std::to_string(second));
  return out;
}

std::optional<std::string> FakeTerminfo::Format(std::string_view capability, const char* text) {
  std::string out(capability);
  const std::size_t at = out.find("%p1%s");
  // 5 is the length of %p1%s; only its first occurrence is filled in.
  if (at != std::string::npos) out.replace(at, 5, text);
  return out;
}

host::terminal::AlternateGlyph FakeTerminfo::Alternate(char vt100) {
  if (vt100 == 'a') return {':', false};
  return {vt100, true};
}

}  // namespace testing_support
