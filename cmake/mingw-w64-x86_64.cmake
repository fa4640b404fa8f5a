# Cross build for 64-bit Windows with the Debian mingw-w64 toolchain (the
# posix thread model, which std::thread needs). The program is linked
# statically: nothing but Windows itself is needed to run it.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(VCRAFT_MINGW_PREFIX x86_64-w64-mingw32)
find_program(CMAKE_C_COMPILER NAMES ${VCRAFT_MINGW_PREFIX}-gcc-posix ${VCRAFT_MINGW_PREFIX}-gcc REQUIRED)
find_program(CMAKE_CXX_COMPILER NAMES ${VCRAFT_MINGW_PREFIX}-g++-posix ${VCRAFT_MINGW_PREFIX}-g++ REQUIRED)
find_program(CMAKE_RC_COMPILER NAMES ${VCRAFT_MINGW_PREFIX}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${VCRAFT_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
