# Only the hosts speak to the system: outside src/host, the program and its
# mains include no header of POSIX, curses or Windows, and no system error
# number reaches them (no <cerrno>, no errno, no strerror): the hosts say what
# went wrong in the program's own words. Every <...> include there names a
# header of the C++ library, and those have neither a ".h" nor a folder.
# Outside src/host and src/main, the program does not speak of signals
# either: no SIGINT and the like, no exit status made as 128 + a signal, and
# no text of the C library's error numbers ("Cannot allocate memory"): a
# request to end comes as a reason, each main maps it to its host's exit, and
# each host gives its own words.
# The rooms every host shares (src/host/cells, save, notices, offscreen) are
# held to the same rules as the program: they are built into both hosts.
# Windows's own headers go further: only src/host/win32 and its tests
# (tests/host/win32) include them, so the POSIX hosts, the mains and
# everything the two builds share stay free of them.
# cmake -DSOURCE_DIR=<checkout> -P system_headers.cmake
file(GLOB_RECURSE sources RELATIVE "${SOURCE_DIR}" "${SOURCE_DIR}/src/*.h" "${SOURCE_DIR}/src/*.cpp")
file(GLOB_RECURSE test_sources RELATIVE "${SOURCE_DIR}" "${SOURCE_DIR}/tests/*.h" "${SOURCE_DIR}/tests/*.cpp"
     "${SOURCE_DIR}/bench/*.cpp" "${SOURCE_DIR}/fuzz/*.cpp")
set(windows_header "<(windows|win[a-z0-9_]*|[a-z]*api[a-z0-9]*|nt[a-z]*|shlobj|shellapi|io|direct|process)\\.h>")
# The C library's texts for the error numbers a host meets; "Permission
# denied" is also the PC's own message for error 70, and stays allowed.
set(system_texts "Cannot allocate memory|No space left on device|No such file or directory|\
Input/output error|Read-only file system|Disk quota exceeded|File too large|Too many open files|Is a directory|\
Not a directory|Operation not permitted|Resource temporarily unavailable|Device or resource busy|Broken pipe")
set(found "")
set(shared_host_rooms "^src/host/(cells|save|notices|offscreen)/")
foreach(source IN LISTS sources test_sources)
  # Code that speaks to no system: the program, and what every host shares.
  set(system_free FALSE)
  if(source MATCHES "^src/" AND (NOT source MATCHES "^src/host/" OR source MATCHES "${shared_host_rooms}"))
    set(system_free TRUE)
  endif()
  file(STRINGS "${SOURCE_DIR}/${source}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*<[^>]*>")
  foreach(include IN LISTS includes)
    string(TOLOWER "${include}" lower)
    if(lower MATCHES "${windows_header}")
      if(NOT source MATCHES "^(src|tests)/host/win32/")
        string(APPEND found "\n  ${source}: ${include} (a Windows header outside the Windows host)")
      endif()
    elseif(system_free AND include MATCHES "<([^>]*[./][^>]*|cerrno)>")
      string(APPEND found "\n  ${source}: ${include}")
    endif()
  endforeach()
  if(system_free)
    file(STRINGS "${SOURCE_DIR}/${source}" errors REGEX "(^|[^A-Za-z0-9_])(errno|strerror)([^A-Za-z0-9_]|$)")
    foreach(line IN LISTS errors)
      string(APPEND found "\n  ${source}: ${line}")
    endforeach()
  endif()
  if(system_free AND NOT source MATCHES "^src/main/")
    file(STRINGS "${SOURCE_DIR}/${source}" signals
         REGEX "(^|[^A-Za-z0-9_])SIG[A-Z][A-Z0-9]+([^A-Za-z0-9_]|$)|128[ \t]*\\+|${system_texts}")
    foreach(line IN LISTS signals)
      string(APPEND found "\n  ${source}: ${line}")
    endforeach()
  endif()
endforeach()
if(found)
  message(FATAL_ERROR "system headers, error numbers, signals or system texts where they do not belong:${found}")
endif()
