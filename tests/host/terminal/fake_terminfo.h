#pragma once
// A terminfo entry in memory: an xterm with 256 colours and UTF-8, each
// capability as the test sets it.

#include <map>
#include <string>

#include "host/terminal/terminfo_entry.h"

namespace testing_support {

class FakeTerminfo : public host::terminal::TerminfoEntry {
 public:
  FakeTerminfo();

  // A string ("" takes it away), a flag, a number.
  std::map<std::string, std::string> strings;
  std::map<std::string, bool> flags;
  std::map<std::string, int> numbers;
  int colours = 256;
  bool utf8 = true;

  std::string_view String(const char* name) override;
  bool Flag(const char* name) override;
  int Number(const char* name) override;
  // %i, %p1%d, %p2%d and %p1%s: all the entry's strings use.
  std::optional<std::string> Format(std::string_view capability, int first, int second) override;
  std::optional<std::string> Format(std::string_view capability, const char* text) override;
  int Colours() override { return colours; }
  bool Utf8() override { return utf8; }
  // The VT100's letter itself, from the alternate set, but for 'a', which
  // this terminal lacks: curses puts ':' in its stead.
  host::terminal::AlternateGlyph Alternate(char vt100) override;
};

}  // namespace testing_support
