// A terminal too small to show the screen shows a notice instead, takes no
// keys meanwhile, and the screen again once it fits.
#include "host/terminal/too_small_notice.h"

#include <gtest/gtest.h>

#include <functional>
#include <iterator>
#include <optional>

#include "host/terminal/fake_terminal.h"
#include "host/terminal/screen_of.h"
#include "host/terminal/terminal_backend.h"
#include "host/posix/posix_file_system.h"
#include "pc/machine.h"
#include "shell/program.h"
#include "support/temp_folder.h"

namespace {

using testing_support::FakeTerminal;
using testing_support::ScreenOf;

// Shrinks a terminal held in memory below 80 x 25 and follows what the backend sends, keeps back
// and lets through until it fits again. The tests read three records the fake keeps: the lines of
// the notice, how often it was drawn, and the bytes sent. Take empties those bytes, so a call
// before a step limits the next comparison to that step, and the list of events is cleared for the
// same reason. Time is the fake's own and moves by Advance, in nanoseconds.
TEST(TooSmallNotice, IsShownInsteadOfTheScreenUntilTheTerminalFitsAgain) {
  FakeTerminal terminal;
  host::terminal::TerminalBackend backend({}, {"xterm-256color", "", host::terminal::TerminalEnvironment::kEscapeWait},
                                          terminal);
  const ScreenOf screen = ScreenOf(0x1F).Text(5, 10, "entry").Cursor(5, 12);
  backend.Present(screen.Image());
  terminal.Answer();
  std::vector<pc::Event> events;
  backend.Poll(events);
  // Without a cursor shown here, the check below that the notice hides it would prove nothing.
  ASSERT_TRUE(terminal.cursor_visible);
  terminal.Take();

  // One row short at full width: a single missing row is enough for the notice.
  terminal.Resize(24, 80);
  backend.Poll(events);
  // The list was not cleared after the first poll, so one event here also shows that the first
  // poll gave none.
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].kind, pc::Event::Kind::Resize);
  EXPECT_EQ(terminal.notice,
            (std::vector<std::string>{"vcraft-colors needs at least 80 x 25.",
                                      "Make the terminal larger to go on, or press F3 to quit."}));
  EXPECT_FALSE(terminal.cursor_visible);
  EXPECT_EQ(terminal.Take(), "\x1b(B\x1b[m") << "normal attributes for curses, and nothing of the screen";

  // Frames meanwhile draw nothing and ask nothing; keys wait.
  backend.Present(ScreenOf(0x1F).Text(5, 10, "other").Cursor(5, 12).Image());
  EXPECT_EQ(terminal.Take(), "");
  EXPECT_EQ(terminal.notices, 1) << "drawn once";
  terminal.Type("k");
  terminal.Advance(5'000'000);
  events.clear();
  backend.Poll(events);
  EXPECT_TRUE(events.empty());

  terminal.Resize(25, 80);
  terminal.Advance(5'000'000);
  events.clear();
  backend.Poll(events);
  EXPECT_EQ(events, (std::vector<pc::Event>{pc::Event::Resized(), pc::Event::OfKey(pc::Key::Character('k'))}));
  // A search with rfind from position 0 can match only at the very start, so the cursor's shape
  // must come first; the two finds after it ask only that the clear and the text are somewhere in
  // the stream.
  const std::string bytes = terminal.Take();
  // The cursor shown again takes the PC's shape again, and the whole screen
  // is drawn anew from a cleared one.
  EXPECT_EQ(bytes.rfind("\x1b[3 q", 0), 0u) << testing::PrintToString(bytes);
  EXPECT_NE(bytes.find("\x1b[H\x1b[2J"), std::string::npos) << testing::PrintToString(bytes);
  // No frame is presented after the resize: "other" comes from the one given while the notice
  // stood, which the backend has to keep for this moment.
  EXPECT_NE(bytes.find("other"), std::string::npos);
  // "other" fills columns 10 to 14 and leaves the cursor in 15, so the move to column 12 has to be
  // the last thing sent.
  EXPECT_TRUE(bytes.ends_with("\x1b[12G")) << "the cursor back in its place, from the end of \"other\"";
  EXPECT_TRUE(terminal.cursor_visible);
  EXPECT_EQ(terminal.end, pc::EndReason::None);
}

