# The wide-character curses, found by its files, so that the plain build
# needs no pkg-config: ncursesw, or else a curses under its own name that has
# the wide functions (macOS's, the BSDs').
set(CURSES_NEED_WIDE TRUE)
find_package(Curses)
if(NOT CURSES_FOUND)
  find_path(VCRAFT_CURSES_INCLUDE_DIR curses.h PATH_SUFFIXES ncursesw ncurses)
  find_library(VCRAFT_CURSES_LIBRARY NAMES ncursesw ncurses curses)
  if(NOT VCRAFT_CURSES_INCLUDE_DIR OR NOT VCRAFT_CURSES_LIBRARY)
    message(FATAL_ERROR "No curses found: install ncurses with its headers (libncurses-dev, or see the README)")
  endif()
  set(CURSES_INCLUDE_DIRS ${VCRAFT_CURSES_INCLUDE_DIR})
  set(CURSES_LIBRARY ${VCRAFT_CURSES_LIBRARY})
  set(CURSES_EXTRA_LIBRARY "")
endif()
set(CMAKE_REQUIRED_INCLUDES ${CURSES_INCLUDE_DIRS})
set(CMAKE_REQUIRED_LIBRARIES ${CURSES_LIBRARY} ${CURSES_EXTRA_LIBRARY})
include(CheckCXXSourceCompiles)
set(vcraft_wide_curses_test "
#include <curses.h>
int main() {
  cchar_t cell; wchar_t text[] = {L'a', 0}; wint_t key = 0;
  setcchar(&cell, text, 0, 0, nullptr);
  return wadd_wch(stdscr, &cell) + wget_wch(stdscr, &key);
}")
# An older curses.h (macOS's 5.7) declares the wide calls for X/Open's
# extended programs only.
set(vcraft_curses_definitions NCURSES_WIDECHAR=1)
set(CMAKE_REQUIRED_DEFINITIONS -DNCURSES_WIDECHAR=1)
check_cxx_source_compiles("${vcraft_wide_curses_test}" VCRAFT_CURSES_IS_WIDE)
if(NOT VCRAFT_CURSES_IS_WIDE)
  set(CMAKE_REQUIRED_DEFINITIONS -DNCURSES_WIDECHAR=1 -D_XOPEN_SOURCE_EXTENDED=1)
  check_cxx_source_compiles("${vcraft_wide_curses_test}" VCRAFT_CURSES_IS_WIDE_EXTENDED)
  if(NOT VCRAFT_CURSES_IS_WIDE_EXTENDED)
    message(FATAL_ERROR "${CURSES_LIBRARY} has no wide-character functions: install ncursesw (see the README)")
  endif()
  list(APPEND vcraft_curses_definitions _XOPEN_SOURCE_EXTENDED=1)
endif()
# tiparm is younger than some curses still shipped (macOS 13's and older):
# tparm there, and in a build as macOS 13 (see cmake/posix_features.cmake),
# so that the tparm way runs in its tests.
check_cxx_source_compiles("
#include <curses.h>
#include <term.h>
int main() { return tiparm(\"%p1%d\", 1) != nullptr; }" VCRAFT_CURSES_TIPARM_FOUND)
if(VCRAFT_CURSES_TIPARM_FOUND AND NOT VCRAFT_POSIX_AS STREQUAL "macos13")
  list(APPEND vcraft_curses_definitions VCRAFT_CURSES_HAS_TIPARM=1)
else()
  list(APPEND vcraft_curses_definitions VCRAFT_CURSES_HAS_TIPARM=0)
endif()
unset(CMAKE_REQUIRED_INCLUDES)
unset(CMAKE_REQUIRED_LIBRARIES)
unset(CMAKE_REQUIRED_DEFINITIONS)
add_library(vcraft_ncursesw INTERFACE)
target_include_directories(vcraft_ncursesw SYSTEM INTERFACE ${CURSES_INCLUDE_DIRS})
# The terminal host includes <ncursesw/...>: where the wide curses goes by
# another name, those names lead to its own headers.
set(vcraft_has_ncursesw_dir FALSE)
foreach(dir IN LISTS CURSES_INCLUDE_DIRS)
  if(EXISTS ${dir}/ncursesw/curses.h OR EXISTS ${dir}/../ncursesw/curses.h)
    set(vcraft_has_ncursesw_dir TRUE)
  endif()
endforeach()
if(NOT vcraft_has_ncursesw_dir)
  foreach(header curses.h term.h)
    file(WRITE ${PROJECT_BINARY_DIR}/curses_names/ncursesw/${header} "#include <${header}>\n")
  endforeach()
  target_include_directories(vcraft_ncursesw SYSTEM INTERFACE ${PROJECT_BINARY_DIR}/curses_names)
endif()
# The form library that the module finds too is never used.
target_link_libraries(vcraft_ncursesw INTERFACE ${CURSES_LIBRARY} ${CURSES_EXTRA_LIBRARY})
# The wide-character calls, whatever the order of the includes before curses.h.
target_compile_definitions(vcraft_ncursesw INTERFACE ${vcraft_curses_definitions})
