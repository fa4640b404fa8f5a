// A terminal that draws line drawing two columns wide, as in an East Asian
// setting, is found out at the start and shown every text in its PC column:
// the preview, each step of the chart's growth and the screen after Enter,
// against the same session on an ordinary terminal.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>

#include "e2e/launch.h"
#include "e2e/pty_terminal.h"

namespace e2e {
namespace {

using namespace std::chrono_literals;

constexpr const char* kConfig = "7,1,15,1,14,1\r\n";

std::string Where(int row, int column) { return std::to_string(row) + "," + std::to_string(column); }

// What the wide terminal shows that no one-column stand-in of the ordinary
// one's cell would: a glyph two columns wide anywhere, a text out of its
// column, a glyph outside ASCII that was not stood in.
std::string Misplaced(const PtyTerminal& ordinary, const PtyTerminal& wide) {
  std::string faults;
  for (int row = 1; row <= 25; ++row) {
    for (int column = 1; column <= 80; ++column) {
      const Cell pc = ordinary.At(row, column), shown = wide.At(row, column);
      if (shown.wide || shown.glyph == kCoveredCell) {
        faults += Where(row, column) + " is two columns wide\n";
      } else if (pc.glyph < 0x80 && shown.glyph != pc.glyph) {
        faults += Where(row, column) + " differs\n";
      } else if (pc.glyph >= 0x80 && shown.glyph >= 0x80) {
        faults += Where(row, column) + " is not ASCII\n";
      } else if (pc.glyph == U'\u2588' && (shown.glyph != U' ' || shown.reverse == pc.reverse)) {
        faults += Where(row, column) + ": the full block is no blank in reverse\n";
      }
      if (faults.size() > 400) return faults;
    }
  }
  return faults;
}

TEST(WideLines, EveryTextStandsInItsPcColumnOnATerminalThatDrawsLinesTwoColumnsWide) {
  testing_support::TempFolder ordinary_folder, wide_folder;
  PtyTerminal ordinary, wide;
  wide.DrawWide();
  ASSERT_TRUE(Launch(ordinary, ordinary_folder, kConfig)) << ordinary.Screen();
  ASSERT_TRUE(Launch(wide, wide_folder, kConfig)) << wide.Screen();
  const auto both = [&](const std::function<void(PtyTerminal&)>& step) {
    step(ordinary);
    step(wide);
    ordinary.Settle();
    wide.Settle();
  };
  both([](PtyTerminal&) {});
  EXPECT_EQ(Misplaced(ordinary, wide), "") << "the preview\n" << wide.Screen();
  // F1: the chart grows over several frames, none of which is wide.
  int frames_seen = 0;
  bool wide_seen = false;
  wide.WatchOutput([&] {
    ++frames_seen;
    wide_seen = wide_seen || wide.WideAnywhere();
  });
  both([](PtyTerminal& t) {
    t.Send("\x1bOP");
    EXPECT_TRUE(t.WaitForText("Enter six color values")) << t.Screen();
  });
  wide.WatchOutput({});
  EXPECT_GT(frames_seen, 1);
  EXPECT_FALSE(wide_seen) << "a step of the growth drew a glyph two columns wide";
  EXPECT_EQ(Misplaced(ordinary, wide), "") << "the chart\n" << wide.Screen();
  both([](PtyTerminal& t) {
    t.Send("4,0,15,2,14,3");
    t.Send("\r");
    EXPECT_TRUE(t.WaitForText(kStatusEnd)) << t.Screen();
  });
  EXPECT_EQ(Misplaced(ordinary, wide), "") << "after Enter\n" << wide.Screen();
  both([](PtyTerminal& t) {
    t.Send("\x1bOR");
    EXPECT_EQ(t.Wait(), 0);
  });
  EXPECT_EQ(NotHandedBack(wide), "");
}

TEST(WideLines, TheProbeIsAskedOnceAndAsciiAskedForSendsNothingElse) {
  // The probe: 15 bytes ahead of the request that follows it.
  const std::string probe = "\x1b[2;1H\u2500\x1b[6n\r ";
  testing_support::TempFolder folder;
  PtyTerminal t;
  ASSERT_TRUE(Launch(t, folder, kConfig)) << t.Screen();
  t.Settle();
  const std::string& output = t.Output();
  const std::size_t at = output.find(probe + "\x1b[c");
  ASSERT_NE(at, std::string::npos);
  EXPECT_EQ(output.find("\x1b[6n", at + probe.size()), std::string::npos) << "asked once";
  // --ascii: nothing is asked, and nothing outside ASCII is sent.
  testing_support::TempFolder ascii_folder;
  PtyTerminal ascii;
  ASSERT_TRUE(Launch(ascii, ascii_folder, kConfig, {}, {"--ascii"})) << ascii.Screen();
  ascii.Settle();
  EXPECT_EQ(ascii.Output().find("\x1b[6n"), std::string::npos);
  for (const char c : ascii.Output()) ASSERT_LT(static_cast<unsigned char>(c), 0x80) << "sent outside ASCII";
  EXPECT_NE(ascii.Row(3).find("#::.. Vitacrafter Personal Data ..::#"), std::string::npos) << ascii.Screen();
}

}  // namespace
}  // namespace e2e
