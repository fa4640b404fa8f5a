#include "console/sequential_file.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <utility>

#include "text/numbers.h"

namespace console {

SequentialInput::SequentialInput(Source source, std::function<void()> between_chunks)
    : source_(std::move(source)), between_chunks_(std::move(between_chunks)), chunk_(new char[kChunk]) {}

SequentialInput::SequentialInput(std::string_view contents)
    : SequentialInput([text = std::make_shared<std::string>(contents), at = std::size_t{0}](
                          char* buffer, std::size_t size) mutable -> std::optional<std::size_t> {
        const std::size_t n = std::min(size, text->size() - at);
        std::memcpy(buffer, text->data() + at, n);
        at += n;
        return n;
      }) {}

int SequentialInput::Refill() {
  if (ended_) return -1;
  if (between_chunks_) between_chunks_();
  pos_ = 0;
  end_ = 0;
  const std::optional<std::size_t> n = source_(chunk_.get(), kChunk);
  if (!n || *n == 0) {
    ended_ = true;
    failed_ = !n;
    return -1;
  }
  end_ = *n;
  if (const void* stop = std::memchr(chunk_.get(), '\x1a', end_)) {
    end_ = static_cast<std::size_t>(static_cast<const char*>(stop) - chunk_.get());
    ended_ = true;
  }
  return pos_ < end_ ? static_cast<unsigned char>(chunk_[pos_]) : -1;
}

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

namespace {
bool EndsField(char c) { return c == ',' || c == ' ' || c == '\r' || c == '\n'; }
}  // namespace

bool SequentialInput::ReadNumber(float& value) {
  // The common field, a few digits and their separator well inside this
  // chunk, is read here at once; a long file is little else. Anything more
  // goes the general way below.
  const char* const begin = chunk_.get();
  const char* const p = begin + pos_;
  if (end_ - pos_ > 17) {
    const bool negative = *p == '-';
    const char* const first = p + (negative ? 1 : 0);
    const char* q = first;
    std::uint64_t digits = 0;
    for (unsigned d; (d = static_cast<unsigned char>(*q) - unsigned{'0'}) < 10 && q - first < 15; ++q) {
      digits = digits * 10 + d;
    }
    if (q != first && EndsField(*q)) {
      const auto magnitude = static_cast<double>(digits);
      value = static_cast<float>(negative ? -magnitude : magnitude);
      pos_ = static_cast<std::size_t>(q - begin);
      if (*q == ',') {
        ++pos_;
      } else if (*q == ' ') {
        SkipBlanksAfter();
      } else {
        TakeLineEnd();
      }
      return true;
    }
  }
  while (At(' ')) ++pos_;
  if (AtEnd()) return false;
  value = AnyField();
  if (At(',')) {
    ++pos_;
  } else if (At(' ')) {
    SkipBlanksAfter();
  } else if (At('\r') || At('\n')) {
    TakeLineEnd();
  }
  return true;
}

void SequentialInput::SkipBlanksAfter() {
  // After a blank: further blanks and tabs, then a comma or a line end.
  while (At(' ') || At('\t')) ++pos_;
  if (At(',')) {
    ++pos_;
  } else if (At('\r') || At('\n')) {
    TakeLineEnd();
  }
}

float SequentialInput::AnyField() {
  text::NumberText number;
  for (int c = Peek(); c >= 0 && !EndsField(static_cast<char>(c)); c = Peek()) {
    number.Add(static_cast<char>(c));
    ++pos_;
  }
  return number.Value().value_or(0.0f);
}

void SequentialOutput::WriteNumber(float value) { text_ += text::FormatNumber(value); }

}  // namespace console
