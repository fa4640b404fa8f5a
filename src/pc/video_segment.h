#pragma once
// 64 KiB of adapter memory. Offsets are 16-bit, so every address wraps inside
// the segment and no access can ever leave it.

#include <cstddef>
#include <cstdint>

namespace pc {

inline constexpr std::size_t kSegmentBytes = 65536;

// Byte offset of the character of (row, column), 1-based, on a text page
// `columns` wide; its attribute is the byte after it. Wrapped to 16 bits,
// as the adapter's addressing is.
constexpr std::uint16_t CellAddress(int row, int column, int columns) {
  return static_cast<std::uint16_t>(((row - 1) * columns + (column - 1)) * 2);
}

class VideoSegment {
 public:
  // A view of `bytes`, kSegmentBytes of them, which the machine owns.
  explicit VideoSegment(std::uint8_t* bytes) : bytes_(bytes) {}
  VideoSegment(const VideoSegment&) = delete;
  VideoSegment& operator=(const VideoSegment&) = delete;

  std::uint8_t Read(std::uint16_t offset) const { return bytes_[offset]; }

  void Write(std::uint16_t offset, std::uint8_t value) {
    if (bytes_[offset] != value) {
      bytes_[offset] = value;
      ++changes_;
    }
  }

  // Low byte at the offset, high byte at the next (wrapped) offset.
  std::uint16_t Read16(std::uint16_t offset) const {
    return static_cast<std::uint16_t>(Read(offset) | (Read(static_cast<std::uint16_t>(offset + 1)) << 8));
  }

  void Write16(std::uint16_t offset, std::uint16_t value) {
    Write(offset, static_cast<std::uint8_t>(value & 0xFF));
    Write(static_cast<std::uint16_t>(offset + 1), static_cast<std::uint8_t>(value >> 8));
  }

  const std::uint8_t* Data() const { return bytes_; }

  // Counts byte writes that changed a byte; the idle test compares it.
  std::uint64_t Changes() const { return changes_; }

 private:
  std::uint8_t* bytes_;
  std::uint64_t changes_ = 0;
};

}  // namespace pc
