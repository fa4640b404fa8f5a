# Only the hosts speak to the system: outside src/host, the program includes
# no header of POSIX, curses or Windows. Every <...> include there names a
# header of the C++ library, and those have neither a ".h" nor a folder.
# cmake -DSOURCE_DIR=<checkout> -P system_headers.cmake
file(GLOB_RECURSE sources RELATIVE "${SOURCE_DIR}" "${SOURCE_DIR}/src/*.h" "${SOURCE_DIR}/src/*.cpp")
set(found "")
foreach(source IN LISTS sources)
  if(source MATCHES "^src/host/")
    continue()
  endif()
  file(STRINGS "${SOURCE_DIR}/${source}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*<[^>]*[./][^>]*>")
  foreach(include IN LISTS includes)
    string(APPEND found "\n  ${source}: ${include}")
  endforeach()
endforeach()
if(found)
  message(FATAL_ERROR "system headers outside src/host:${found}")
endif()
