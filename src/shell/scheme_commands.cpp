#include "shell/scheme_commands.h"

#include <array>

#include "console/color_range.h"
#include "shell/program.h"
#include "text/numbers.h"

namespace shell {

namespace {

constexpr std::array<const char*, ColorScheme::kValues> kRoles{
    "title foreground", "title background", "value foreground",
    "value background", "label foreground", "label background",
};

// Blanks and tabs around a value, as the file reader takes them.
std::string_view Trimmed(std::string_view text) {
  const auto blank = [](char c) { return c == ' ' || c == '\t'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

}  // namespace

std::optional<ColorScheme> ParseSchemeValues(std::string_view text, std::string& error) {
  const std::string shape =
      "--set takes six numbers separated by commas, in the order T,t,V,v,L,l, for example 7,1,15,1,14,1";
  ColorScheme scheme;
  int count = 0;
  for (std::size_t start = 0; start <= text.size(); ++count) {
    const std::size_t comma = std::min(text.find(',', start), text.size());
    const std::string_view field = Trimmed(text.substr(start, comma - start));
    start = comma + 1;
    if (count == ColorScheme::kValues) {
      error = shape;
      return std::nullopt;
    }
    std::size_t pos = 0;
    const std::optional<float> value = text::ScanNumber(field, pos);
    if (!value || pos != field.size()) {
      error = shape + "; '" + std::string(field) + "' is not a number";
      return std::nullopt;
    }
    if (!ColorScheme::Selectable(count, *value)) {
      error = std::string("the ") + kRoles[static_cast<std::size_t>(count)] + " " + std::string(field) +
              " is out of range: " +
              std::string(ColorScheme::IsForeground(count) ? console::kForegroundRange : console::kBackgroundRange);
      return std::nullopt;
    }
    scheme[count] = *value;
  }
  if (count != ColorScheme::kValues) {
    error = shape;
    return std::nullopt;
  }
  return scheme;
}

std::string WrittenForm(const ColorScheme& scheme) {
  std::string text;
  for (int i = 0; i < ColorScheme::kValues; ++i) {
    if (i > 0) text += ',';
    text += text::FormatNumber(scheme[i]);
  }
  return text;
}

Outcome Program::ShowScheme(std::string& written) {
  Outcome outcome = Guarded([this] {
    StartUp();
    RepaintPreview();
  });
  if (outcome.status == 0) written = WrittenForm(scheme_);
  return outcome;
}

Outcome Program::SetScheme(const ColorScheme& scheme) {
  return Guarded([this, &scheme] {
    console_.Start();
    scheme_ = scheme;
    SaveColorScheme();
  });
}

}  // namespace shell
