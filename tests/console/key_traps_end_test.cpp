#include "console/key_traps.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <string>
#include <vector>

#include "support/headless_backend.h"

namespace console {
namespace {

// A host that tells every request to end as it comes, not only the first.
class EveryEndTold : public testing_support::HeadlessBackend {
 public:
  std::vector<int> ends;  // told at the next poll, in order

  void Poll(std::vector<pc::Event>& out) override {
    HeadlessBackend::Poll(out);
    for (int signal : ends) out.push_back(pc::Event::EndBy(signal));
    ends.clear();
  }
};

TEST(KeyTrapsEnd, OfTwoRequestsToEndTheFirstDecidesHowTheProgramEnds) {
  struct Case {
    std::vector<int> ends;
    int status;
  };
  const Case cases[] = {
      {{SIGINT, SIGTERM}, 128 + SIGINT},
      {{SIGTERM, SIGINT}, 128 + SIGTERM},
      {{SIGHUP, SIGINT, SIGTERM}, 128 + SIGHUP},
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
      EXPECT_EQ(end.status, c.status);
      EXPECT_EQ(end.signal, c.status - 128);
    }
  }
}

}  // namespace
}  // namespace console
