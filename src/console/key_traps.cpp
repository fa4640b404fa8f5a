#include "console/key_traps.h"

#include <utility>

namespace console {

void KeyTraps::Start() {
  for (std::size_t i = 0; i < traps_.size(); ++i) traps_[i] = Trap{kTrappableKeys[i], {}, false, false, false};
}

KeyTraps::Trap* KeyTraps::TrapOf(pc::Key::Code key) {
  for (Trap& trap : traps_) {
    if (trap.key == key) return &trap;
  }
  return nullptr;
}

void KeyTraps::Bind(pc::Key::Code key, std::function<void()> handler) {
  if (Trap* trap = TrapOf(key)) trap->handler = std::move(handler);
}

void KeyTraps::Enable(pc::Key::Code key) {
  if (Trap* trap = TrapOf(key)) trap->enabled = true;
}

void KeyTraps::TakeKeys() {
  arrived_.clear();
  machine_.PollEvents(arrived_);
  for (const pc::Event& event : arrived_) {
    if (event.kind == pc::Event::Kind::End) {
      if (end_ == pc::EndReason::None) end_ = event.end;
      continue;
    }
    if (event.kind != pc::Event::Kind::Key) continue;  // a resize: the display's own affair
    if (Trap* trap = TrapOf(event.key.code); trap && trap->enabled) {
      trap->pending = true;
    } else if (buffer_.size() < pc::kKeyboardBufferKeys) {
      buffer_.push_back(event.key);
    }
  }
}

void KeyTraps::CheckEnd() const {
  if (end_settled_) return;
  if (end_ != pc::EndReason::None) throw ProgramEnd{0, end_};
}

void KeyTraps::CheckForEnd() {
  TakeKeys();
  CheckEnd();
}

void KeyTraps::CheckPoint(int location) {
  counter_.MoveTo(location);
  machine_.CheckPoint(location);
  machine_.ShowDueFrame();
  CheckForEnd();
  for (Trap& trap : traps_) {
    if (!trap.enabled || !trap.pending || trap.running || !trap.handler) continue;
    trap.pending = false;
    trap.running = true;
    ++handler_runs_;
    struct Running {
      Trap& trap;
      ~Running() { trap.running = false; }
    } running{trap};
    trap.handler();
    counter_.MoveTo(location);
    return;
  }
}

pc::Key KeyTraps::NextKey() {
  for (;;) {
    CheckForEnd();
    if (!buffer_.empty()) {
      const pc::Key key = buffer_.front();
      buffer_.pop_front();
      return key;
    }
    machine_.ShowFrame();
    machine_.WaitForEvent();
  }
}

}  // namespace console
