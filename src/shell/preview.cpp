// The preview of the package's personal-data screen, redrawn item by item.

#include <array>
#include <optional>
#include <string_view>

#include "shell/locations.h"
#include "shell/program.h"

namespace shell {

namespace {

enum class Step { ValuePair, TitlePair, LabelPair, StatusPair, Position };

struct Item {
  std::array<Step, 3> steps;
  int step_count;
  int row;
  int column;
  std::string_view text;
};

constexpr std::string_view kTitle =
    "\xDB\xB2\xB1\xB1\xB0\xB0"
    " Vitacrafter Personal Data "
    "\xB0\xB0\xB1\xB1\xB2\xDB";
constexpr std::string_view kStatusLine =
    "Tarvo Summer 1988   f1 Change Colors   f3  Quit No Save    f10 Quit And Save";
constexpr int kStatusRow = 22;
constexpr int kStatusColumn = 3;
// The names of the keys on the status line, which a click presses.
struct KeyName {
  std::string_view text;
  pc::Key::Code key;
};
constexpr std::array<KeyName, 3> kKeyNames{{
    {"f1 Change Colors", pc::Key::Code::F1},
    {"f3  Quit No Save", pc::Key::Code::F3},
    {"f10 Quit And Save", pc::Key::Code::F10},
}};

using S = Step;
constexpr std::array<Item, 16> kItems{{
    {{S::ValuePair, S::TitlePair, S::Position}, 3, 3, 22, kTitle},
    {{S::ValuePair, S::Position, S::ValuePair}, 3, 6, 24, "John Doe            "},
    {{S::LabelPair, S::Position}, 2, 6, 5, "Name          : "},
    {{S::Position, S::ValuePair}, 2, 8, 24, "14 Pine Street                     "},
    {{S::LabelPair, S::Position}, 2, 8, 5, "Street        : "},
    {{S::Position, S::ValuePair}, 2, 10, 24, "Anywhere            "},
    {{S::LabelPair, S::Position}, 2, 10, 5, "City           : "},
    {{S::Position, S::ValuePair}, 2, 12, 24, "New York    "},
    {{S::LabelPair, S::Position}, 2, 12, 5, "State         : "},
    {{S::ValuePair, S::Position}, 2, 14, 24, "00001"},
    {{S::LabelPair, S::Position}, 2, 14, 5, "Zip Code      : "},
    {{S::ValuePair, S::Position}, 2, 16, 24, "353-555-4598"},
    {{S::LabelPair, S::Position}, 2, 16, 5, "Home Tel.     : "},
    {{S::ValuePair, S::Position}, 2, 18, 24, "555-555-0199"},
    {{S::LabelPair, S::Position}, 2, 18, 5, "Work Tel      : "},
    {{S::StatusPair, S::Position}, 2, kStatusRow, kStatusColumn, kStatusLine},
}};

}  // namespace

std::optional<pc::Key> Program::StatusLineClick(int row, int column) const {
  if (row != kStatusRow) return std::nullopt;
  for (const KeyName& name : kKeyNames) {
    const int first = kStatusColumn + static_cast<int>(kStatusLine.find(name.text));
    const int last = first + static_cast<int>(name.text.size()) - 1;
    if (column >= first && column <= last && Shows(row, first, name.text)) return pc::Key::Of(name.key);
  }
  return std::nullopt;
}

void Program::SelectPair(Pair pair) {
  switch (pair) {
    case Pair::Title:
      console_.SetColors(scheme_.TitleFg, scheme_.TitleBg);
      break;
    case Pair::Value:
      console_.SetColors(scheme_.ValueFg, scheme_.ValueBg);
      break;
    case Pair::Label:
      console_.SetColors(scheme_.LabelFg, scheme_.LabelBg);
      break;
    case Pair::Status:
      console_.SetColors(kBrightWhite, kBlack);
      break;
  }
}

void Program::RepaintPreview() {
  for (std::size_t i = 0; i < kItems.size(); ++i) {
    const Item& item = kItems[i];
    const int number = static_cast<int>(i + 1);
    for (int s = 0; s < item.step_count; ++s) {
      console_.CheckPoint(location::PreviewStep(number, s));
      switch (item.steps[static_cast<std::size_t>(s)]) {
        case Step::ValuePair:
          SelectPair(Pair::Value);
          break;
        case Step::TitlePair:
          SelectPair(Pair::Title);
          break;
        case Step::LabelPair:
          SelectPair(Pair::Label);
          break;
        case Step::StatusPair:
          SelectPair(Pair::Status);
          break;
        case Step::Position:
          console_.Locate(item.row, item.column);
          break;
      }
    }
    console_.CheckPoint(location::PreviewOutput(number));
    console_.PrintLine(item.text);
  }
  console_.CheckPoint(location::kPreviewEnd);
  SelectPair(Pair::Label);
}

}  // namespace shell
