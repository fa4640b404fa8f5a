# Whether the tests are built: VCRAFT_TESTS=ON or OFF says so; AUTO builds
# them where what they need is found, and says what is missing where it is
# not. Sets VCRAFT_BUILD_TESTS; finds libvterm (vcraft_vterm), which reads
# the program's output in the tests and benchmarks.

if(WIN32)
  # The Windows build's tests: GoogleTest built from its sources by this
  # toolchain, every test program run under Wine. The Unix build's benchmarks
  # and fuzzers have no Windows counterpart.
  set(VCRAFT_GOOGLETEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest's sources, built for Windows")
  if(NOT EXISTS ${VCRAFT_GOOGLETEST_SOURCE}/CMakeLists.txt)
    set(vcraft_tests_missing "No GoogleTest sources in ${VCRAFT_GOOGLETEST_SOURCE}: the tests are not built")
  endif()
  set(VCRAFT_BENCH OFF)
  set(VCRAFT_FUZZ OFF)
else()
  # Found by its files, so that no pkg-config is needed.
  find_path(VTERM_INCLUDE_DIR vterm.h)
  find_library(VTERM_LIBRARY vterm)
  if(VTERM_INCLUDE_DIR AND VTERM_LIBRARY)
    add_library(vcraft_vterm INTERFACE)
    target_include_directories(vcraft_vterm SYSTEM INTERFACE ${VTERM_INCLUDE_DIR})
    target_link_libraries(vcraft_vterm INTERFACE ${VTERM_LIBRARY})
  endif()
  if(NOT CMAKE_SYSTEM_NAME STREQUAL "Linux")
    # They use Linux's own calls to set up what they test (unshare, /proc,
    # ext4's flags); the program's portable ways are tested on Linux.
    set(vcraft_tests_missing "The tests are built on Linux only: not built here")
  elseif(VCRAFT_TESTS STREQUAL "AUTO")
    find_package(GTest QUIET)
    if(NOT GTest_FOUND OR NOT TARGET vcraft_vterm)
      set(vcraft_tests_missing "GoogleTest or libvterm not found (libgtest-dev, libvterm-dev): the tests are not built")
    endif()
  endif()
endif()

if(NOT VCRAFT_TESTS STREQUAL "AUTO")
  set(VCRAFT_BUILD_TESTS ${VCRAFT_TESTS})
elseif(vcraft_tests_missing)
  message(STATUS "${vcraft_tests_missing}")
  set(VCRAFT_BUILD_TESTS OFF)
else()
  set(VCRAFT_BUILD_TESTS ON)
endif()
if((VCRAFT_BUILD_TESTS OR VCRAFT_BENCH) AND NOT WIN32 AND NOT TARGET vcraft_vterm)
  message(FATAL_ERROR "libvterm not found (libvterm-dev): the tests and benchmarks need it")
endif()
