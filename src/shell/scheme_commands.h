#pragma once
// The scheme read and written without the screen: --show and --set.

#include <optional>
#include <string>
#include <string_view>

#include "shell/color_scheme.h"

namespace shell {

// The six values of --set: exactly six numbers separated by commas, each one
// that the colour selection takes in its place. Otherwise nothing, and
// `error` says which value is wrong.
std::optional<ColorScheme> ParseSchemeValues(std::string_view text, std::string& error);

// The written form of a scheme, as in the file but without the line end.
std::string WrittenForm(const ColorScheme& scheme);

}  // namespace shell
