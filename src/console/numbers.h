#pragma once
// Single-precision numbers as the console reads, converts and writes them.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace console {

// Nearest 16-bit integer, a half going to the even neighbour; nothing when the
// result lies outside -32768..32767.
std::optional<std::int16_t> RoundToInteger(float value);

// Reads a decimal number ([+-]digits[.digits][E[+-]digits]) starting exactly at
// `pos`; on success moves `pos` past it. Magnitudes beyond the single-precision
// range are held at its largest value.
std::optional<float> ScanNumber(std::string_view text, std::size_t& pos);

// The value of a text as a typed number: its leading number, or 0.
float NumberValue(std::string_view text);

// The shortest text that reads back as the same value ("7.6", "15", "-3").
std::string FormatNumber(float value);

// Takes `count` numbers from a typed line: blanks skipped, a number read, one
// comma skipped. A missing or unreadable number gives 0, and the scan stays at
// unreadable text, so every later number is 0 too.
std::vector<float> ScanTypedNumbers(std::string_view line, int count);

}  // namespace console
