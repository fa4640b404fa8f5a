#include "text/numbers.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace text {

namespace {
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The exact digits of a whole float: its 24-bit mantissa doubled as often as
// its exponent says, in decimal (up to 39 digits).
std::string WholeDigits(float value) {
  const bool negative = value < 0;
  int exponent = 0;
  float mantissa = std::fabs(value);
  while (mantissa >= 16777216.0f) {  // exact: halving a float whole number this large
    mantissa /= 2;
    ++exponent;
  }
  std::string digits = std::to_string(static_cast<std::uint32_t>(mantissa));  // most significant first
  for (; exponent > 0; --exponent) {
    int carry = 0;
    for (auto it = digits.rbegin(); it != digits.rend(); ++it) {
      const int d = (*it - '0') * 2 + carry;
      *it = static_cast<char>('0' + d % 10);
      carry = d / 10;
    }
    if (carry) digits.insert(digits.begin(), static_cast<char>('0' + carry));
  }
  return negative ? "-" + digits : digits;
}
}  // namespace

double RoundHalfEven(double value) {
  // From 2^52 on every double is whole; NaN and the infinities stay as they are.
  if (!(std::fabs(value) < 4503599627370496.0)) return value;
  const auto whole = static_cast<double>(static_cast<std::int64_t>(value));  // towards zero
  const double rest = std::fabs(value - whole);
  const double away = value < 0 ? whole - 1 : whole + 1;
  if (rest > 0.5) return away;
  if (rest < 0.5) return whole;
  return static_cast<std::int64_t>(whole) % 2 == 0 ? whole : away;
}

std::optional<std::int16_t> RoundToInteger(float value) {
  if (!std::isfinite(value)) return std::nullopt;
  const double rounded = RoundHalfEven(static_cast<double>(value));
  if (rounded < -32768.0 || rounded > 32767.0) return std::nullopt;
  return static_cast<std::int16_t>(rounded);
}

