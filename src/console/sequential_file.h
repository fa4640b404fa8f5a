#pragma once
// File number 1: a whole text file read sequentially, or a record buffer that
// is written out in one piece when the file is closed.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace console {

class SequentialInput {
 public:
  // The data ends at the first Ctrl-Z, as in a DOS text file.
  explicit SequentialInput(std::string_view contents);

  bool AtEnd() const { return pos_ >= data_.size(); }
  // The next numeric field, or nothing when no data is left before it begins.
  std::optional<float> ReadNumber();

 private:
  bool At(char c) const { return pos_ < data_.size() && data_[pos_] == c; }
  void TakeLineEnd();

  std::string data_;
  std::size_t pos_ = 0;
};

class SequentialOutput {
 public:
  void WriteNumber(float value);
  void WriteSeparator() { text_ += ','; }
  void EndRecord() { text_ += "\r\n"; }
  const std::string& Text() const { return text_; }

 private:
  std::string text_;
};

}  // namespace console
