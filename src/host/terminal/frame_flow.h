#pragma once
// Frames sent no faster than the terminal reads them. A terminal answers a
// device-attributes request only once it has read everything sent before
// it: asked after each frame, the answer says the frame has arrived, which
// no backlog in the kernel or the network tells. Until it comes, the next
// frame is held (and the display merges what changes meanwhile); a terminal
// that has not answered within the bound is taken to be one that never
// answers, and is sent every frame, until an answer comes after all.

#include <cstddef>
#include <optional>
#include <string_view>

#include "host/terminal/input_pump.h"
#include "host/terminal/signal_flags.h"
#include "host/terminal/terminal_bytes.h"
#include "host/terminal/terminal_signals.h"

namespace host::terminal {

class FrameFlow {
 public:
  // How long a frame waits for the answer to the request sent after the last one.
  static constexpr pc::Nanos kAnswerWait = signals::kAnswerWaitNs;

  // `signals` keeps whether the terminal answers and an answer is due.
  FrameFlow(TerminalBytes& terminal, SignalFlags& signals) : terminal_(terminal), signals_(signals) {}

  // The terminal answers, as far as is known; kept with its signals, since a
  // stop may find it answers nothing.
  bool Answers() { return signals_.Answers(); }
  // An answer is still to come.
  bool Awaiting() { return signals_.Awaiting(); }
  // `answers` answers came.
  void Answered(int answers);
  // Whether a frame may go out now; where not, it is held. Over a slow link
  // a frame also waits while the program draws (not `idle`), up to
  // kSettleWait: the steps of a growing window cost more of the link than
  // the pause does, as each is overdrawn by the next.
  bool Ready(bool idle);
  // A frame of `bytes` went out (`changed`: it changed what the terminal
  // shows, which a frame of the same cells does not): the terminal is asked
  // where it answers and is not being asked already.
  void Sent(bool changed, std::size_t bytes);
  // How long a held frame may still wait, where one is held.
  std::optional<pc::Nanos> HeldFor();
  // A frame is held only for the screen to settle: the program going idle
  // lets it go.
  bool Settling();
  // A link slower than this (in bytes a second, as the answers tell) holds
  // the frames of a screen being drawn: it takes longer to carry a step of a
  // growing window (some 300 bytes) than the step lasts (about 0.1 s).
  static constexpr double kSlowLink = 3000;
  static constexpr pc::Nanos kSettleWait = 250'000'000;
  // At the end, with the modes undone, the terminal is asked once more, and
  // everything up to its answer (and the one still to come) is taken from
  // `input`, not left to the shell. The answer still to come keeps its own
  // bound, so that a terminal that never answers costs no second wait.
  void AwaitLastAnswer(InputPump& input);
  // The terminal asked, with `ahead` written ahead of the request (a
  // question of its own, whose answer then comes before this one); false when
  // it could not be asked. A terminal taken to answer nothing is asked all
  // the same (it may be another one now), but no frame waits for it.
  bool Ask(std::string_view ahead = {});

 private:

  TerminalBytes& terminal_;
  SignalFlags& signals_;
  // Whether an answer is outstanding the terminal keeps, with its signals: a
  // stop takes it.
  pc::Nanos asked_at_ = 0;
  std::size_t asked_after_ = 0;  // bytes sent just before the request
  bool held_ = false;  // a frame waits for the answer, or for the screen to settle
  bool slow_ = false;  // the link is slower than kSlowLink, as the last fair sample told
  bool settling_ = false;
  pc::Nanos settling_since_ = 0;
};

}  // namespace host::terminal