bool NumberText::Add(char c) {
  const bool digit = IsDigit(c);
  const bool mark = c == 'E' || c == 'e' || c == 'D' || c == 'd';
  const bool sign = c == '+' || c == '-';
  switch (state_) {
    case State::Start:
      if (sign) {
        negative_ = c == '-';
        state_ = State::Sign;
        break;
      }
      [[fallthrough]];  // the rest as after a sign
    case State::Sign:
      if (digit) {
        Digit(c, false);
        state_ = State::Integer;
      } else if (c == '.') {
        state_ = State::Fraction;
      } else {
        state_ = State::Done;
      }
      break;
    case State::Integer:
      if (digit) {
        Digit(c, false);
      } else if (c == '.') {
        state_ = State::Fraction;
      } else if (mark) {
        state_ = State::ExponentMark;
      } else {
        state_ = State::Done;
      }
      break;
    case State::Fraction:
      if (digit) {
        Digit(c, true);
      } else if (mark && any_digit_) {
        state_ = State::ExponentMark;
      } else {
        state_ = State::Done;
      }
      break;
    case State::ExponentMark:
      if (sign) {
        exponent_negative_ = c == '-';
        state_ = State::ExponentSign;
      } else if (digit) {
        state_ = State::Exponent;
      } else {
        state_ = State::Done;
      }
      break;
    case State::ExponentSign:
      state_ = digit ? State::Exponent : State::Done;
      break;
    case State::Exponent:
      if (!digit) state_ = State::Done;
      break;
    case State::Done:
      break;
  }
  if (state_ == State::Done) return false;
  if (state_ == State::ExponentMark || state_ == State::ExponentSign) {
    ++pending_;
    return true;
  }
  if (state_ == State::Exponent) {
    // Beyond this, the value is 0 or the largest anyway.
    exponent_ = std::min<std::int64_t>(exponent_ * 10 + (c - '0'), 1'000'000'000);
    length_ += pending_;
    pending_ = 0;
  }
  ++length_;
  return true;
}

void NumberText::Digit(char c, bool fraction) {
  any_digit_ = true;
  if (count_ == 0 && c == '0') {
    if (fraction) --scale_;
    return;
  }
  if (count_ < kKeptDigits) {
    if (count_ < 19) leading_ = leading_ * 10 + static_cast<std::uint64_t>(c - '0');
    digits_[count_++] = c;
    if (fraction) --scale_;
    return;
  }
  dropped_nonzero_ = dropped_nonzero_ || c != '0';
  if (!fraction) ++scale_;
}

namespace {
float Clamped(double value) {
  if (value > FLT_MAX) return FLT_MAX;
  if (value < -FLT_MAX) return -FLT_MAX;
  return static_cast<float>(value);
}
}  // namespace

std::optional<float> NumberText::Value() const {
  if (!any_digit_) return std::nullopt;
  if (count_ == 0) return negative_ ? -0.0f : 0.0f;
  std::int64_t exponent = scale_ + (exponent_negative_ ? -exponent_ : exponent_);
  // Few digits and a small exponent: one exact multiplication or division
  // rounds as the full conversion does, in a fraction of its time.
  static constexpr double kPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                       1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
  if (!dropped_nonzero_ && count_ <= 15 && exponent >= -22 && exponent <= 22) {
    const auto mantissa = static_cast<double>(leading_);
    const double magnitude = exponent >= 0 ? mantissa * kPowers[exponent] : mantissa / kPowers[-exponent];
    return Clamped(negative_ ? -magnitude : magnitude);
  }
  std::string text = negative_ ? "-" : "";
  text.append(digits_, count_);
  // A non-zero digit past the kept ones decides a tie the same way.
  if (dropped_nonzero_) {
    text += '1';
    --exponent;
  }
  exponent = std::clamp<std::int64_t>(exponent, -100'000, 100'000);
  text += 'e' + std::to_string(exponent);
  return Clamped(std::strtod(text.c_str(), nullptr));
}

std::optional<float> ScanNumber(std::string_view text, std::size_t& pos) {
  NumberText number;
  for (std::size_t i = pos; i < text.size() && number.Add(text[i]); ++i) {
  }
  const std::optional<float> value = number.Value();
  if (value) pos += number.Length();
  return value;
}

std::string FormatNumber(float value) {
  if (value == 0.0f) return "0";  // -0 too
  char buffer[48];
  if (!std::isfinite(value)) {
    std::snprintf(buffer, sizeof buffer, "%g", static_cast<double>(value));
    return buffer;
  }
  // A whole number is written as its digits, whatever its size.
  if (RoundHalfEven(value) == value) return WholeDigits(value);
  // Otherwise the fewest digits that read back as the same value (the first
  // precision whose correctly rounded digits do), written in the shorter of
  // the fixed and the scientific forms, the exponent without sign or padding
  // that it does not need ("1e-5").
  for (int precision = 0; precision < 9; ++precision) {
    std::snprintf(buffer, sizeof buffer, "%.*e", precision, static_cast<double>(value));
    if (std::strtof(buffer, nullptr) == value) break;
  }
  const bool negative = buffer[0] == '-';
  std::string digits;
  const char* p = buffer + (negative ? 1 : 0);
  for (; *p != 'e'; ++p) {
    if (*p != '.') digits += *p;
  }
  const int exponent = std::atoi(p + 1);
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
  const std::string sign = negative ? "-" : "";
  std::string fixed;
  if (exponent < 0) {
    fixed = "0." + std::string(static_cast<std::size_t>(-exponent - 1), '0') + digits;
  } else {
    const auto point = static_cast<std::size_t>(exponent) + 1;
    fixed = digits.size() > point ? digits.substr(0, point) + "." + digits.substr(point)
                                  : digits + std::string(point - digits.size(), '0');
  }
  std::string scientific = digits.substr(0, 1);
  if (digits.size() > 1) {
    scientific += '.';
    scientific.append(digits, 1);
  }
  scientific += 'e';
  scientific += std::to_string(exponent);
  std::string text = sign;
  text += scientific.size() < fixed.size() ? scientific : fixed;
  return text;
}

std::vector<float> ScanTypedNumbers(std::string_view line, int count) {
  std::vector<float> values;
  std::size_t pos = 0;
  for (int n = 0; n < count; ++n) {
    while (pos < line.size() && line[pos] == ' ') ++pos;
    values.push_back(ScanNumber(line, pos).value_or(0.0f));
    while (pos < line.size() && line[pos] == ' ') ++pos;
    if (pos < line.size() && line[pos] == ',') ++pos;
  }
  return values;
}

}  // namespace text
