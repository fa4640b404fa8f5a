#pragma once
// The terminal's input into key and click events: read a bounded amount at
// a time, a lone ESC taken as the Esc key once the terminal has been quiet
// (or, while an answer is due, once the answer's bound has passed), the
// answers to device-attributes requests counted apart, the cursor reports
// and style kept apart, and an open paste ended by an answer or the bound.

#include <optional>
#include <string>
#include <vector>

#include "host/terminal/key_decoder.h"
#include "host/terminal/signal_flags.h"
#include "host/terminal/terminal_bytes.h"
#include "host/terminal/terminal_environment.h"
#include "pc/backend.h"

namespace host::terminal {

class InputPump {
 public:
  // `signals` tells whether an answer is due.
  InputPump(TerminalBytes& terminal, SignalFlags& signals, const TerminalEnvironment& environment)
      : terminal_(terminal), signals_(signals), decoder_(environment.Rxvt()), escape_wait_(environment.escape_wait) {}

  struct Taken {
    int answers = 0;    // answers to kAskForAnswer among what was read
    bool gone = false;  // the terminal has gone away
    std::optional<CursorReport> report;  // the last cursor report among it
    std::optional<std::string> cursor_style;  // the cursor style reported, as it came
    // An open paste has gone quiet: the terminal is to be asked a question,
    // whose answer ends the paste where its end mark has not come first
    // (AskedInPaste says it was asked).
    bool paste_quiet = false;
  };
  // What the terminal has sent by now, as events into `out`.
  Taken Read(std::vector<pc::Event>& out);
  // A cursor report is due: see KeyDecoder::ExpectReport.
  void ExpectReport(bool expect) { decoder_.ExpectReport(expect); }
  void AskedInPaste() { decoder_.AskedInPaste(); }
  // The cursor style has been asked for: its answer is due until it comes,
  // or the answer to a later question does, or the bound has passed.
  void ExpectCursorStyle();
  // How long until a lone ESC read is the Esc key or an open paste is looked
  // at again, where one waits.
  std::optional<pc::Nanos> EscapeDue();
  // Drops the input until `answers` answers have come, or the terminal is
  // quiet or gone by `deadline` (on the terminal's clock): how many are
  // still to come.
  int DropUntilAnswers(int answers, pc::Nanos deadline);

 private:
  TerminalBytes& terminal_;
  SignalFlags& signals_;
  // How long the terminal must be quiet before what waits is taken as it stands.
  pc::Nanos EscapeWait();

  KeyDecoder decoder_;
  pc::Nanos escape_wait_;
  pc::Nanos last_input_ = 0;
  std::optional<pc::Nanos> style_due_by_;
};

}  // namespace host::terminal
