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

TEST(KeyDecoder, APasteWithNoEndMarkEndsAtAnAnswerAskedForAfterItWentQuietOrWhenEnded) {
  // The terminal cut off mid-paste, the start mark typed, or its end mark
  // lost on the way: a quiet moment alone ends nothing, since over a bursty
  // link the rest may still come. An answer to a question asked after it
  // went quiet comes after everything the terminal sent, so it ends the
  // paste; so does EndPaste, at the bound. Afterwards keys and clicks are
  // keys and clicks again.
  const Events after = KeyEvents({F3, F1, pc::Key::Of(Code::Enter)}) + Events{pc::Event::ClickAt(22, 70)};
  const std::string keys = "\x1bOR\x1b[11~\r\x1b[<0;70;22M\x1b[<0;70;22m";
  struct OpenRow {
    std::string open;
    std::string answer;  // the rest of the answer, after `open`
    std::string typed;   // pasted after the quiet moment, by the answer
  };
  const OpenRow rows[] = {
      {"\x1b[200~", "\x1b[?62c", ""},
      {"\x1b[200~12", "\x1b[?62c", ""},
      {"\x1b[200~12\x1b[20", "\x1b[?62c", "[20"},  // no end mark after all: pasted text
      {"\x1b[200~\x1b[?6", "2c", ""},  // the answer's head came before the quiet moment
      {"\x1b[200~" + std::string(300, 'a'), "\x1b[?62c", ""},  // past the keyboard buffer's limit
  };
  for (const OpenRow& row : rows) {
    for (const bool by_answer : {true, false}) {
      KeyDecoder decoder;
      Events got;
      decoder.Feed(row.open, got);
      decoder.Timeout(got);
      EXPECT_TRUE(decoder.PasteOpen()) << Printable(row.open) << ": a pause is no end";
      EXPECT_FALSE(decoder.Pending()) << Printable(row.open);
      got.clear();
      if (by_answer) {
        decoder.AskedInPaste();
        decoder.Feed(row.answer, got);
        EXPECT_EQ(decoder.TakeAnswers(), 1) << Printable(row.open);
      } else {
        decoder.EndPaste();
      }
      EXPECT_FALSE(decoder.PasteOpen()) << Printable(row.open);
      decoder.Feed(keys, got);
      EXPECT_EQ(got, (by_answer ? Typed(row.typed) : Events{}) + after)
          << Printable(row.open) << (by_answer ? " ended by the answer" : " ended at the bound");
      EXPECT_FALSE(decoder.Pending()) << Printable(row.open);
    }
  }
  // Unasked, an answer inside a paste is dropped and the paste goes on; the
  // end mark before the answer ends it as ever, and the next paste needs a
  // question of its own.
  KeyDecoder decoder;
  Events got;
  decoder.Feed("\x1b[200~1\x1b[?62c2\x1b[21~", got);
  EXPECT_TRUE(decoder.PasteOpen());
  decoder.AskedInPaste();
  decoder.Feed("3\x1b[201~\x1b[?62c\x1b[200~4\x1b[?62c\x1bOR", got);
  EXPECT_TRUE(decoder.PasteOpen()) << "the answer after a new start mark was not asked for it";
  EXPECT_EQ(got, Typed("12[21~34OR"));
  EXPECT_EQ(decoder.TakeAnswers(), 3);
}

