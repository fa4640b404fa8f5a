// How wide the terminal draws line drawing, asked before the first frame:
// where it is two columns wide the glyphs stand in, where it is one nothing
// changes, and its answers are never keys.
#include "host/terminal/width_probe.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

#include "host/terminal/fake_terminal.h"
#include "host/terminal/screen_of.h"
#include "host/terminal/terminal_backend.h"

namespace {

using host::terminal::TerminalBackend;
using host::terminal::TerminalOptions;
using testing_support::FakeTerminal;
using testing_support::ScreenOf;

constexpr pc::Nanos kMs = 1'000'000;

const host::terminal::TerminalEnvironment kXterm{"xterm-256color", "",
                                                 host::terminal::TerminalEnvironment::kEscapeWait};

// A frame, a double line and the three shades, as the preview and the chart have them.
ScreenOf Framed() {
  ScreenOf screen(0x1F);
  screen.Text(3, 20, "\xC9\xCD\xCD Colors \xCD\xCD\xBB", 0x1E).Text(4, 20, "\xBA\xB0\xB1\xB2\xDB   \xBA x", 0x1E);
  return screen;
}

bool AllAscii(const std::string& bytes) {
  return std::all_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

bool Has(const std::string& bytes, std::string_view part) { return bytes.find(part) != std::string::npos; }

TEST(WidthProbe, TheProbeIsALineAtRowTwoTheCursorsPlaceAskedAndTheCellBlankedFollowedByTheRequest) {
  FakeTerminal terminal;
  TerminalBackend backend({}, kXterm, terminal);
  const std::string start = terminal.Take();
  const std::string probe = "\x1b[2;1H\u2500\x1b[6n\r \x1b[c";
  ASSERT_TRUE(start.ends_with(probe)) << start;
  EXPECT_EQ(probe.size(), 18u);
  EXPECT_EQ(terminal.places_asked, 1);
  // Without UTF-8, the line of the line-drawing set the frames would use.
  FakeTerminal plain;
  plain.utf8 = false;
  TerminalBackend plain_backend({}, kXterm, plain);
  EXPECT_TRUE(plain.Take().ends_with("\x1b[2;1H\x1b(0q\x1b(B\x1b[6n\r \x1b[c"));
  // Where everything goes out in ASCII anyway, nothing is asked.
  for (const bool ascii : {false, true}) {
    FakeTerminal none;
    none.utf8 = ascii;
    none.strings["smacs"] = ascii ? "\x1b(0" : "";
    TerminalOptions options;
    options.ascii = ascii;
    TerminalBackend none_backend(options, kXterm, none);
    EXPECT_EQ(none.places_asked, 0) << (ascii ? "--ascii" : "no line-drawing set");
  }
}

TEST(WidthProbe, WhereTheLineIsTwoColumnsWideTheFirstFrameShowsStandInsAndOneColumnChangesNothing) {
  struct Case {
    bool utf8;
    int line_columns;
    bool reports;
  };
  std::string reference;  // a terminal that gives no report
  for (const bool utf8 : {true, false}) {
    for (const Case c : {Case{utf8, 1, false}, Case{utf8, 1, true}, Case{utf8, 2, true}}) {
      FakeTerminal terminal;
      terminal.utf8 = c.utf8;
      terminal.answers_by_itself = true;
      terminal.line_columns = c.line_columns;
      terminal.reports_place = c.reports;
      TerminalBackend backend({}, kXterm, terminal);
      terminal.Take();
      ASSERT_TRUE(backend.ReadyForFrame());
      backend.Present(Framed().Image());
      const std::string frame = terminal.Take();
      const std::string what = std::string(c.utf8 ? "UTF-8" : "line-drawing set") + ", " +
                               std::to_string(c.line_columns) + (c.reports ? " column(s) reported" : ", no report");
      if (c.line_columns == 2) {
        EXPECT_TRUE(AllAscii(frame)) << what;
        EXPECT_FALSE(Has(frame, "\x1b(0")) << what << ": not the line-drawing set";
        EXPECT_TRUE(Has(frame, "+== Colors ==+")) << what;
        EXPECT_TRUE(Has(frame, "|.:#")) << what;
        EXPECT_TRUE(Has(frame, "\x1b[7m")) << what << ": the full block a blank in reverse";
      } else if (!c.reports) {
        reference = frame;
        EXPECT_FALSE(AllAscii(frame) && c.utf8) << what;
      } else {
        EXPECT_EQ(frame, reference) << what << ": byte for byte as without a report";
      }
    }
  }
}

TEST(WidthProbe, TheAnswersAreNeverKeysAndWithoutOneTheLineIsOneColumnAfterTheBound) {
  // The terminal's input, a piece a read; a piece "+N" lets N ms pass first.
  struct Case {
    const char* what;
    std::vector<std::string> input;
    bool two_columns;
    pc::Nanos ready_after;  // when the first frame may go: at once, or after the probe's brief wait
  };
  const Case cases[] = {
      {"a report and the answer in one read", {"\x1b[2;3R\x1b[?62;c"}, true, 0},
      {"a report split across reads", {"\x1b[2", ";3", "R\x1b[?6", "2;c"}, true, 0},
      // Over a slow link a pause may fall anywhere in the report: while it is
      // due, its head waits for the rest, right after the ESC too.
      {"a report cut by a pause", {"\x1b[2;", "+100", "3R\x1b[?62;c"}, true, 100 * kMs},
      {"a report cut after its ESC", {"\x1b", "+300", "[2;3R\x1b[?62;c"}, true, 300 * kMs},
      {"the answer cut after its ESC", {"\x1b[2;3R\x1b", "+300", "[?62;c"}, true, 300 * kMs},
      {"a report of one column", {"\x1b[2;2R\x1b[?62;c"}, false, 0},
      {"a report with no answer after it", {"\x1b[2;3R"}, true, 250 * kMs},
      {"an answer with no report", {"\x1b[?62;c"}, false, 0},
      {"no answer at all", {}, false, 250 * kMs},
      {"a report of row 1 (a terminal of one row)", {"\x1b[1;3R\x1b[?62;c"}, false, 0},
  };
  for (const Case& c : cases) {
    FakeTerminal terminal;
    TerminalBackend backend({}, kXterm, terminal);
    terminal.Take();
    std::vector<pc::Event> events;
    const pc::Nanos start = terminal.now;
    for (const std::string& piece : c.input) {
      if (piece[0] == '+') {
        terminal.Advance(std::stoi(piece.substr(1)) * kMs);
      } else {
        terminal.Type(piece);
      }
      backend.ReadyForFrame();
      backend.Poll(events);
    }
    while (!backend.ReadyForFrame() && terminal.now - start < 5000 * kMs) backend.Wait();
    // The wait wakes a millisecond after the bound at most.
    EXPECT_GE(terminal.now - start, c.ready_after) << c.what;
    EXPECT_LE(terminal.now - start, c.ready_after + kMs) << c.what;
    backend.Poll(events);
    EXPECT_TRUE(events.empty()) << c.what << ": " << events.size() << " events";
    backend.Present(Framed().Image());
    const std::string frame = terminal.Take();
    EXPECT_EQ(Has(frame, "+== Colors ==+"), c.two_columns) << c.what;
    EXPECT_EQ(Has(frame, "\u2554\u2550\u2550 Colors"), !c.two_columns) << c.what;
  }
}

TEST(WidthProbe, WithoutUtf8AnEastAsianLocaleStandsInWithNoProbe) {
  struct Case {
    const char* locale;
    bool utf8;
    bool stands_in;
  };
  const Case cases[] = {
      {"ja_JP.eucJP", false, true}, {"zh_CN.GBK", false, true}, {"ko", false, true},
      {"C", false, false},          {"ja_JP.UTF-8", true, false}, {"jam", false, false},
  };
  for (const Case& c : cases) {
    FakeTerminal terminal;
    terminal.utf8 = c.utf8;
    terminal.answers_by_itself = true;
    host::terminal::TerminalEnvironment environment = kXterm;
    environment.locale = c.locale;
    TerminalBackend backend({}, environment, terminal);
    EXPECT_EQ(terminal.places_asked, c.stands_in ? 0 : 1) << c.locale;
    ASSERT_TRUE(backend.ReadyForFrame());
    backend.Present(Framed().Image());
    EXPECT_EQ(Has(terminal.Take(), "+== Colors ==+"), c.stands_in) << c.locale;
  }
}

TEST(WidthProbe, AReportThatComesAfterTheBoundIsNobodysAndNoKey) {
  FakeTerminal terminal;
  TerminalBackend backend({}, kXterm, terminal);
  terminal.Advance(2000 * kMs);
  ASSERT_TRUE(backend.ReadyForFrame()) << "given up at the bound";
  backend.Present(Framed().Image());
  ASSERT_TRUE(Has(terminal.Take(), "\u2554"));
  // The probe no longer waits: a report now (a late one, or anyone's) is no
  // F3 and does not switch the glyphs, in a paste neither.
  for (const std::string bytes : {"\x1b[2;3R", "\x1b[200~1\x1b[2;3R2\x1b[201~", "\x1b[2;3;1R", "\x1b[2R"}) {
    terminal.Type(bytes);
    std::vector<pc::Event> events;
    backend.Poll(events);
    for (const pc::Event& event : events) EXPECT_EQ(event.key.code, pc::Key::Code::Char) << bytes;
    backend.Present(Framed().Image());
    EXPECT_FALSE(Has(terminal.Take(), "+== Colors ==+")) << bytes;
  }
}

TEST(WidthProbe, TheFirstScreenWaitsOnlyBrieflyAndALateAnswerRedrawsIt) {
  // The report and the answer come `late` after the probe, or never.
  struct Case {
    const char* what;
    std::optional<pc::Nanos> late;
    int line_columns;
    pc::Nanos first_screen;   // when the first screen goes out
    bool first_stands_in;     // in the stand-ins
    bool last_stands_in;      // and the screen after 3 s
  };
  const Case cases[] = {
      {"silent", std::nullopt, 2, 250 * kMs, false, false},
      {"two columns, 0.1 s late", 100 * kMs, 2, 100 * kMs, true, true},
      {"two columns, 0.6 s late", 600 * kMs, 2, 250 * kMs, false, true},
      {"two columns, 1.9 s late", 1900 * kMs, 2, 250 * kMs, false, true},
      {"one column, 0.6 s late", 600 * kMs, 1, 250 * kMs, false, false},
  };
  for (const Case& c : cases) {
    FakeTerminal terminal;
    terminal.answers_by_itself = c.late.has_value();
    terminal.answer_delay = c.late.value_or(0);
    terminal.line_columns = c.line_columns;
    TerminalBackend backend({}, kXterm, terminal);
    terminal.Take();
    const pc::Nanos start = terminal.now;
    while (!backend.ReadyForFrame() && terminal.now - start < 5000 * kMs) backend.Wait();
    EXPECT_EQ(terminal.now - start, c.first_screen + (c.first_screen == 250 * kMs ? kMs : 0)) << c.what;
    backend.Present(Framed().Image());
    const std::string first = terminal.Take();
    EXPECT_EQ(Has(first, "+== Colors ==+"), c.first_stands_in) << c.what;
    EXPECT_EQ(Has(first, "\u2554\u2550\u2550 Colors"), !c.first_stands_in) << c.what;
    std::string after;
    std::vector<pc::Event> events;
    for (int step = 0; step < 30; ++step) {
      terminal.Advance(100 * kMs);
      backend.Poll(events);
      after += terminal.Take();
    }
    EXPECT_TRUE(events.empty()) << c.what;
    const bool redrawn = c.first_stands_in != c.last_stands_in;
    EXPECT_EQ(Has(after, "+== Colors ==+"), redrawn) << c.what << ": redrawn in the stand-ins";
    EXPECT_EQ(Has(after, "\x1b[H\x1b[2J"), redrawn) << c.what << ": drawn anew only for a change of glyphs";
    // Past the full bound a terminal that has not answered is silent: a
    // frame goes at once and asks nothing.
    const int asked = terminal.asked;
    ASSERT_TRUE(backend.ReadyForFrame()) << c.what;
    backend.Present(Framed().Text(10, 10, "next").Image());
    EXPECT_EQ(terminal.asked, asked + (c.late ? 1 : 0)) << c.what;
  }
}

TEST(WidthProbe, AfterEveryStopTheTerminalIsAskedAgainAndDrawnByTheNewAnswer) {
  // The terminal may be another one after a resume (a multiplexer attached
  // elsewhere), and a stop during the probe took its answer.
  struct Case {
    const char* what;
    int before, after;  // how wide the line is drawn before the stop and after it
    bool answered;      // whether the probe's answer came before the stop
  };
  const Case cases[] = {
      {"a stop during the probe", 2, 2, false},
      {"one column, then two", 1, 2, true},
      {"two columns, then one", 2, 1, true},
  };
  for (const Case& c : cases) {
    FakeTerminal terminal;
    terminal.answers_by_itself = c.answered;
    terminal.line_columns = c.before;
    TerminalBackend backend({}, kXterm, terminal);
    while (!backend.ReadyForFrame()) backend.Wait();
    backend.Present(Framed().Image());
    std::vector<pc::Event> events;
    backend.Poll(events);
    EXPECT_EQ(Has(terminal.Take(), "+== Colors ==+"), c.answered && c.before == 2) << c.what;
    // Ctrl-Z, then fg: the stop's handler has taken every answer due.
    terminal.input.clear();
    terminal.Resume();
    terminal.answers_by_itself = true;
    terminal.line_columns = c.after;
    terminal.Advance(5000 * kMs);
    events.clear();
    backend.Poll(events);
    backend.Poll(events);
    EXPECT_EQ(terminal.places_asked, 2) << c.what;
    const std::string redrawn = terminal.Take();
    const std::size_t last_clear = redrawn.rfind("\x1b[H\x1b[2J");
    ASSERT_NE(last_clear, std::string::npos) << c.what;
    const std::string last = redrawn.substr(last_clear);
    EXPECT_EQ(Has(last, "+== Colors ==+"), c.after == 2) << c.what;
    EXPECT_EQ(Has(last, "\u2554\u2550\u2550 Colors"), c.after == 1) << c.what;
    EXPECT_TRUE(terminal.input.empty()) << c.what << ": the answers taken, never keys";
    EXPECT_FALSE(terminal.awaiting) << c.what;
  }
  // A terminal a stop found silent is still asked after the resume, but no
  // frame waits for it.
  FakeTerminal terminal;
  TerminalBackend backend({}, kXterm, terminal);
  terminal.Advance(1000 * kMs);
  terminal.Resume(true);
  std::vector<pc::Event> events;
  backend.Poll(events);
  EXPECT_EQ(terminal.places_asked, 2);
  EXPECT_FALSE(terminal.awaiting);
  EXPECT_TRUE(backend.ReadyForFrame());
  // While the notice of a terminal too small stands, the probe writes over
  // it: it is drawn again after the probe.
  terminal.Resize(20, 80);
  backend.Poll(events);
  ASSERT_EQ(terminal.notices, 1);
  terminal.Take();
  terminal.Resume();
  backend.Poll(events);
  EXPECT_EQ(terminal.places_asked, 3);
  EXPECT_EQ(terminal.notices, 2);
}

TEST(WidthProbe, AsciiAskedForStandsInOnAnyTerminal) {
  FakeTerminal terminal;
  TerminalOptions options;
  options.ascii = true;
  TerminalBackend backend(options, kXterm, terminal);
  terminal.Take();
  ASSERT_TRUE(backend.ReadyForFrame());
  backend.Present(Framed().Text(5, 1, "\x82\x84\x9B\xF8\x1A").Image());
  const std::string frame = terminal.Take();
  EXPECT_TRUE(AllAscii(frame));
  EXPECT_TRUE(Has(frame, "+== Colors ==+"));
  EXPECT_TRUE(Has(frame, "eaco>")) << "letters without accents, the degree and the arrow";
}

}  // namespace
