#include "host/posix/file_error.h"

#include <cerrno>
#include <cstring>

namespace host::posix {

pc::FileError FileErrorOf(int error) {
  switch (error) {
    case 0:
      return pc::FileError::None;
    case ENOENT:
      return pc::FileError::NotFound;
    case EACCES:
    case EPERM:
    case EROFS:
      return pc::FileError::Denied;
    case ENOSPC:
    case EDQUOT:
      return pc::FileError::Full;
    case EFBIG:
      return pc::FileError::TooLarge;
    case EIO:
      return pc::FileError::Device;
    case ENOMEM:
      return pc::FileError::OutOfMemory;
    default:
      return pc::FileError::Other;
  }
}

pc::FileStatus Failure(int error, pc::FileStep step) { return {FileErrorOf(error), step, std::strerror(error)}; }

std::string OutOfMemoryText() { return std::strerror(ENOMEM); }

}  // namespace host::posix
