#include "shell/contrast_text.h"

#include <array>
#include <optional>
#include <string_view>

#include "console/color_range.h"
#include "pc/palette.h"
#include "shell/ending_text.h"
#include "text/numbers.h"

namespace shell {

namespace {

enum class Reading { Invisible, Hard, LargeTextOnly, Readable };

struct Measured {
  std::string pair;   // "9 on 1", as stored
  std::string ratio;  // "2.6:1"
  Reading reading = Reading::Readable;
};

constexpr double kReadable = 4.5;
constexpr double kLargeTextOnly = 3.0;

std::string_view Word(Reading reading) {
  switch (reading) {
    case Reading::Invisible: return "invisible";
    case Reading::Hard: return "hard to read";
    case Reading::LargeTextOnly: return "large text only";
    case Reading::Readable: break;
  }
  return "readable";
}

// Nothing for a colour the selection would not take: such a scheme never
// reaches the screen or the file.
std::optional<Measured> Measure(float foreground, float background) {
  const auto fg = text::RoundToInteger(foreground);
  const auto bg = text::RoundToInteger(background);
  if (!fg || !bg || !console::SelectableForeground(*fg) || !console::SelectableBackground(*bg)) return std::nullopt;
  const int shown_fg = console::ShownForeground(*fg);
  const int shown_bg = console::ShownBackground(*bg);
  const double ratio = pc::ContrastRatio(shown_fg, shown_bg);
  Measured measured;
  measured.pair = text::FormatNumber(foreground) + " on " + text::FormatNumber(background);
  measured.reading = shown_fg == shown_bg      ? Reading::Invisible
                     : ratio >= kReadable      ? Reading::Readable
                     : ratio >= kLargeTextOnly ? Reading::LargeTextOnly
                                               : Reading::Hard;
  int tenths = static_cast<int>(ratio * 10.0 + 0.5);
  // A ratio just below a threshold is not rounded up onto it: 2.95 is 2.9:1
  // and hard to read, not 3.0:1 and hard to read.
  if (measured.reading == Reading::Hard && tenths >= 30) tenths = 29;
  if (measured.reading == Reading::LargeTextOnly && tenths >= 45) tenths = 44;
  measured.ratio = std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) + ":1";
  return measured;
}

struct Pair {
  const char* name;
  float foreground;
  float background;
};

std::array<Pair, 3> Pairs(const ColorScheme& scheme) {
  return {{{"title", scheme.TitleFg, scheme.TitleBg},
           {"value", scheme.ValueFg, scheme.ValueBg},
           {"label", scheme.LabelFg, scheme.LabelBg}}};
}

}  // namespace

std::string ContrastLines(const ColorScheme& scheme) {
  std::string text;
  for (const Pair& pair : Pairs(scheme)) {
    const auto measured = Measure(pair.foreground, pair.background);
    if (!measured) continue;
    text += std::string(pair.name) + " " + measured->pair + ": " + measured->ratio + " " +
            std::string(Word(measured->reading)) + "\n";
  }
  return text;
}

std::string PoorContrastText(const ColorScheme& scheme) {
  std::string text;
  for (const Pair& pair : Pairs(scheme)) {
    const auto measured = Measure(pair.foreground, pair.background);
    if (!measured) continue;
    const std::string named = "the " + std::string(pair.name) + " pair " + measured->pair;
    if (measured->reading == Reading::Invisible) {
      text += ProgramLine(named + " is invisible");
    } else if (measured->reading == Reading::Hard) {
      text += ProgramLine(named + " has a contrast of " + measured->ratio + " and is hard to read");
    }
  }
  return text;
}

}  // namespace shell
