#include "console/sequential_file.h"

#include "console/numbers.h"

namespace console {

SequentialInput::SequentialInput(std::string_view contents)
    : data_(contents.substr(0, contents.find('\x1a'))) {}

void SequentialInput::TakeLineEnd() {
  // CR, then any LFs; or LF, then at most one CR or LF, then any LFs.
  if (At('\r')) {
    ++pos_;
  } else if (At('\n')) {
    ++pos_;
    if (At('\r') || At('\n')) ++pos_;
  }
  while (At('\n')) ++pos_;
}

std::optional<float> SequentialInput::ReadNumber() {
  while (At(' ')) ++pos_;
  if (AtEnd()) return std::nullopt;
  const std::size_t start = pos_;
  while (!AtEnd() && !At(',') && !At(' ') && !At('\r') && !At('\n')) ++pos_;
  const std::string_view field = std::string_view(data_).substr(start, pos_ - start);
  if (At(',')) {
    ++pos_;
  } else if (At(' ')) {
    while (At(' ') || At('\t')) ++pos_;
    if (At(',')) {
      ++pos_;
    } else if (At('\r') || At('\n')) {
      TakeLineEnd();
    }
  } else if (At('\r') || At('\n')) {
    TakeLineEnd();
  }
  return NumberValue(field);
}

void SequentialOutput::WriteNumber(float value) { text_ += FormatNumber(value); }

}  // namespace console