// One backend goes through the cases in turn with no reset, so the keys held by one case are still
// held in the next. The last check then finds them together, in the order typed.
TEST(TooSmallNotice, F3ActsAtOnceWhileOtherKeysWaitAndClicksOnTheNoticeAreDropped) {
  // Held as typed, in any modifier state, and while a lone Esc waits for
  // what may follow it.
  FakeTerminal terminal;
  host::terminal::TerminalBackend backend({}, {"xterm-256color", "", host::terminal::TerminalEnvironment::kEscapeWait},
                                          terminal);
  backend.Present(ScreenOf(0x1F).Image());
  terminal.Answer();
  std::vector<pc::Event> events;
  backend.Poll(events);
  terminal.Take();
  terminal.Resize(24, 80);
  events.clear();
  backend.Poll(events);
  ASSERT_EQ(terminal.notices, 1);

  using pc::Event;
  using pc::Key;
  using Code = Key::Code;
  // Ctrl-F3 must arrive equal to the plain key. Its sequence also has the form of a cursor
  // position report, for row 1 and column 5, and must not be swallowed as one.
  const Event f3 = Event::OfKey(Key::Of(Code::F3));
  struct Case {
    const char* what;
    std::string typed;
    // What the poll right after the typing gives. Empty stands both for held and for dropped; only
    // the check after the loop tells the two apart.
    std::vector<Event> at_once;
  };
  // The lone Esc has to come last: bytes typed after it could be read as the rest of a sequence.
  const Case cases[] = {
      {"F1, F10 and a character wait", "\x1bOP\x1b[21~a", {}},
      {"a click on the notice is dropped", "\x1b[<0;5;25M\x1b[<0;5;25m", {}},
      {"F3", "\x1bOR", {f3}},
      {"Ctrl-F3, after a character", "b\x1b[1;5R", {f3}},
      {"Esc waits", "\x1b", {}},
  };
  for (const Case& c : cases) {
    terminal.Type(c.typed);
    terminal.Advance(5'000'000);
    events.clear();
    backend.Poll(events);
    EXPECT_EQ(events, c.at_once) << c.what;
  }
  // Once the screen shows again, the keys that waited, in order, the Esc
  // once the terminal has been quiet.
  terminal.Resize(25, 80);
  // A lone Esc counts as a key only once nothing has followed it for a while, so half a second
  // passes before the poll.
  terminal.Advance(500'000'000);
  events.clear();
  backend.Poll(events);
  // Neither the click nor a second F3 is in the list: the one was dropped, the other already
  // delivered.
  EXPECT_EQ(events, (std::vector<Event>{Event::Resized(), Event::OfKey(Key::Of(Code::F1)),
                                        Event::OfKey(Key::Of(Code::F10)), Event::OfKey(Key::Character('a')),
                                        Event::OfKey(Key::Character('b')), Event::OfKey(Key::Of(Code::Escape))}));
}

