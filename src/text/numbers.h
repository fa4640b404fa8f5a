#pragma once
// Single-precision numbers as the console reads, converts and writes them.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace text {

// The nearest whole number, a half going to the even neighbour. (Our own, so
// that the program needs no maths library: a quarter of a megabyte less.)
double RoundHalfEven(double value);

// Nearest 16-bit integer, a half going to the even neighbour; nothing when the
// result lies outside -32768..32767.
std::optional<std::int16_t> RoundToInteger(float value);

// A decimal number ([+-]digits[.digits][E[+-]digits], the E also e, D or d)
// taken one character at a time, so that a text of any length is read in
// bounded memory with the value it would have had in one piece.
class NumberText {
 public:
  // Takes the next character; false once it is not part of the number, after
  // which every character is ignored.
  bool Add(char c);
  // How many characters belong to the number; an exponent mark counts only
  // once a digit follows it.
  std::size_t Length() const { return length_; }
  // Nothing when no digit came before the end of the number. Magnitudes
  // beyond the single-precision range are held at its largest value.
  std::optional<float> Value() const;

 private:
  enum class State { Start, Sign, Integer, Fraction, ExponentMark, ExponentSign, Exponent, Done };
  // Digits past this many cannot change the rounded value; whether any of
  // them was non-zero is kept.
  static constexpr std::size_t kKeptDigits = 800;
  void Digit(char c, bool fraction);

  State state_ = State::Start;
  std::size_t length_ = 0;
  std::size_t pending_ = 0;  // exponent mark and sign, not yet known to belong
  bool negative_ = false;
  bool any_digit_ = false;
  // Significant digits, no leading zeros; left uninitialised past count_, as
  // a number is built for every field of a file.
  char digits_[kKeptDigits];
  std::size_t count_ = 0;
  std::uint64_t leading_ = 0;  // the value of the first 19 of them
  bool dropped_nonzero_ = false;
  std::int64_t scale_ = 0;   // the value is digits_ x 10^scale_
  bool exponent_negative_ = false;
  std::int64_t exponent_ = 0;
};

// Reads a decimal number ([+-]digits[.digits][E[+-]digits]) starting exactly at
// `pos`; on success moves `pos` past it. Magnitudes beyond the single-precision
// range are held at its largest value.
std::optional<float> ScanNumber(std::string_view text, std::size_t& pos);

// The shortest text that reads back as the same value ("7.6", "15", "-3").
std::string FormatNumber(float value);

// Takes `count` numbers from a typed line: blanks skipped, a number read, one
// comma skipped. A missing or unreadable number gives 0, and the scan stays at
// unreadable text, so every later number is 0 too.
std::vector<float> ScanTypedNumbers(std::string_view line, int count);

}  // namespace text
