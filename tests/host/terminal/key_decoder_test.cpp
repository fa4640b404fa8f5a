#include "host/terminal/key_decoder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "support/printers.h"

namespace host {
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

std::vector<pc::Key> Decode(const std::string& bytes) {
  KeyDecoder decoder;
  std::vector<pc::Key> keys;
  decoder.Feed(bytes, keys);
  decoder.Timeout(keys);
  return keys;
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
  for (const Row& row : rows) EXPECT_EQ(Decode(row.bytes), row.keys) << Printable(row.bytes);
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
  for (const Row& row : rows) EXPECT_EQ(Decode(row.bytes), row.keys) << Printable(row.bytes);
}

TEST(KeyDecoder, UnknownSequencesAreDroppedWhole) {
  const Row rows[] = {
      {"\x1b[A1", {pc::Key::Character('1')}},           // cursor up
      {"\x1b[15;5~2", {pc::Key::Character('2')}},       // F5
      {"\x1b[?1;2c3", {pc::Key::Character('3')}},       // a report
      {"\x1b[200~x", {pc::Key::Character('x')}},        // paste bracket
      {"\x1bOQ4", {pc::Key::Character('4')}},           // F2
      {"\x1b[" + std::string(40, '1') + "9", {}},  // a runaway is dropped
  };
  for (const Row& row : rows) EXPECT_EQ(Decode(row.bytes), row.keys) << Printable(row.bytes);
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
  for (const Row& row : rows) EXPECT_EQ(Decode(row.bytes), row.keys) << Printable(row.bytes);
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
    std::vector<pc::Key> keys;
    decoder.Feed(row.bytes, keys);
    decoder.Timeout(keys);
    EXPECT_EQ(keys, row.keys) << Printable(row.bytes) << (row.rxvt ? " under rxvt" : "");
  }
}

TEST(KeyDecoder, ASequenceSplitAcrossReadsIsOneKey) {
  const std::string bytes = "\x1b[21;5~";
  for (std::size_t split = 1; split < bytes.size(); ++split) {
    KeyDecoder decoder;
    std::vector<pc::Key> keys;
    decoder.Feed(bytes.substr(0, split), keys);
    EXPECT_TRUE(keys.empty()) << split;
    EXPECT_TRUE(decoder.Pending());
    decoder.Feed(bytes.substr(split), keys);
    EXPECT_EQ(keys, std::vector<pc::Key>{F10}) << split;
    EXPECT_FALSE(decoder.Pending());
  }
}

TEST(KeyDecoder, AnIncompleteSequenceAtTheTimeoutIsDroppedNotTyped) {
  KeyDecoder decoder;
  std::vector<pc::Key> keys;
  decoder.Feed("\x1b[2", keys);
  decoder.Timeout(keys);
  EXPECT_TRUE(keys.empty());
}

TEST(KeyDecoder, TheTerminalsAnswerIsCountedAndNeverTyped) {
  // Answers of xterm, the Linux console, VTE and tmux, among keys, split anywhere.
  // An Esc key just before an answer is still the Esc key.
  const std::string bytes = "a\x1b[?1;2c\x1bOP\x1b[?6cb\x1b[?65;1;9c\x1b[1;5R\x1b\x1b[?62;22c";
  for (std::size_t split = 0; split <= bytes.size(); ++split) {
    KeyDecoder decoder;
    std::vector<pc::Key> keys;
    decoder.Feed(bytes.substr(0, split), keys);
    decoder.Feed(bytes.substr(split), keys);
    EXPECT_EQ(keys, (std::vector<pc::Key>{pc::Key::Character('a'), F1, pc::Key::Character('b'), F3,
                                          pc::Key::Of(Code::Escape)}))
        << split;
    EXPECT_EQ(decoder.TakeAnswers(), 4) << split;
    EXPECT_EQ(decoder.TakeAnswers(), 0);
    EXPECT_FALSE(decoder.Pending());
  }
}

}  // namespace
}  // namespace host
