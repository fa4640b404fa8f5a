#include "host/terminal/key_decoder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "support/printers.h"

namespace host::terminal {
namespace {

using Code = pc::Key::Code;

std::string Printable(const std::string& bytes) {
  std::string out;
  for (unsigned char c : bytes) {
    if (c == 0x1b) {
      out += "ESC ";
    } else if (c < 0x20 || c >= 0x7f) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      out += hex;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

std::vector<pc::Event> Decode(const std::string& bytes) {
  KeyDecoder decoder;
  std::vector<pc::Event> events;
  decoder.Feed(bytes, events);
  decoder.Timeout(events);
  return events;
}

std::vector<pc::Event> KeyEvents(const std::vector<pc::Key>& keys) {
  std::vector<pc::Event> events;
  for (const pc::Key key : keys) events.push_back(pc::Event::OfKey(key));
  return events;
}

struct Row {
  std::string bytes;
  std::vector<pc::Key> keys;
};

const pc::Key F1 = pc::Key::Of(Code::F1), F3 = pc::Key::Of(Code::F3), F10 = pc::Key::Of(Code::F10);

TEST(KeyDecoder, FunctionKeysOfCommonTerminalsInEveryModifierState) {
  const Row rows[] = {
      // xterm, VTE, tmux, kitty legacy
      {"\x1bOP", {F1}}, {"\x1bOR", {F3}}, {"\x1b[21~", {F10}},
      {"\x1b[1;2P", {F1}}, {"\x1b[1;5P", {F1}}, {"\x1b[1;3P", {F1}}, {"\x1b[1;8P", {F1}},
      {"\x1b[1;2R", {F3}}, {"\x1b[1;6R", {F3}}, {"\x1b[13;2~", {F3}}, {"\x1b[13;7~", {F3}},
      {"\x1b[21;2~", {F10}}, {"\x1b[21;5~", {F10}}, {"\x1b[21;8~", {F10}},
      // kitty with its keyboard protocol
      {"\x1b[P", {F1}}, {"\x1b[13~", {F3}},
      // Linux console
      {"\x1b[[A", {F1}}, {"\x1b[[C", {F3}}, {"\x1b[25~", {F3}}, {"\x1b[34~", {F10}},
      {"\x1b[23~", {}},  // F11, not Shift-F1
      // rxvt
      {"\x1b[11~", {F1}}, {"\x1b[11^", {F1}}, {"\x1b[13^", {F3}}, {"\x1b[21^", {F10}},
      {"\x1b[23$", {F1}}, {"\x1b[25$", {F3}}, {"\x1b[34$", {F10}},
      {"\x1b[23@", {F1}}, {"\x1b[25@", {F3}}, {"\x1b[34@", {F10}},
      {"\x1b\x1b[11~", {F1}}, {"\x1b\x1b[21~", {F10}},
  };
  for (const Row& row : rows) EXPECT_EQ(Decode(row.bytes), KeyEvents(row.keys)) << Printable(row.bytes);
}

TEST(KeyDecoder, EditingKeysAndText) {
  const Row rows[] = {
      {"\r", {pc::Key::Of(Code::Enter)}},
      {"\n", {pc::Key::Of(Code::Enter)}},
      {"\x1bOM", {pc::Key::Of(Code::Enter)}},  // keypad Enter in application mode
      {"\x7f", {pc::Key::Of(Code::Backspace)}},
      {"\x08", {pc::Key::Of(Code::Backspace)}},
      {"\x1b[D", {pc::Key::Of(Code::Left)}},
      {"\x1bOD", {pc::Key::Of(Code::Left)}},
      {"\x1b", {pc::Key::Of(Code::Escape)}},
      {"7,1", {pc::Key::Character('7'), pc::Key::Character(','), pc::Key::Character('1')}},
      {"\xc3\xa9", {pc::Key::Character(0x82)}},      // é
      {"\xe2\x96\x91", {pc::Key::Character(0xB0)}},  // light shade
      {"\xe2\x82\xac", {}},                      // the euro sign has no code
      {"\xff\xfe", {}},                          // not UTF-8
      {"\xc3(", {pc::Key::Character('(')}},          // a lead byte without its tail
      {"\x01\x1f", {}},                          // other control codes
  };
  for (const Row& row : rows) EXPECT_EQ(Decode(row.bytes), KeyEvents(row.keys)) << Printable(row.bytes);
}

TEST(KeyDecoder, UnknownSequencesAreDroppedWhole) {
  const Row rows[] = {
      {"\x1b[A1", {pc::Key::Character('1')}},           // cursor up
      {"\x1b[15;5~2", {pc::Key::Character('2')}},       // F5
      {"\x1b[?1;2c3", {pc::Key::Character('3')}},       // a report
      {"\x1b[201~x", {pc::Key::Character('x')}},        // a paste's end with no paste
      {"\x1bOQ4", {pc::Key::Character('4')}},           // F2
      {"\x1b[" + std::string(40, '1') + "9", {}},  // a runaway is dropped
  };
  for (const Row& row : rows) EXPECT_EQ(Decode(row.bytes), KeyEvents(row.keys)) << Printable(row.bytes);
}

TEST(KeyDecoder, AnEscAndAKeyInOneBurstAreTheEscKeyThenTheKey) {
  // tmux and GNU screen forward an Esc and a key typed soon after it as one
  // burst; before a known sequence, ESC is still Alt.
  const pc::Key esc = pc::Key::Of(Code::Escape);
  const Row rows[] = {
      {"\x1bx5", {esc, pc::Key::Character('x'), pc::Key::Character('5')}},
      {"\x1b" "7,1", {esc, pc::Key::Character('7'), pc::Key::Character(','), pc::Key::Character('1')}},
      {"\x1b\r", {esc, pc::Key::Of(Code::Enter)}},
      {"\x1b\x1b", {esc, esc}},
      {"\x1b\x1b" "9", {esc, esc, pc::Key::Character('9')}},
      {"\x1b\x1bOP", {F1}},
      {"\x1b\x1b[13~", {F3}},
  };
  for (const Row& row : rows) EXPECT_EQ(Decode(row.bytes), KeyEvents(row.keys)) << Printable(row.bytes);
}

TEST(KeyDecoder, UnderRxvtCsi23IsShiftF1) {
  struct TermRow {
    bool rxvt;
    std::string bytes;
    std::vector<pc::Key> keys;
  };
  const TermRow rows[] = {
      {true, "\x1b[23~", {F1}}, {true, "\x1b[23^", {F1}}, {true, "\x1b[24~", {}},
      {false, "\x1b[23~", {}},  // F11 elsewhere
      {false, "\x1b[23^", {}},
  };
  for (const TermRow& row : rows) {
    KeyDecoder decoder(row.rxvt);
    std::vector<pc::Event> events;
    decoder.Feed(row.bytes, events);
    decoder.Timeout(events);
    EXPECT_EQ(events, KeyEvents(row.keys)) << Printable(row.bytes) << (row.rxvt ? " under rxvt" : "");
  }
}

TEST(KeyDecoder, ASequenceSplitAcrossReadsIsOneKey) {
  const std::string bytes = "\x1b[21;5~";
  for (std::size_t split = 1; split < bytes.size(); ++split) {
    KeyDecoder decoder;
    std::vector<pc::Event> events;
    decoder.Feed(bytes.substr(0, split), events);
    EXPECT_TRUE(events.empty()) << split;
    EXPECT_TRUE(decoder.Pending());
    decoder.Feed(bytes.substr(split), events);
    EXPECT_EQ(events, KeyEvents({F10})) << split;
    EXPECT_FALSE(decoder.Pending());
  }
}

TEST(KeyDecoder, AnIncompleteSequenceAtTheTimeoutIsDroppedNotTyped) {
  KeyDecoder decoder;
  std::vector<pc::Event> events;
  decoder.Feed("\x1b[2", events);
  decoder.Timeout(events);
  EXPECT_TRUE(events.empty());
}

}  // namespace
}  // namespace host::terminal

namespace host::terminal {
namespace {

using Events = std::vector<pc::Event>;

std::vector<pc::Event> Typed(const std::string& text) {
  std::vector<pc::Event> events;
  for (const char c : text) {
    events.push_back(pc::Event::OfKey(c == '\r' ? pc::Key::Of(Code::Enter) : pc::Key::Character(static_cast<std::uint8_t>(c))));
  }
  return events;
}

Events operator+(Events a, const Events& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Every way of cutting `bytes` in two reads gives `events`, with no quiet
// moment between the reads.
void ExpectAtEverySplit(const std::string& bytes, const Events& events) {
  EXPECT_EQ(Decode(bytes), events) << Printable(bytes);
  for (std::size_t split = 1; split < bytes.size(); ++split) {
    KeyDecoder decoder;
    Events got;
    decoder.Feed(bytes.substr(0, split), got);
    decoder.Feed(bytes.substr(split), got);
    decoder.Timeout(got);
    EXPECT_EQ(got, events) << Printable(bytes) << " split after " << split;
  }
}

TEST(KeyDecoder, LeftButtonPressesOnTheScreenAreClicks) {
  const pc::Event at_22_23 = pc::Event::ClickAt(22, 23);
  struct MouseRow {
    std::string bytes;
    Events events;
  };
  const MouseRow rows[] = {
      // SGR: button ; column ; row, M pressed and m released.
      {"\x1b[<0;23;22M", {at_22_23}},
      {"\x1b[<0;23;22M\x1b[<0;23;22m", {at_22_23}},
      {"\x1b[<0;23;22m", {}},
      {"\x1b[<4;23;22M", {at_22_23}},   // with Shift
      {"\x1b[<24;23;22M", {at_22_23}},  // with Alt and Ctrl
      {"\x1b[<0;1;1M\x1b[<0;80;25M", {pc::Event::ClickAt(1, 1), pc::Event::ClickAt(25, 80)}},
      {"\x1b[<1;23;22M", {}},   // middle button
      {"\x1b[<2;23;22M", {}},   // right button
      {"\x1b[<32;23;22M", {}},  // motion with the button held
      {"\x1b[<64;23;22M", {}},  // wheel
      {"\x1b[<0;81;22M", {}},   // beyond the PC's screen in a larger terminal
      {"\x1b[<0;23;26M", {}},
      {"\x1b[<0;0;22M", {}},
      // X10, for a terminal that does not know SGR reports: each byte is 32
      // more than its value.
      {"\x1b[M 76", {at_22_23}},
      {"\x1b[M#76", {}},  // the release
      {"\x1b[M\"76", {}},  // the right button
      {"\x1b[M \xa0" "6", {}},  // column 128
  };
  for (const MouseRow& row : rows) ExpectAtEverySplit(row.bytes, row.events);
}

TEST(KeyDecoder, MalformedAndCutOffMouseReportsAreDroppedWholeWhateverTheirLength) {
  const std::string digits(200, '9');
  const std::string rows[] = {
      "\x1b[<0;23M", "\x1b[<0;23;22;1M", "\x1b[<;23;22M", "\x1b[<0;23;M", "\x1b[<0;23;22~", "\x1b[<0;23;22",
      "\x1b[<0;" + digits + ";22M", "\x1b[<" + digits, "\x1b[<" + digits + ";" + digits + ";" + digits + "M",
      "\x1b[<<<;;;M", "\x1b[M !",  // an X10 report cut short by what follows
  };
  for (const std::string& bytes : rows) {
    // What follows the report is typed; nothing of the report is.
    ExpectAtEverySplit(bytes + "\x1b[<0;2;3M" + "1", Events{pc::Event::ClickAt(3, 2)} + Typed("1"));
  }
  // Cut off for good: dropped once the terminal is quiet, and what is typed
  // after that is typed.
  KeyDecoder decoder;
  Events got;
  decoder.Feed("\x1b[<0;" + digits, got);
  EXPECT_TRUE(decoder.Pending());
  decoder.Timeout(got);
  decoder.Feed("5", got);
  EXPECT_EQ(got, Typed("5"));
}

TEST(KeyDecoder, APasteIsTextInWhichNoSequenceIsAKey) {
  struct PasteRow {
    std::string pasted;
    std::string typed;  // '\r' is Enter
  };
  const PasteRow rows[] = {
      {"4,0,15,2,14,3", "4,0,15,2,14,3"},
      {"1,2\x1b[21~3", "1,2[21~3"},  // F10's sequence is its characters, without the ESC
      {"\x1bOP\x1b[13~\x1bOR\x1b[1;5P", "OP[13~OR[1;5P"},
      {"\x1b[<0;23;22M", "[<0;23;22M"},  // and so is a mouse report
      {"\x1b[200~x", "[200~x"},
      {"\x1b\x1b", ""},
      {"4,0\r\n15", "4,0\r15"},  // CR LF is one line end
      {"4\n0\r1\r\r2\n\n", "4\r0\r1\r\r2\r\r"},
      {"1\x7f\x08\t2\x01", "12"},  // Backspace, Tab and other control codes are not text
      {"\xc3\xa9\xe2\x96\x91", "\x82\xb0"},  // as typed: é and the light shade in code page 437
  };
  for (const PasteRow& row : rows) {
    ExpectAtEverySplit("\x1b[200~" + row.pasted + "\x1b[201~\x1bOR", Typed(row.typed) + KeyEvents({F3}));
  }
}

TEST(KeyDecoder, APasteWithNoEndMarkEndsAtTheFirstQuietMoment) {
  // The terminal cut off mid-paste, the start mark typed, or its end mark
  // lost on the way: afterwards keys and clicks are keys and clicks again.
  const Events after = KeyEvents({F3, F1, pc::Key::Of(Code::Enter)}) + Events{pc::Event::ClickAt(22, 70)};
  for (const std::string open : {"\x1b[200~", "\x1b[200~12", "\x1b[200~12\x1b[20", "\x1b[200~\x1b[?6"}) {
    KeyDecoder decoder;
    Events got;
    decoder.Feed(open, got);
    EXPECT_TRUE(decoder.Pending()) << Printable(open);
    decoder.Timeout(got);
    got.clear();
    decoder.Feed("\x1bOR\x1b[11~\r\x1b[<0;70;22M\x1b[<0;70;22m", got);
    EXPECT_EQ(got, after) << Printable(open);
    EXPECT_FALSE(decoder.Pending()) << Printable(open);
  }
}

TEST(KeyDecoder, APasteEndsAtTheKeyboardBuffersLimit) {
  const std::string flood(1000, 'a');
  const Events limit = Typed(std::string(KeyDecoder::kPasteLimit, 'a'));
  // Past the limit the paste is dropped up to its end mark, keys and all...
  EXPECT_EQ(Decode("\x1b[200~" + flood + "\x1b[21~\x1b[201~\x1bOR"), limit + KeyEvents({F3}));
  // ...or, with no end mark, up to the first quiet moment.
  KeyDecoder decoder;
  Events got;
  decoder.Feed("\x1b[200~" + flood + "\x1b[21~" + flood, got);
  EXPECT_EQ(got, limit);
  EXPECT_TRUE(decoder.Pending());
  decoder.Timeout(got);
  got.clear();
  decoder.Feed("\x1bOR7", got);
  EXPECT_EQ(got, KeyEvents({F3}) + Typed("7"));
}

TEST(KeyDecoder, ARunawaySequenceIsDroppedUpToItsFinalByte) {
  const std::string parameters(100, '1');
  ExpectAtEverySplit("\x1b[" + parameters + "~2", Typed("2"));
  ExpectAtEverySplit("\x1bO" + parameters + "P2", Typed("2"));
  // A byte that belongs to no sequence ends it there.
  ExpectAtEverySplit("\x1b[" + parameters + "\r2", Typed("\r2"));
}

TEST(KeyDecoder, TheTerminalsAnswerIsCountedAndNeverTypedInAnyMode) {
  const std::string answer = "\x1b[?6c";
  const std::string limit(KeyDecoder::kPasteLimit, 'a');
  struct AnswerRow {
    const char* what;
    std::string bytes;
    std::string typed;
  };
  const AnswerRow rows[] = {
      {"inside an open paste", "\x1b[200~1" + answer + "2\x1b[201~3", "123"},
      {"inside a paste past its limit", "\x1b[200~" + limit + "b" + answer + "c\x1b[201~3", limit + "3"},
      {"while a runaway sequence is dropped", "\x1b[" + std::string(40, '1') + answer + "3", "3"},
      {"after an SS3 cut short", "\x1bO" + answer + "3", "3"},
      {"after a Linux console ESC [ [ cut short", "\x1b[[" + answer + "3", "3"},
      {"xterm's VT420 answer, longer than any key", "1\x1b[?64;1;2;6;9;15;16;17;18;21;22;28c3", "13"},
  };
  for (const AnswerRow& row : rows) {
    for (std::size_t split = 0; split <= row.bytes.size(); ++split) {
      KeyDecoder decoder;
      Events got;
      decoder.Feed(row.bytes.substr(0, split), got);
      decoder.Feed(row.bytes.substr(split), got);
      decoder.Timeout(got);
      EXPECT_EQ(got, Typed(row.typed)) << row.what << ", split after " << split;
      EXPECT_EQ(decoder.TakeAnswers(), 1) << row.what << ", split after " << split;
    }
  }
  // Cut short by a quiet moment, in a paste or not: its rest is waited for,
  // then dropped and counted.
  for (const std::string before : {"1", "\x1b[200~1"}) {
    KeyDecoder decoder;
    Events got;
    decoder.Feed(before + "\x1b[?6", got);
    decoder.Timeout(got);
    EXPECT_FALSE(decoder.Pending()) << Printable(before);
    decoder.Feed("4;1", got);
    EXPECT_TRUE(decoder.Pending()) << Printable(before);
    decoder.Feed("c2", got);
    EXPECT_EQ(got, Typed("12")) << Printable(before);
    EXPECT_EQ(decoder.TakeAnswers(), 1) << Printable(before);
  }
}

TEST(KeyDecoder, TheTerminalsAnswerIsCountedAndNeverTyped) {
  // Answers of xterm, the Linux console, VTE and tmux, among keys, split anywhere.
  // An Esc key just before an answer is still the Esc key.
  const std::string bytes = "a\x1b[?1;2c\x1bOP\x1b[?6cb\x1b[?65;1;9c\x1b[1;5R\x1b\x1b[?62;22c";
  for (std::size_t split = 0; split <= bytes.size(); ++split) {
    KeyDecoder decoder;
    std::vector<pc::Event> events;
    decoder.Feed(bytes.substr(0, split), events);
    decoder.Feed(bytes.substr(split), events);
    EXPECT_EQ(events, KeyEvents({pc::Key::Character('a'), F1, pc::Key::Character('b'), F3, pc::Key::Of(Code::Escape)}))
        << split;
    EXPECT_EQ(decoder.TakeAnswers(), 4) << split;
    EXPECT_EQ(decoder.TakeAnswers(), 0);
    EXPECT_FALSE(decoder.Pending());
  }
}

TEST(KeyDecoder, ACursorReportIsNeverF3) {
  // CSI 1 ; m R is F3 with modifiers, and a report of row 1 alike: that is a
  // report only while one is expected. A report of any other row is one at
  // every moment, in a paste too, split anywhere.
  struct ReportRow {
    const char* what;
    bool expected;
    std::string bytes;
    std::vector<pc::Key> keys;
    std::optional<CursorReport> report;
  };
  const ReportRow rows[] = {
      {"row 2, expected", true, "a\x1b[2;3Rb", {pc::Key::Character('a'), pc::Key::Character('b')}, CursorReport{2, 3}},
      {"row 2, late", false, "\x1b[2;2R\x1b[?62c", {}, CursorReport{2, 2}},
      {"row 24, in a paste", false, "\x1b[200~1\x1b[24;80R2\x1b[201~",
       {pc::Key::Character('1'), pc::Key::Character('2')}, CursorReport{24, 80}},
      {"row 1, expected", true, "\x1b[1;3R", {}, CursorReport{1, 3}},
      {"Alt-F3, none expected", false, "\x1b[1;3R", {F3}, std::nullopt},
      {"F3 with one parameter", true, "\x1b[2R", {F3}, std::nullopt},
  };
  for (const ReportRow& row : rows) {
    for (std::size_t split = 0; split <= row.bytes.size(); ++split) {
      KeyDecoder decoder;
      decoder.ExpectReport(row.expected);
      std::vector<pc::Event> events;
      decoder.Feed(row.bytes.substr(0, split), events);
      decoder.Feed(row.bytes.substr(split), events);
      EXPECT_EQ(events, KeyEvents(row.keys)) << row.what << ", split after " << split;
      const std::optional<CursorReport> report = decoder.TakeReport();
      EXPECT_EQ(report.has_value(), row.report.has_value()) << row.what << ", split after " << split;
      if (report && row.report) {
        EXPECT_TRUE(*report == *row.report) << row.what;
      }
      EXPECT_FALSE(decoder.TakeReport()) << "taken";
    }
  }
  // Cut short by a quiet moment while one is expected: its rest is dropped,
  // not typed.
  for (const std::string cut : {"\x1b[", "\x1b[2", "\x1b[2;", "\x1b[1;3"}) {
    KeyDecoder decoder;
    decoder.ExpectReport(true);
    std::vector<pc::Event> events;
    decoder.Feed(cut, events);
    decoder.Timeout(events);
    EXPECT_FALSE(decoder.Pending()) << Printable(cut);
    decoder.Feed(std::string("2;3R").substr(cut.size() - 2) + "x", events);
    EXPECT_EQ(events, KeyEvents({pc::Key::Character('x')})) << Printable(cut);
  }
}

}  // namespace
}  // namespace host::terminal
