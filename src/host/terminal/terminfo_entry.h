#pragma once
// The terminal's terminfo entry, and what curses found of its character set
// and colours.

#include <optional>
#include <string>
#include <string_view>

namespace host::terminal {

// A line-drawing character as the terminal shows it: from its alternate set,
// or the plain character curses puts in its stead.
struct AlternateGlyph {
  char glyph = ' ';
  bool alternate = false;
};

class TerminfoEntry {
 public:
  TerminfoEntry() = default;
  TerminfoEntry(const TerminfoEntry&) = delete;
  TerminfoEntry& operator=(const TerminfoEntry&) = delete;
  virtual ~TerminfoEntry() = default;

  // A capability's string (empty where there is none), flag and number
  // (below 0 where there is none), and a string with its parameters filled
  // in (nothing where that fails).
  virtual std::string_view String(const char* name) = 0;
  virtual bool Flag(const char* name) = 0;
  virtual int Number(const char* name) = 0;
  virtual std::optional<std::string> Format(std::string_view capability, int first, int second = 0) = 0;
  virtual std::optional<std::string> Format(std::string_view capability, const char* text) = 0;
  // 0 where the terminal has no colours, else how many terminfo gives.
  virtual int Colours() = 0;
  // The character set is UTF-8.
  virtual bool Utf8() = 0;
  // The line-drawing character of `vt100` (the VT100's own letter for it:
  // 'q' the horizontal line, ...).
  virtual AlternateGlyph Alternate(char vt100) = 0;
};

}  // namespace host::terminal
