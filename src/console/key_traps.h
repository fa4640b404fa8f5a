#pragma once
// The keyboard service. F1, F3 and F10 can be trapped: a trapped key runs its
// handler at the next check point. Every other key waits in the keyboard
// buffer for the line input. A request to end (Ctrl-C, another program's, the
// terminal gone) ends the program at the next check point.

#include <array>
#include <cstddef>
#include <deque>
#include <functional>
#include <vector>

#include "console/errors.h"
#include "pc/backend.h"
#include "pc/key.h"
#include "pc/machine.h"

namespace console {

// The keys that can be trapped, in the order their handlers are run: the
// PC's key numbers 1, 3 and 10, the lowest first.
inline constexpr std::array kTrappableKeys{pc::Key::Code::F1, pc::Key::Code::F3, pc::Key::Code::F10};

// The keyboard buffer holds pc::kKeyboardBufferKeys keys.
class KeyTraps {
 public:
  KeyTraps(pc::Machine& machine, ProgramCounter& counter) : machine_(machine), counter_(counter) { Start(); }

  // No key trapped, no handler bound. The buffer is the keyboard's: keys
  // typed while the program was starting stay in it.
  void Start();
  // For one of kTrappableKeys; no other key can be trapped.
  void Bind(pc::Key::Code key, std::function<void()> handler);
  void Enable(pc::Key::Code key);

  // Between two statements: takes in keys and runs the handler of the first
  // pending key. `location` names the statement that follows.
  void CheckPoint(int location);
  // The next key of the buffer; with none there, the screen is shown and the
  // machine waits for one.
  pc::Key NextKey();
  // Takes in keys and ends the program if asked to: a long file read calls
  // this between its chunks.
  void CheckForEnd();
  // The program's end is decided (its file is saved): a request to end, come
  // or to come, no longer counts.
  void SettleEnd() { end_settled_ = true; }

  std::size_t BufferedKeys() const { return buffer_.size(); }
  int HandlerRuns() const { return handler_runs_; }

 private:
  struct Trap {
    pc::Key::Code key{};
    std::function<void()> handler;
    bool enabled = false;
    bool pending = false;
    bool running = false;
  };
  Trap* TrapOf(pc::Key::Code key);
  void TakeKeys();
  void CheckEnd() const;

  pc::Machine& machine_;
  ProgramCounter& counter_;
  std::array<Trap, kTrappableKeys.size()> traps_{};
  std::deque<pc::Key> buffer_;
  std::vector<pc::Event> arrived_;
  pc::EndReason end_ = pc::EndReason::None;  // the first request to end
  bool end_settled_ = false;
  int handler_runs_ = 0;
};

}  // namespace console
