#include "pc/video_segment.h"

#include <sys/mman.h>

#include <new>

namespace pc {

namespace {
constexpr std::size_t kSegmentBytes = 65536;
}

VideoSegment::VideoSegment() {
  void* bytes = ::mmap(nullptr, kSegmentBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (bytes == MAP_FAILED) throw std::bad_alloc();
  bytes_.reset(static_cast<std::uint8_t*>(bytes));
}

void VideoSegment::Unmap::operator()(std::uint8_t* bytes) const { ::munmap(bytes, kSegmentBytes); }

}  // namespace pc
