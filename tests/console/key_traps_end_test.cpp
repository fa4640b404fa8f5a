#include "console/key_traps.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/headless_backend.h"

namespace console {
namespace {

// A host that tells every request to end as it comes, not only the first.
class EveryEndTold : public testing_support::HeadlessBackend {
 public:
  std::vector<pc::EndReason> ends;  // told at the next poll, in order

  void Poll(std::vector<pc::Event>& out) override {
    HeadlessBackend::Poll(out);
    for (pc::EndReason reason : ends) out.push_back(pc::Event::EndBy(reason));
    ends.clear();
  }
};

TEST(KeyTrapsEnd, OfTwoRequestsToEndTheFirstDecidesHowTheProgramEnds) {
  using pc::EndReason;
  struct Case {
    std::vector<EndReason> ends;
    EndReason first;
  };
  const Case cases[] = {
      {{EndReason::Interrupt, EndReason::Terminate}, EndReason::Interrupt},
      {{EndReason::Terminate, EndReason::Interrupt}, EndReason::Terminate},
      {{EndReason::HangUp, EndReason::Interrupt, EndReason::Terminate}, EndReason::HangUp},
      {{EndReason::TerminalClosed, EndReason::Break}, EndReason::TerminalClosed},
  };
  for (const Case& c : cases) {
    EveryEndTold backend;
    pc::Machine machine(backend);
    ProgramCounter counter;
    KeyTraps traps(machine, counter);
    backend.ends = c.ends;
    try {
      traps.CheckPoint(1);
      ADD_FAILURE() << "no end";
    } catch (const ProgramEnd& end) {
      EXPECT_EQ(end.end, c.first);
    }
  }
}

}  // namespace
}  // namespace console
