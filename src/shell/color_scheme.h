#pragma once

#include <array>
#include <cstddef>

namespace shell {

// The six colour values, kept exactly as read or typed; in this order in the
// configuration file and in the typed line.
struct ColorScheme {
  float TitleFg = 0, TitleBg = 0, ValueFg = 0, ValueBg = 0, LabelFg = 0, LabelBg = 0;

  static constexpr int kValues = 6;
  float& operator[](int i) { return this->*Members()[static_cast<std::size_t>(i)]; }
  float operator[](int i) const { return this->*Members()[static_cast<std::size_t>(i)]; }

 private:
  using Member = float ColorScheme::*;
  static constexpr std::array<Member, kValues> Members() {
    return {&ColorScheme::TitleFg, &ColorScheme::TitleBg, &ColorScheme::ValueFg,
            &ColorScheme::ValueBg, &ColorScheme::LabelFg, &ColorScheme::LabelBg};
  }
};

}  // namespace shell
