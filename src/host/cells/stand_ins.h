#pragma once
// Which of the PC's glyphs a screen is sent, and a stand-in one column wide
// for each of the others, so that every text still stands in its PC column.

#include <cstdint>
#include <optional>

namespace host::cells {

enum class Glyphs : std::uint8_t {
  kAll,        // every glyph as it is
  kOneColumn,  // the screen draws ambiguous-width characters two columns wide: those stand in
  kAscii,      // ASCII alone, as asked for (a font without the glyphs, a log)
};

// A printable ASCII character, or a blank in reverse video for the full block,
// which looks exactly like it.
struct StandIn {
  char glyph = ' ';
  bool reverse = false;
  friend bool operator==(const StandIn&, const StandIn&) = default;
};

// Whether `code`'s glyph is drawn two columns wide where ambiguous-width
// characters are wide: its East Asian Width is ambiguous, or it is a shade or
// a block, whose family a font of that setting draws alike.
bool WideInEastAsia(std::uint8_t code);

// The stand-in for `code` under `glyphs`, or nothing where its own glyph is sent.
std::optional<StandIn> StandInFor(std::uint8_t code, Glyphs glyphs);

}  // namespace host::cells
