#pragma once
// What the environment says of the terminal: its type (TERM), whether it
// announces direct colour (COLORTERM), how long a lone ESC waits
// (ESCDELAY) and the locale of its characters, read once.

#include <initializer_list>
#include <string>

#include "pc/clock.h"

namespace host::terminal {

struct TerminalEnvironment {
  std::string term;       // empty where TERM is not set
  std::string colorterm;  // COLORTERM
  // How long the terminal must be quiet after a lone ESC before it is the
  // Esc key.
  pc::Nanos escape_wait = kEscapeWait;
  // The locale that sets the character type: LC_ALL, LC_CTYPE or LANG,
  // the first that is set.
  std::string locale{};

  static constexpr pc::Nanos kEscapeWait = 25'000'000;

  // This process's own.
  static TerminalEnvironment OfProcess();
  // ESCDELAY's milliseconds, as curses reads them; the default where `text`
  // is missing, not a number or over a minute.
  static pc::Nanos EscapeWaitOf(const char* text);

  bool TermStartsWith(std::initializer_list<const char*> prefixes) const;
  // Terminals of these types report the mouse and take OSC 12 and 112 for
  // the cursor colour, whatever their terminfo entry says (kitty's and
  // foot's come with the terminal and may be missing here).
  bool XtermLike() const { return TermStartsWith({"xterm", "kitty", "foot", "wezterm"}); }
  // tmux and screen, which pass direct colour on only where told to.
  bool Multiplexer() const { return TermStartsWith({"screen", "tmux"}); }
  // rxvt and urxvt, whose CSI 23 ~ is Shift-F1.
  bool Rxvt() const { return TermStartsWith({"rxvt"}); }
  // COLORTERM says the terminal shows direct colour.
  bool AnnouncesDirectColour() const { return colorterm == "truecolor" || colorterm == "24bit"; }
  // A Japanese, Chinese or Korean locale (ja_JP.eucJP, zh_CN.GBK, ko, ...).
  bool EastAsianLocale() const;
};

}  // namespace host::terminal
