#pragma once
// Turns the bytes a terminal sends into keys, with our own table of the
// function-key sequences of common terminals, so that F1, F3 and F10 work in
// every modifier state whatever terminfo says. Unknown sequences are dropped
// whole; no byte reaches the program as a control sequence.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/key.h"

namespace platform {

class KeyDecoder {
 public:
  // Decodes what it can; an incomplete sequence waits for more bytes.
  void Feed(std::string_view bytes, std::vector<Key>& out);
  // Ends an incomplete sequence after the terminal has been quiet: a lone Esc
  // is the Esc key, anything else is dropped.
  void Timeout(std::vector<Key>& out);
  bool Pending() const { return !pending_.empty(); }

 private:
  enum class Result { Incomplete, Consumed };
  static Result DecodeOne(std::string_view s, std::size_t& used, std::vector<Key>& out);
  std::string pending_;
};

}  // namespace platform
