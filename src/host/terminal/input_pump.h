#pragma once
// The terminal's input into key and click events: read a bounded amount at
// a time, a lone ESC taken as the Esc key once the terminal has been quiet,
// the answers to device-attributes requests counted apart, and the cursor
// reports kept apart.

#include <optional>
#include <vector>

#include "host/terminal/key_decoder.h"
#include "host/terminal/terminal_device.h"
#include "host/terminal/terminal_environment.h"
#include "pc/backend.h"

namespace host::terminal {

class InputPump {
 public:
  InputPump(TerminalDevice& terminal, const TerminalEnvironment& environment)
      : terminal_(terminal), decoder_(environment.Rxvt()), escape_wait_(environment.escape_wait) {}

  struct Taken {
    int answers = 0;    // answers to kAskForAnswer among what was read
    bool gone = false;  // the terminal has gone away
    std::optional<CursorReport> report;  // the last cursor report among it
  };
  // What the terminal has sent by now, as events into `out`.
  Taken Read(std::vector<pc::Event>& out);
  // A cursor report is due: see KeyDecoder::ExpectReport.
  void ExpectReport(bool expect) { decoder_.ExpectReport(expect); }
  // How long until a lone ESC read is the Esc key, where one waits.
  std::optional<pc::Nanos> EscapeDue();
  // Drops the input until `answers` answers have come, or the terminal is
  // quiet or gone by `deadline` (on the terminal's clock): how many are
  // still to come.
  int DropUntilAnswers(int answers, pc::Nanos deadline);

 private:
  TerminalDevice& terminal_;
  KeyDecoder decoder_;
  pc::Nanos escape_wait_;
  pc::Nanos last_input_ = 0;
};

}  // namespace host::terminal
