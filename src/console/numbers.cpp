#include "console/numbers.h"

#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdlib>

namespace console {

namespace {
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
}  // namespace

std::optional<std::int16_t> RoundToInteger(float value) {
  if (!std::isfinite(value)) return std::nullopt;
  // nearbyint rounds halves to even in the default rounding mode.
  const double rounded = std::nearbyint(static_cast<double>(value));
  if (rounded < -32768.0 || rounded > 32767.0) return std::nullopt;
  return static_cast<std::int16_t>(rounded);
}

std::optional<float> ScanNumber(std::string_view text, std::size_t& pos) {
  std::size_t i = pos;
  std::string digits;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) digits += text[i++];
  std::size_t mantissa_digits = 0;
  while (i < text.size() && IsDigit(text[i])) {
    digits += text[i++];
    ++mantissa_digits;
  }
  if (i < text.size() && text[i] == '.') {
    digits += text[i++];
    while (i < text.size() && IsDigit(text[i])) {
      digits += text[i++];
      ++mantissa_digits;
    }
  }
  if (mantissa_digits == 0) return std::nullopt;
  if (i < text.size() && (text[i] == 'E' || text[i] == 'e' || text[i] == 'D' || text[i] == 'd')) {
    std::size_t j = i + 1;
    std::string exponent = "e";
    if (j < text.size() && (text[j] == '+' || text[j] == '-')) exponent += text[j++];
    std::size_t exponent_digits = 0;
    while (j < text.size() && IsDigit(text[j])) {
      exponent += text[j++];
      ++exponent_digits;
    }
    if (exponent_digits > 0) {
      digits += exponent;
      i = j;
    }
  }
  pos = i;
  const double value = std::strtod(digits.c_str(), nullptr);
  if (value > FLT_MAX) return FLT_MAX;
  if (value < -FLT_MAX) return -FLT_MAX;
  return static_cast<float>(value);
}

float NumberValue(std::string_view text) {
  std::size_t pos = 0;
  while (pos < text.size() && text[pos] == ' ') ++pos;
  return ScanNumber(text, pos).value_or(0.0f);
}

std::string FormatNumber(float value) {
  if (value == 0.0f) return "0";  // -0 too
  char buffer[64];
  // A whole number is written as its digits, whatever its size.
  if (std::isfinite(value) && std::trunc(value) == value) {
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, static_cast<double>(value),
                                      std::chars_format::fixed, 0);
    return std::string(buffer, result.ptr);
  }
  // Otherwise the shorter of the shortest fixed and shortest scientific texts
  // that read back as the same value, the exponent without sign or padding
  // that it does not need ("1e-5").
  const auto fixed = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
  std::string plain(buffer, fixed.ptr);
  const auto scientific = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
  std::string text(buffer, scientific.ptr);
  if (const auto e = text.find('e'); e != std::string::npos) {
    std::string exponent = text.substr(e + 1);
    const bool negative = !exponent.empty() && exponent[0] == '-';
    if (!exponent.empty() && (exponent[0] == '-' || exponent[0] == '+')) exponent.erase(0, 1);
    while (exponent.size() > 1 && exponent[0] == '0') exponent.erase(0, 1);
    text = text.substr(0, e + 1) + (negative ? "-" : "") + exponent;
  }
  return text.size() < plain.size() ? text : plain;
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

}  // namespace console