TEST(KeyDecoder, APasteEndsAtTheKeyboardBuffersLimit) {
  const std::string flood(1000, 'a');
  const Events limit = Typed(std::string(KeyDecoder::kPasteLimit, 'a'));
  // Past the limit the paste is dropped up to its end mark, keys and all...
  EXPECT_EQ(Decode("\x1b[200~" + flood + "\x1b[21~\x1b[201~\x1bOR"), limit + KeyEvents({F3}));
  // ...or, with no end mark, up to the answer asked for after it went quiet.
  KeyDecoder decoder;
  Events got;
  decoder.Feed("\x1b[200~" + flood + "\x1b[21~" + flood, got);
  EXPECT_EQ(got, limit);
  decoder.Timeout(got);
  decoder.AskedInPaste();
  got.clear();
  decoder.Feed("\x1b[21~\x1b[?62c\x1bOR7", got);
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
    // Outside a paste the rest is a sequence cut short again at the next
    // quiet moment; in a paste a pause ends nothing.
    EXPECT_EQ(decoder.Pending(), !decoder.PasteOpen()) << Printable(before);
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
      {"row 2, unasked", false, "\x1b[2;2R\x1b[?62c", {}, std::nullopt},
      {"row 2, in a paste", true, "\x1b[200~1\x1b[2;3R2\x1b[201~",
       {pc::Key::Character('1'), pc::Key::Character('2')}, CursorReport{2, 3}},
      {"row 24, unasked in a paste", false, "\x1b[200~1\x1b[24;80R2\x1b[201~",
       {pc::Key::Character('1'), pc::Key::Character('2')}, std::nullopt},
      {"row 1, expected", true, "\x1b[1;3R", {}, CursorReport{1, 3}},
      {"Alt-F3, none expected", false, "\x1b[1;3R", {F3}, std::nullopt},
      {"one parameter, expected", true, "\x1b[2R", {}, std::nullopt},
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

TEST(KeyDecoder, OnlyF3sOwnFormsEndingInRAreF3AndNoOtherReportActs) {
  // Reports of other forms and cursor reports nobody asked for are dropped
  // whole, whether a report is expected or not; what follows is untouched.
  const std::string not_f3[] = {"\x1b[2;3;1R", "\x1b[?2;3R", "\x1b[2R",   "\x1b[1R",     "\x1b[1;1R",
                                "\x1b[;3R",    "\x1b[2;R",   "\x1b[;R",   "\x1b[1;2;3R", "\x1b[?R",
                                "\x1b[1;R",    "\x1b[12;5R", "\x1b[0;0R", "\x1b[1;3x"};
  for (const std::string& bytes : not_f3) {
    for (const bool expected : {false, true}) {
      for (std::size_t split = 0; split <= bytes.size(); ++split) {
        KeyDecoder decoder;
        decoder.ExpectReport(expected);
        Events got;
        decoder.Feed(bytes.substr(0, split), got);
        decoder.Feed(bytes.substr(split) + "x", got);
        EXPECT_EQ(got, Typed("x")) << Printable(bytes) << (expected ? " expected" : "") << ", split after " << split;
        if (!expected) {
          EXPECT_FALSE(decoder.TakeReport()) << Printable(bytes);
        }
      }
    }
  }
  // F3's own forms are F3 while no report is expected, in any modifier state.
  const std::string f3[] = {"\x1b[R",   "\x1b[1;2R", "\x1b[1;5R", "\x1b[1;16R", "\x1bOR",
                            "\x1bO2R",  "\x1b[13~",  "\x1b[25~",  "\x1b[[C",    "\x1b[13;5~"};
  for (const std::string& bytes : f3) ExpectAtEverySplit(bytes + "x", KeyEvents({F3}) + Typed("x"));
}

TEST(KeyDecoder, TheCursorStyleAnswerIsTakenAndNeverAKeyAtAnySplit) {
  struct StyleRow {
    std::string bytes;
    std::optional<std::string> style;
  };
  const StyleRow rows[] = {
      {"\x1bP1$r2 q\x1b\\", "2"},
      {"\x1bP1$r q\x1b\\", ""},  // no number: the terminal's default
      {"\x1bP1$r12 q\x1b\\", "12"},
      {"\x1bP0$r\x1b\\", std::nullopt},       // not understood
      {"\x1bP1$r0m\x1b\\", std::nullopt},     // an answer for something else
      {"\x1bP1$r123 q\x1b\\", std::nullopt},  // no style has three digits
      {"\x1bP1$r" + std::string(100, '7') + " q\x1b\\", std::nullopt},  // a runaway, dropped whole
  };
  for (const StyleRow& row : rows) {
    for (const std::string before : {"a", "\x1b[200~a"}) {
      const std::string bytes = before + row.bytes + "b" + (before.size() > 1 ? "\x1b[201~" : "") + "\x1bOR";
      for (std::size_t split = 0; split <= bytes.size(); ++split) {
        KeyDecoder decoder;
        Events got;
        decoder.Feed(bytes.substr(0, split), got);
        decoder.Feed(bytes.substr(split), got);
        EXPECT_EQ(got, Typed("ab") + KeyEvents({F3})) << Printable(bytes) << ", split after " << split;
        const auto style = decoder.TakeCursorStyle();
        EXPECT_EQ(style, row.style) << Printable(bytes) << ", split after " << split;
        EXPECT_FALSE(decoder.Pending()) << Printable(bytes);
      }
    }
  }
  // ESC P with anything else is Alt-Shift-P and keys, as it ever was.
  ExpectAtEverySplit("\x1bPx\x1bP2", KeyEvents({pc::Key::Of(Code::Escape)}) + Typed("Px") +
                                          KeyEvents({pc::Key::Of(Code::Escape)}) + Typed("P2"));
}

TEST(KeyDecoder, WhatMayBeAnAnswersHeadIsToldApart) {
  struct HeadRow {
    std::string bytes;
    bool may_be;
  };
  const HeadRow rows[] = {
      {"\x1b", true},      {"\x1b[", true},   {"\x1b[2;", true},    {"\x1b[?62;", true},
      {"\x1bP", true},     {"\x1bP1$", true}, {"\x1b\x1b", true},   {"\x1b\x1b[?6", true},
      {"\x1b[21", true},   {"\x1bO", false},  {"\x1b[<0;1", false}, {"\x1b[[", false},
  };
  for (const HeadRow& row : rows) {
    KeyDecoder decoder;
    Events got;
    decoder.Feed(row.bytes, got);
    EXPECT_TRUE(decoder.Pending()) << Printable(row.bytes);
    EXPECT_EQ(decoder.PendingMayBeAnswer(), row.may_be) << Printable(row.bytes);
  }
}

}  // namespace
}  // namespace host::terminal
