// The terminal's input over a bursty link, on the backend: a paste ends at
// its end mark or at the answer to a question asked once it went quiet,
// never at a pause, and a lone ESC waits for the rest of an answer due.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/terminal/fake_terminal.h"
#include "host/terminal/screen_of.h"
#include "host/terminal/terminal_backend.h"
#include "support/printers.h"

namespace {

using host::terminal::TerminalBackend;
using testing_support::FakeTerminal;
using testing_support::ScreenOf;
using Code = pc::Key::Code;
using Events = std::vector<pc::Event>;

constexpr pc::Nanos kMs = 1'000'000;

Events Typed(const std::string& text) {
  Events events;
  for (const char c : text) events.push_back(pc::Event::OfKey(pc::Key::Character(static_cast<std::uint8_t>(c))));
  return events;
}

Events Keys(std::initializer_list<Code> codes) {
  Events events;
  for (const Code code : codes) events.push_back(pc::Event::OfKey(pc::Key::Of(code)));
  return events;
}

Events operator+(Events a, const Events& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

class InputPumpTest : public ::testing::Test {
 protected:
  InputPumpTest() : backend(host::terminal::TerminalOptions{}, environment, terminal) {
    // The start's questions answered: a terminal that answers, one column.
    terminal.Answer();
    EXPECT_TRUE(backend.ReadyForFrame());
    terminal.Take();
    terminal.asked = 0;
  }
  // The program looks at its input (at most once a millisecond).
  void Look() {
    terminal.Advance(kMs);
    backend.Poll(events);
  }
  // `ms` pass with the program looking at its input every few of them, as
  // its main loop does.
  void Pass(int ms) {
    for (int t = 0; t < ms; t += 5) {
      terminal.Advance(5 * kMs);
      backend.Poll(events);
    }
  }
  // The program sleeps until something is due and looks, until `done` or 5 s
  // (or, where a wait is due at once again and again, a few thousand looks).
  template <typename Done>
  void SleepUntil(Done done) {
    const pc::Nanos start = terminal.now;
    for (int looks = 0; !done() && terminal.now - start < 5000 * kMs && looks < 5000; ++looks) {
      backend.Wait();
      backend.Poll(events);
    }
  }

  host::terminal::TerminalEnvironment environment{"xterm-256color", "",
                                                  host::terminal::TerminalEnvironment::kEscapeWait};
  FakeTerminal terminal;
  TerminalBackend backend;
  Events events;
};

TEST_F(InputPumpTest, APasteThatPausesGoesOnToItsEndMarkAndNoKeyInItActs) {
  struct Key {
    const char* name;
    std::string bytes;
  };
  const Key keys[] = {{"F1", "\x1bOP"}, {"F3", "\x1bOR"}, {"F10", "\x1b[21~"}};
  for (const int pause : {30, 300, 1500}) {
    for (const Key& key : keys) {
      const std::string what = std::string(key.name) + " after " + std::to_string(pause) + " ms";
      events.clear();
      terminal.asked = 0;
      terminal.Type("\x1b[200~hello ");
      Look();
      Pass(pause);
      // The terminal had sent the rest before the answer to the question asked
      // when the paste went quiet, so the rest comes first.
      terminal.Type("world " + key.bytes + "\x1b[201~");
      EXPECT_EQ(terminal.asked, 1) << what << ": asked once the paste went quiet";
      terminal.Answer();
      Look();
      EXPECT_EQ(events, Typed("hello world " + key.bytes.substr(1))) << what;
      // After the paste, keys are keys.
      events.clear();
      terminal.Type("\x1bOR");
      Look();
      EXPECT_EQ(events, Keys({Code::F3})) << what;
    }
  }
}

TEST_F(InputPumpTest, APasteWithNoEndMarkEndsAtTheAnswerOrForASilentTerminalAtTheBound) {
  const Events after = Keys({Code::F3, Code::F1, Code::Enter}) + Events{pc::Event::ClickAt(22, 70)};
  const std::string keys = "\x1bOR\x1b[11~\r\x1b[<0;70;22M\x1b[<0;70;22m";
  for (const bool answers : {true, false}) {
    const char* what = answers ? "the terminal answers" : "the terminal answers nothing";
    events.clear();
    terminal.asked = 0;
    terminal.answers_by_itself = answers;
    terminal.Type("\x1b[200~12");
    Look();
    const pc::Nanos start = terminal.now;
    // Until nothing is due any more: the paste has ended.
    terminal.waits.clear();
    SleepUntil([&] { return !terminal.waits.empty() && terminal.waits.back() < 0; });
    const pc::Nanos took = terminal.now - start;
    EXPECT_EQ(terminal.asked, 1) << what;
    terminal.Type(keys);
    Look();
    EXPECT_EQ(events, Typed("12") + after) << what;
    if (answers) {
      EXPECT_LT(took, 100 * kMs) << what;
    } else {
      EXPECT_GE(took, 2000 * kMs) << what;
      EXPECT_LT(took, 2100 * kMs) << what;
    }
  }
}

TEST_F(InputPumpTest, ALoneEscWaitsForTheRestOfAnAnswerDueAndIsTheEscKeyOtherwise) {
  backend.Present(ScreenOf().Text(1, 1, "frame").Image());
  ASSERT_EQ(terminal.asked, 1);
  // The answer split after its ESC by a pause longer than ESCDELAY: no Esc,
  // and the answer counts (the next frame may go).
  terminal.Type("\x1b");
  Pass(300);
  EXPECT_FALSE(backend.ReadyForFrame());
  terminal.Type("[?62;c");
  Look();
  EXPECT_TRUE(events.empty()) << events.size() << " events";
  EXPECT_TRUE(backend.ReadyForFrame());
  // With no answer due, a lone ESC is the Esc key after ESCDELAY...
  terminal.Type("\x1b");
  Pass(30);
  EXPECT_EQ(events, Keys({Code::Escape}));
  // ...and one typed while an answer is due is the Esc key once the answer
  // comes, or at the answer's bound.
  for (const bool answered : {true, false}) {
    events.clear();
    backend.Present(ScreenOf().Text(1, 1, answered ? "again" : "and again").Image());
    terminal.Type("\x1b");
    Pass(100);
    EXPECT_TRUE(events.empty());
    const pc::Nanos start = terminal.now;
    if (answered) terminal.Answer();
    SleepUntil([&] { return !events.empty(); });
    EXPECT_EQ(events, Keys({Code::Escape})) << (answered ? "answered" : "not answered");
    EXPECT_LT(terminal.now - start, (answered ? 10 : 2000) * kMs) << (answered ? "answered" : "not answered");
    backend.ReadyForFrame();
  }
}

}  // namespace
