# How the Windows build's tests are made and run: GoogleTest built from its
# sources, every test program run under Wine with one prefix made once for the
# whole build, on the Windows test machine (support/). Included by
# tests/CMakeLists.txt, so that the tests of every folder run so.

set(VCRAFT_WINE /usr/lib/wine/wine64 CACHE FILEPATH "Wine's loader, which runs the tests")
set(VCRAFT_WINE_PREFIX ${PROJECT_BINARY_DIR}/wine CACHE PATH "The Wine prefix the tests run in")
# Wine shows the Unix root as drive Z:.
set(VCRAFT_WINE_ROOT "Z:")
# Wine turns Windows names into Unix ones in the locale's character set, and
# the tests' names hold letters beyond ASCII: a UTF-8 locale whatever the
# user's (LANG unset, C or POSIX has none). C.UTF-8 is always there on Debian.
# The first program of a prefix starts Wine's server, which outlives it with
# that program's output still open: CTest (or the build's log) would wait for
# the server's end to see the end of that output, seconds after the program
# ended. The server is started through a script that gives it no output.
get_filename_component(vcraft_wine_dir ${VCRAFT_WINE} DIRECTORY)
find_program(VCRAFT_WINESERVER NAMES wineserver64 wineserver HINTS ${vcraft_wine_dir} REQUIRED)
set(vcraft_wine_env WINEPREFIX=${VCRAFT_WINE_PREFIX} WINEDEBUG=-all WINEDLLOVERRIDES=winemenubuilder.exe=d LC_ALL=C.UTF-8
    WINESERVER=${CMAKE_CURRENT_LIST_DIR}/quiet_wineserver.sh VCRAFT_WINESERVER=${VCRAFT_WINESERVER})

add_custom_command(OUTPUT ${VCRAFT_WINE_PREFIX}/system.reg
  COMMAND ${CMAKE_COMMAND} -E env ${vcraft_wine_env} ${VCRAFT_WINE} wineboot -i
  COMMENT "Making a Wine prefix for the tests")
add_custom_target(vcraft_wine_prefix ALL DEPENDS ${VCRAFT_WINE_PREFIX}/system.reg)
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_COMMAND} -E env ${vcraft_wine_env} ${VCRAFT_WINE})

# GoogleTest from its sources, with its own warnings left to it.
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(gtest_disable_pthreads ON CACHE BOOL "" FORCE)
add_subdirectory(${VCRAFT_GOOGLETEST_SOURCE} ${PROJECT_BINARY_DIR}/tests/googletest EXCLUDE_FROM_ALL)
target_compile_options(gtest PRIVATE -w)
target_compile_options(gtest_main PRIVATE -w)

set(tests ${PROJECT_SOURCE_DIR}/tests)
# support/win32_test_machine.h is host/win32's: the Windows machine of the
# tests, which support/test_machine.h names in the Windows build.
add_library(vcraft_win32_test_support STATIC ${CMAKE_CURRENT_LIST_DIR}/support/win32_test_machine.cpp
                                             ${tests}/support/screen_dump.cpp)
target_include_directories(vcraft_win32_test_support PUBLIC ${tests})
target_link_libraries(vcraft_win32_test_support PUBLIC vcraft_win32_host vcraft_headless gtest)
target_compile_definitions(vcraft_win32_test_support PUBLIC
  VCRAFT_GOLDEN_DIR="${VCRAFT_WINE_ROOT}${tests}/golden"
  VCRAFT_ACTUAL_DIR="${VCRAFT_WINE_ROOT}${PROJECT_BINARY_DIR}/tests/host/win32")
target_link_options(vcraft_win32_test_support PUBLIC -static)

# Each test on its own, as in the Unix build, so that the ones that wait out
# another program's lock run beside the rest; Wine lists them after the build.
function(vcraft_test name)
  add_executable(${name} ${ARGN})
  target_link_libraries(${name} PRIVATE vcraft_win32_test_support gtest_main)
  add_dependencies(${name} vcraft_wine_prefix)
  gtest_discover_tests(${name} TEST_PREFIX windows. DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300)
endfunction()
