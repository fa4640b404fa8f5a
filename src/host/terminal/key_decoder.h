#pragma once
// Turns the bytes a terminal sends into keys, with our own table of the
// function-key sequences of common terminals, so that F1, F3 and F10 work in
// every modifier state whatever terminfo says. Unknown sequences are dropped
// whole; no byte reaches the program as a control sequence.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pc/key.h"

namespace host {

class KeyDecoder {
 public:
  // `rxvt`: the terminal is rxvt or urxvt, whose CSI 23 ~ is Shift-F1 rather
  // than F11.
  explicit KeyDecoder(bool rxvt = false) : rxvt_(rxvt) {}

  // Decodes what it can; an incomplete sequence waits for more bytes.
  void Feed(std::string_view bytes, std::vector<pc::Key>& out);
  // Ends an incomplete sequence after the terminal has been quiet: a lone Esc
  // is the Esc key, anything else is dropped.
  void Timeout(std::vector<pc::Key>& out);
  bool Pending() const { return !pending_.empty(); }
  // How many answers to a device-attributes request (CSI ? ... c) came since
  // the last call. They are taken out of the keys, never typed.
  int TakeAnswers() {
    const int answers = answers_;
    answers_ = 0;
    return answers;
  }

 private:
  // What one decoding step took from the front of the bytes: `used` bytes
  // (0: not enough bytes yet) and the key they stand for, if any.
  struct Decoded {
    std::size_t used = 0;
    std::optional<pc::Key> key;
    bool answer = false;  // the terminal's answer to a device-attributes request
  };
  Decoded DecodeOne(std::string_view s) const;
  static Decoded DecodeText(std::string_view s);
  Decoded DecodeEscape(std::string_view s) const;
  static Decoded DecodeSs3(std::string_view s, std::size_t start);
  Decoded DecodeCsi(std::string_view s, std::size_t start) const;
  std::optional<pc::Key> FunctionKey(int number, char final) const;

  bool rxvt_;
  std::string pending_;
  int answers_ = 0;
};

}  // namespace host
