// F1: the "Colors" chart window and the typed line of six new values.

#include <array>
#include <cctype>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/color_range.h"
#include "shell/locations.h"
#include "shell/program.h"

namespace shell {

namespace {

constexpr std::array<std::string_view, 8> kChart{
    "0  Black      8  Gray      ", "1  Blue       9  Lgt Blue  ", "2  Green      10 Lgt Green ",
    "3  Cyan       11 Lgt Cyan  ", "4  Red        12 Lgt Red   ", "5  Magenta    13 Lgt Mag.  ",
    "6  Brown      14 Yellow    ", "7  White      15 High White",
};
// PrintInWindow centres the 27 characters of a chart line between the
// chart's frames: rows 5 to 12, columns 17 to 43.
constexpr int kChartFirstRow = 5;
constexpr int kChartColumn = 17;
const std::string kBlankLine(78, ' ');
constexpr std::string_view kHint = "  .....   enter 0,15,15,0,15,0  for Monochrome monitor    ......";
constexpr std::string_view kPrompt = "   Enter six color values seperated by comma's (0-15) ";
// The rows the entry writes on: the hint just above the status line, the
// prompt over the status line once it is blanked, a refusal two rows below.
constexpr int kHintRow = 21;
constexpr int kPromptRow = 22;
constexpr int kMessageRow = 24;

bool Selectable(const std::vector<float>& values) {
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (!ColorScheme::Selectable(static_cast<int>(i), values[i])) return false;
  }
  return true;
}

}  // namespace

std::optional<pc::Key> Program::ChartClick(int row, int column) const {
  const int line = row - kChartFirstRow;
  if (line < 0 || line >= static_cast<int>(kChart.size())) return std::nullopt;
  const std::string_view text = kChart[static_cast<std::size_t>(line)];
  if (!Shows(row, kChartColumn, text)) return std::nullopt;
  if (column < kChartColumn || column >= kChartColumn + static_cast<int>(text.size())) return std::nullopt;
  // An entry is a number, the blanks after it and a name, up to the next
  // number; the blanks after the name are none of it.
  const auto starts_entry = [&text](std::size_t i) {
    return std::isdigit(static_cast<unsigned char>(text[i])) != 0 && (i == 0 || text[i - 1] == ' ');
  };
  const auto at = static_cast<std::size_t>(column - kChartColumn);
  std::size_t first = at;
  while (first > 0 && !starts_entry(first)) --first;
  if (!starts_entry(first)) return std::nullopt;
  std::size_t end = at + 1;
  while (end < text.size() && !starts_entry(end)) ++end;
  if (at > text.find_last_not_of(' ', end - 1)) return std::nullopt;
  int number = 0;
  for (std::size_t i = first; std::isdigit(static_cast<unsigned char>(text[i])) != 0; ++i) {
    number = 10 * number + (text[i] - '0');
  }
  return pc::Key::PickedValue(static_cast<std::uint8_t>(number));
}

void Program::ShowColorChart() {
  console_.CheckPoint(location::kOpenChart);
  windows_.OpenWindow({.top = 4,
                       .left = 10,
                       .height = 10,
                       .width = 40,
                       .attribute = windows::ColorAttr(kBrightWhite, kBlack),
                       .frame = windows::FrameStyle::kDoubleSides,
                       .shadow = windows::ShadowSide::kLeft,
                       .growth = windows::Growth::kFromCentre});
  console_.CheckPoint(location::kTitleChart);
  windows_.TitleWindow(windows::TitlePosition::kTopLeft, "Colors");
  for (int n = 1; n <= 8; ++n) {
    console_.CheckPoint(location::ChartLine(n));
    windows_.PrintInWindow(static_cast<std::int16_t>(n), kChart[static_cast<std::size_t>(n - 1)]);
  }
}

void Program::ChangeColors() {
  console_.CheckPoint(location::kShowChart);
  ShowColorChart();
  console_.CheckPoint(location::kSelectEntryPair);
  console_.SetColors(kBrightWhite, kBlack);
  console_.CheckPoint(location::kBlankStatusLine);
  console_.Locate(kPromptRow, 1);
  console_.PrintLine(kBlankLine);
  console_.CheckPoint(location::kShowHint);
  console_.Locate(kHintRow, 10);
  console_.PrintLine(kHint);
  console_.CheckPoint(location::kPlacePrompt);
  console_.Locate(kPromptRow, 1);
  console_.CheckPoint(location::kInputLine);
  // A value the colour selection would refuse would stop the program at the
  // next repaint and lose the entry: say so and ask again instead. A refused
  // attempt leaves no trace: the screen goes back to what it showed before it.
  const console::ScreenCells before = console_.SaveScreen();
  std::vector<float> values = console_.InputNumbers(kPrompt, ColorScheme::kValues);
  bool warned = false;
  while (!Selectable(values)) {
    console_.CheckPoint(location::kRefuseLine);
    console_.RestoreScreen(before);
    console_.Locate(kMessageRow, 10);
    console_.Print("Not changed: ");
    console_.Print(console::kColorRanges);
    console_.Print(".");
    warned = true;
    console_.CheckPoint(location::kAskAgain);
    console_.Locate(kPromptRow, 1);
    values = console_.InputNumbers(kPrompt, ColorScheme::kValues);
  }
  // The message goes with the good line: every cell that line did not write
  // shows what it showed before the first attempt.
  if (warned) console_.RestoreAroundLastLine(before);
  for (int i = 0; i < ColorScheme::kValues; ++i) scheme_[i] = values[static_cast<std::size_t>(i)];
  console_.CheckPoint(location::kCloseChart);
  windows_.CloseWindow();
  console_.CheckPoint(location::kEntryDone);
}

}  // namespace shell
