// The terminal's answers over a remote link, which come late: every way the
// program ends or stops reads those still due, so that none is left for the
// shell, and a terminal that answers nothing costs one bound at most.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <string>

#include "e2e/launch.h"
#include "e2e/pty_terminal.h"

namespace e2e {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr const char* kConfig = "7,1,15,1,14,1\r\n";

void WithoutCores(PtyTerminal& t) {
  t.BeforeExec([] {
    rlimit none{0, 0};
    ::setrlimit(RLIMIT_CORE, &none);
  });
}

// The width probe's request has reached the terminal: its answers are due.
bool ProbeAsked(PtyTerminal& t) {
  return t.WaitUntil([&] { return t.Output().find("\x1b[6n") != std::string::npos; });
}

TEST(LateAnswers, EverySignalThatEndsTheProgramAtTheStartReadsTheAnswersDueThenEndsByIt) {
  // Answers 0.4 s late; the signal comes while the probe's are on their way.
  const int signals[] = {SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGPIPE, SIGVTALRM, SIGPROF, SIGXCPU, SIGTRAP,
                         SIGSYS,  SIGSEGV, SIGBUS,  SIGFPE,  SIGILL,  SIGABRT,   SIGINT,  SIGTERM, SIGHUP};
  for (const int signal : signals) {
    const std::string what = strsignal(signal);
    testing_support::TempFolder folder;
    folder.Write("VCRAFT.CFG", kConfig);
    PtyTerminal t;
    t.AnswerLate(400ms);
    WithoutCores(t);
    t.Start(VCRAFT_BINARY, folder.Path());
    ASSERT_TRUE(ProbeAsked(t)) << what;
    t.Signal(signal);
    ASSERT_TRUE(t.Wait(10s)) << what;
    EXPECT_EQ(t.EndingSignal(), signal) << what;
    EXPECT_EQ(t.TakeUnread(), "") << what << ": left for the shell";
    EXPECT_EQ(NotHandedBack(t), "") << what;
  }
}

TEST(LateAnswers, AnAnswerLaterThanTheFirstScreenHasItDrawnAnewInTheStandIns) {
  testing_support::TempFolder folder;
  folder.Write("VCRAFT.CFG", kConfig);
  PtyTerminal t;
  t.DrawWide();
  t.AnswerLate(600ms);
  t.Start(VCRAFT_BINARY, folder.Path());
  ASSERT_TRUE(t.WaitForText(kStatusEnd)) << t.Screen();
  ASSERT_TRUE(t.WaitUntil([&] { return !t.WideAnywhere() && t.Screen().find(kStatusEnd) != std::string::npos; }))
      << t.Screen();
  t.Send("\x1bOR");
  EXPECT_EQ(t.Wait(10s), 0);
  EXPECT_EQ(t.TakeUnread(), "");
  EXPECT_EQ(NotHandedBack(t), "");
}

TEST(LateAnswers, CtrlZWithTwoAnswersDueDropsBothAndTheWidthIsAskedAgainAfterFg) {
  // Ctrl-Z during the probe, on a terminal that draws lines two columns wide:
  // the probe's answers and the stop's own are due, none reaches the shell,
  // and after fg the screen is drawn by the answer to the probe asked again.
  testing_support::TempFolder folder;
  folder.Write("VCRAFT.CFG", kConfig);
  PtyTerminal t;
  t.DrawWide();
  t.AnswerLate(400ms);
  UnderJobControl(t);
  t.Start(VCRAFT_BINARY, folder.Path());
  ASSERT_TRUE(ProbeAsked(t));
  // Half way to the probe's answers, so that the stop's own comes well after them.
  const auto asked = Clock::now();
  while (Clock::now() < asked + 200ms) t.Settle(10ms, 20ms);
  t.Send("\x1a");
  ASSERT_TRUE(t.WaitUntil([&] { return NotHandedBack(t).empty(); }, 10s)) << NotHandedBack(t);
  EXPECT_EQ(t.TakeUnread(), "") << "left for the shell while the program is stopped";
  ResumeFromStop(t);
  ASSERT_TRUE(t.WaitForText(kStatusEnd, 10s)) << t.Screen();
  t.Settle(600ms);
  t.Send("\x1bOP");
  ASSERT_TRUE(t.WaitForText("Enter six color values", 10s)) << t.Screen();
  t.Settle(600ms);
  EXPECT_FALSE(t.WideAnywhere()) << "the real glyphs on a terminal that draws them two wide\n" << t.Screen();
  t.Send("\r");  // the entry left as it was
  ASSERT_TRUE(t.WaitForText(kStatusEnd, 10s)) << t.Screen();
  t.Send("\x1bOR");
  EXPECT_EQ(t.Wait(10s), 0);
  EXPECT_EQ(t.TakeUnread(), "");
  EXPECT_EQ(NotHandedBack(t), "");
}

TEST(LateAnswers, ATerminalThatNeverAnswersCostsNoSecondWaitWhenTheProgramEndsOrStopsInTheFirstSeconds) {
  // 1.5 s after the probe the end or the stop waits for its answer only to
  // the probe's bound, 0.5 s on; a second bound of its own would be 2 s.
  struct Case {
    const char* what;
    std::function<void(PtyTerminal&)> act;
    std::function<bool(PtyTerminal&)> done;
  };
  const auto ended = [](PtyTerminal& t) { return t.Wait(10s).has_value(); };
  const Case cases[] = {
      {"F3", [](PtyTerminal& t) { t.Send("\x1bOR"); }, ended},
      {"F10", [](PtyTerminal& t) { t.Send("\x1b[21~"); }, ended},
      {"SIGTERM", [](PtyTerminal& t) { t.Signal(SIGTERM); }, ended},
      {"SIGQUIT", [](PtyTerminal& t) { t.Signal(SIGQUIT); }, ended},
      {"Ctrl-Z", [](PtyTerminal& t) { t.Send("\x1a"); },
       [](PtyTerminal& t) { return t.WaitUntil([&] { return NotHandedBack(t).empty(); }, 10s); }},
  };
  for (const Case& c : cases) {
    testing_support::TempFolder folder;
    folder.Write("VCRAFT.CFG", kConfig);
    PtyTerminal t;
    t.NeverAnswer();
    const bool stop = c.what == std::string("Ctrl-Z");
    if (stop) {
      UnderJobControl(t);  // the signals go to the program itself, the shell's child
    } else {
      WithoutCores(t);
    }
    t.Start(VCRAFT_BINARY, folder.Path());
    ASSERT_TRUE(ProbeAsked(t)) << c.what;
    const auto asked = Clock::now();
    ASSERT_TRUE(t.WaitForText(kStatusEnd, 1400ms)) << c.what << ": the first screen well before the bound\n"
                                                    << t.Screen();
    while (Clock::now() < asked + 1500ms) t.Settle(10ms, 20ms);
    const auto acted = Clock::now();
    c.act(t);
    ASSERT_TRUE(c.done(t)) << c.what;
    EXPECT_LT(Clock::now() - acted, 1200ms) << c.what;
    if (stop) {
      ResumeFromStop(t);
      ASSERT_TRUE(t.WaitForText(kStatusEnd, 10s)) << t.Screen();
      t.Send("\x1bOR");
      EXPECT_EQ(t.Wait(10s), 0);
    }
    EXPECT_EQ(NotHandedBack(t), "") << c.what;
  }
}

}  // namespace
}  // namespace e2e
