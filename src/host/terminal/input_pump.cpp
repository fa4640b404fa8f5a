#include "host/terminal/input_pump.h"

#include <string_view>

namespace host::terminal {

InputPump::Taken InputPump::Read(std::vector<pc::Event>& out) {
  Taken taken;
  // Bounded per call, so that a flood of pasted text cannot starve the program.
  char buffer[4096];
  for (int reads = 0; reads < 4; ++reads) {
    const InputState input = terminal_.LookAtInput(0, true);
    if (input.failed || (!input.readable && !input.hung_up)) break;
    const long n = terminal_.Read(buffer, sizeof buffer);
    if (n < 0) continue;
    if (n == 0) {
      taken.gone = true;
      break;
    }
    decoder_.Feed(std::string_view(buffer, static_cast<std::size_t>(n)), out);
    last_input_ = terminal_.Now();
    taken.answers += decoder_.TakeAnswers();
    if (auto report = decoder_.TakeReport()) taken.report = report;
  }
  if (decoder_.Pending() && terminal_.Now() - last_input_ >= escape_wait_) decoder_.Timeout(out);
  return taken;
}

std::optional<pc::Nanos> InputPump::EscapeDue() {
  if (!decoder_.Pending()) return std::nullopt;
  return escape_wait_ - (terminal_.Now() - last_input_);
}

int InputPump::DropUntilAnswers(int answers, pc::Nanos deadline) {
  std::vector<pc::Event> dropped;  // the program has ended: keys typed now are not for it
  while (answers > 0) {
    const pc::Nanos left = deadline - terminal_.Now();
    if (left <= 0) return answers;
    const InputState input = terminal_.LookAtInput(static_cast<int>(left / 1'000'000) + 1, true);
    if (input.failed) return answers;
    if ((input.hung_up || input.invalid) && !input.readable) return answers;
    if (!input.readable) continue;
    char buffer[256];
    const long n = terminal_.Read(buffer, sizeof buffer);
    if (n < 0) continue;
    if (n == 0) return answers;
    decoder_.Feed(std::string_view(buffer, static_cast<std::size_t>(n)), dropped);
    answers -= decoder_.TakeAnswers();
  }
  return answers;
}

}  // namespace host::terminal