// Run keeps control until the program ends, so the user's part is played from the fake's on_wait
// hook, one action for each wait.
TEST(TooSmallNotice, F3EndsTheProgramAtOnceWithTheFileUntouchedWhileF1AndF10Wait) {
  // The program on the terminal, made too small once the preview stands.
  testing_support::TempFolder folder;
  // A save would turn 7.6 into 8, so the same bytes at the end show that nothing was saved.
  folder.Write("VCRAFT.CFG", "7.6,1,15,1,14,1\n");  // F10 would write it as 8,1,15,1,14,1
  FakeTerminal terminal;
  terminal.answers_by_itself = true;
  // Declared outside the block because it is checked after the backend is gone.
  std::optional<shell::Outcome> outcome;
  {
    host::terminal::TerminalBackend backend(
        {}, {"xterm-256color", "", host::terminal::TerminalEnvironment::kEscapeWait}, terminal);
    pc::Machine machine(backend);
    host::posix::PosixFileSystem files(folder.Path());
    shell::Program program(machine, files);
    // What the user does each time the program waits.
    const std::function<void()> script[] = {
        [&] { terminal.Resize(24, 80); },
        [&] { terminal.Type("\x1bOP"); },
        [&] { terminal.Type("\x1b[21~"); },
        [&] { terminal.Type("\x1bOR"); },
    };
    std::size_t step = 0;
    terminal.on_wait = [&] {
      if (step < std::size(script)) {
        script[step++]();
      } else {
        terminal.hung_up = true;  // the program did not end: stop it
      }
    };
    outcome = program.Run();
    EXPECT_EQ(step, std::size(script)) << "F3 acted, with no wait after it";
    EXPECT_EQ(terminal.notices, 1) << "the notice stood to the end";
  }
  EXPECT_EQ(outcome->status, 0);
  // A wait after the F3 would have hung the terminal up, which ends with TerminalClosed; None
  // shows that F3 ended the run.
  EXPECT_EQ(outcome->end, pc::EndReason::None);
  EXPECT_EQ(folder.Read("VCRAFT.CFG"), "7.6,1,15,1,14,1\n");
  // Read after the block, once the backend's destructor has run.
  EXPECT_TRUE(terminal.closed) << "the terminal handed back";
}

TEST(TooSmallNotice, KeepsEveryWordInTheSizeThereIsAndIsDrawnAgainForEachNewSize) {
  FakeTerminal terminal;
  host::terminal::TerminalBackend backend({}, {"xterm-256color", "", host::terminal::TerminalEnvironment::kEscapeWait},
                                          terminal);
  backend.Present(ScreenOf().Image());
  terminal.Answer();
  std::vector<pc::Event> events;
  backend.Poll(events);
  struct Step {
    int rows, columns;
    std::vector<std::string> notice;
    int notices;  // drawn so many times by then
  };
  // At 30 columns "Make the terminal larger to go" fits exactly, while "80" after "at least" would
  // need 31 and moves down. The repeated first size leaves the count at 1, and with two rows the
  // lines that name F3 are the ones kept.
  const Step steps[] = {
      {12, 30, {"vcraft-colors needs at least", "80 x 25.", "Make the terminal larger to go", "on, or press F3 to quit."}, 1},
      {12, 30, {"vcraft-colors needs at least", "80 x 25.", "Make the terminal larger to go", "on, or press F3 to quit."}, 1},
      {2, 30, {"Make the terminal larger to go", "on, or press F3 to quit."}, 2},
      {24, 80, {"vcraft-colors needs at least 80 x 25.", "Make the terminal larger to go on, or press F3 to quit."}, 3},
  };
  for (const Step& step : steps) {
    terminal.Resize(step.rows, step.columns);
    terminal.Advance(5'000'000);
    backend.Poll(events);
    EXPECT_EQ(terminal.notice, step.notice) << step.columns << " x " << step.rows;
    EXPECT_EQ(terminal.notices, step.notices) << step.columns << " x " << step.rows;
  }
}

TEST(TooSmallNotice, AHangupStillEndsTheProgramWhileItIsShown) {
  FakeTerminal terminal;
  // Set before the backend is made, so the terminal is too small from the start.
  terminal.rows = 20;
  host::terminal::TerminalBackend backend({}, {"xterm", "", host::terminal::TerminalEnvironment::kEscapeWait}, terminal);
  backend.Present(ScreenOf().Image());
  EXPECT_EQ(terminal.notices, 1);
  EXPECT_EQ(terminal.asked, 1) << "the notice asks for no answer: the one asked is the width probe's";
  terminal.hung_up = true;
  std::vector<pc::Event> events;
  backend.Poll(events);
  backend.Poll(events);
  EXPECT_EQ(terminal.end, pc::EndReason::TerminalClosed);
  ASSERT_FALSE(events.empty());
  // Other events may come before the end, so only the last one is looked at.
  EXPECT_EQ(events.back().kind, pc::Event::Kind::End);
}

}  // namespace
