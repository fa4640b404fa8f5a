# Only the hosts speak to the system: outside src/host, the program includes
# no header of POSIX, curses or Windows, and no system error number reaches
# it (no <cerrno>, no errno, no strerror): the hosts say what went wrong in
# the program's own words. Every <...> include there names a header of the
# C++ library, and those have neither a ".h" nor a folder.
# Windows's own headers go further: only src/host/win32, its tests
# (tests/host/win32) and the Windows main include them, so the POSIX hosts
# and everything the two builds share stay free of them. The Windows main
# still writes to the standard handles itself until the mains are one.
# cmake -DSOURCE_DIR=<checkout> -P system_headers.cmake
file(GLOB_RECURSE sources RELATIVE "${SOURCE_DIR}" "${SOURCE_DIR}/src/*.h" "${SOURCE_DIR}/src/*.cpp")
file(GLOB_RECURSE test_sources RELATIVE "${SOURCE_DIR}" "${SOURCE_DIR}/tests/*.h" "${SOURCE_DIR}/tests/*.cpp"
     "${SOURCE_DIR}/bench/*.cpp" "${SOURCE_DIR}/fuzz/*.cpp")
set(windows_header "<(windows|win[a-z0-9_]*|[a-z]*api[a-z0-9]*|nt[a-z]*|shlobj|shellapi|io|direct|process)\\.h>")
set(found "")
foreach(source IN LISTS sources test_sources)
  file(STRINGS "${SOURCE_DIR}/${source}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*<[^>]*>")
  foreach(include IN LISTS includes)
    string(TOLOWER "${include}" lower)
    if(lower MATCHES "${windows_header}")
      if(NOT source MATCHES "^(src|tests)/host/win32/" AND NOT source STREQUAL "src/main/windows_main.cpp")
        string(APPEND found "\n  ${source}: ${include} (a Windows header outside the Windows host)")
      endif()
    elseif(source MATCHES "^src/" AND NOT source MATCHES "^src/host/" AND include MATCHES "<([^>]*[./][^>]*|cerrno)>")
      string(APPEND found "\n  ${source}: ${include}")
    endif()
  endforeach()
  if(source MATCHES "^src/" AND NOT source MATCHES "^src/host/")
    file(STRINGS "${SOURCE_DIR}/${source}" errors REGEX "(^|[^A-Za-z0-9_])(errno|strerror)([^A-Za-z0-9_]|$)")
    foreach(line IN LISTS errors)
      string(APPEND found "\n  ${source}: ${line}")
    endforeach()
  endif()
endforeach()
if(found)
  message(FATAL_ERROR "system headers or error numbers where they do not belong:${found}")
endif()
