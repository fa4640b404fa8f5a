#pragma once
// The text of file number 1: numbers read sequentially, a chunk at a time, or
// a record buffer that is written out in one piece when the file is closed.

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace console {

class SequentialInput {
 public:
  // Fills `buffer` with up to `size` bytes and returns their count, 0 at the
  // end of the data; nothing when the read failed.
  using Source = std::function<std::optional<std::size_t>(char* buffer, std::size_t size)>;
  static constexpr std::size_t kChunk = 64 * 1024;

  // `between_chunks` runs before each chunk is read: a long file is a chance
  // for the program to end.
  explicit SequentialInput(Source source, std::function<void()> between_chunks = {});
  // The whole text at once.
  explicit SequentialInput(std::string_view contents);

  // The data ends at the first Ctrl-Z, as in a DOS text file.
  bool AtEnd() { return Peek() < 0; }
  // The next numeric field into `value`; false when no data is left before
  // it begins. (A plain flag: an optional float returned costs a stall per
  // field on a long file.)
  bool ReadNumber(float& value);
  // A read failed; the data ended there.
  bool Failed() const { return failed_; }

 private:
  // The next byte, or -1 at the end of the data.
  int Peek() { return pos_ < end_ ? static_cast<unsigned char>(chunk_[pos_]) : Refill(); }
  int Refill();
  bool At(char c) { return Peek() == static_cast<unsigned char>(c); }
  void TakeLineEnd();
  void SkipBlanksAfter();
  // Out of line: its number is large, and most fields never need it.
  [[gnu::noinline]] float AnyField();

  Source source_;
  std::function<void()> between_chunks_;
  std::unique_ptr<char[]> chunk_;  // not filled: only what is read costs memory
  std::size_t pos_ = 0;
  std::size_t end_ = 0;
  bool ended_ = false;
  bool failed_ = false;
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
