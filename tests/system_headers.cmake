# Only the hosts speak to the system: outside src/host, the program includes
# no header of POSIX, curses or Windows, and no system error number reaches
# it (no <cerrno>, no errno, no strerror): the hosts say what went wrong in
# the program's own words. Every <...> include there names a header of the
# C++ library, and those have neither a ".h" nor a folder.
# cmake -DSOURCE_DIR=<checkout> -P system_headers.cmake
file(GLOB_RECURSE sources RELATIVE "${SOURCE_DIR}" "${SOURCE_DIR}/src/*.h" "${SOURCE_DIR}/src/*.cpp")
set(found "")
foreach(source IN LISTS sources)
  if(source MATCHES "^src/host/")
    continue()
  endif()
  file(STRINGS "${SOURCE_DIR}/${source}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*<([^>]*[./][^>]*|cerrno)>")
  file(STRINGS "${SOURCE_DIR}/${source}" errors REGEX "(^|[^A-Za-z0-9_])(errno|strerror)([^A-Za-z0-9_]|$)")
  foreach(line IN LISTS includes errors)
    string(APPEND found "\n  ${source}: ${line}")
  endforeach()
endforeach()
if(found)
  message(FATAL_ERROR "system headers or error numbers outside src/host:${found}")
endif()
