// Any byte stream from a terminal, split across reads anywhere: truncated and
// malformed escape sequences, mouse reports and pastes, invalid UTF-8.
// Nothing but keys and clicks on the screen may come out; from a stream of
// mouse reports, whole, cut off or malformed, nothing but clicks; from inside
// a paste, nothing but typed text.
//
// The first byte steers: bits 0-2 the size of the reads, bit 7 a quiet
// moment after each read, bits 5-6 what the rest stands for (any bytes,
// mouse reports, or the inside of a paste).

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "host/terminal/key_decoder.h"

namespace {

// Each byte with its top bit set begins a report, the others add to it: a
// stream of nothing but mouse reports, of any length, cut off anywhere.
std::string MouseReports(std::string_view data) {
  constexpr std::string_view kParameterBytes = "0123456789;<";
  std::string bytes = "\x1b[<";
  for (std::size_t i = 0; i < data.size(); ++i) {
    const auto b = static_cast<std::uint8_t>(data[i]);
    if ((b & 0x80) == 0) {
      bytes += kParameterBytes[b % kParameterBytes.size()];
    } else if ((b & 0x40) != 0 && i + 3 < data.size()) {
      // An X10 report: three bytes of 32 or more.
      bytes += "\x1b[M";
      for (int k = 1; k <= 3; ++k) bytes += static_cast<char>(static_cast<std::uint8_t>(data[i + k]) | 0x20);
      i += 3;
      bytes += "\x1b[<";
    } else {
      if ((b & 0x01) != 0) bytes += (b & 0x02) != 0 ? 'M' : 'm';  // ends the report before
      bytes += "\x1b[<";
    }
  }
  return bytes;
}

// The inside of a paste that never ends: its end mark taken out.
std::string Pasted(std::string_view data) {
  std::string bytes = "\x1b[200~";
  bytes += data;
  for (std::size_t at = 6; (at = bytes.find("\x1b[201~", at)) != std::string::npos;) bytes[at + 5] = 'x';
  return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::size_t step = 1 + data[0] % 7;
  const int kind = (data[0] >> 5) & 3;
  const std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  const std::string bytes = kind == 1 ? MouseReports(rest) : kind == 2 ? Pasted(rest) : std::string(rest);
  // A quiet moment ends a report cut short, whose tail is then typed.
  const bool quiet_moments = (data[0] & 0x80) != 0 && kind == 0;
  host::terminal::KeyDecoder decoder;
  std::vector<pc::Event> events;
  const std::string_view all = bytes;
  for (std::size_t i = 0; i < all.size(); i += step) {
    decoder.Feed(all.substr(i, step), events);
    if (quiet_moments) decoder.Timeout(events);
  }
  decoder.Timeout(events);
  if (decoder.Pending()) __builtin_trap();
  for (const pc::Event& event : events) {
    if (event.kind == pc::Event::Kind::Click) {
      if (kind == 2) __builtin_trap();
      if (event.row < 1 || event.row > pc::kScreenRows || event.column < 1 || event.column > pc::kScreenColumns) {
        __builtin_trap();
      }
      continue;
    }
    if (event.kind != pc::Event::Kind::Key || kind == 1) __builtin_trap();
    const pc::Key key = event.key;
    if (kind == 2 && key.code != pc::Key::Code::Char && key.code != pc::Key::Code::Enter) __builtin_trap();
    // A typed character is printable ASCII or a code-page-437 code above it.
    if (key.code == pc::Key::Code::Char && (key.ch < 0x20 || key.ch == 0x7F)) __builtin_trap();
    if (key.code == pc::Key::Code::Value) __builtin_trap();
  }
  return 0;
}
