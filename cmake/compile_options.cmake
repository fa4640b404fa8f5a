# The flags every file of the build is compiled with, and vcraft_library(),
# which makes one room of the program.

add_compile_options(-Wall -Wextra -Wpedantic -Wshadow)

# Hardened as distributions build: stack protector, fortified calls in
# optimised builds, full RELRO, position-independent executables.
if(NOT WIN32)
  include(CheckPIESupported)
  check_pie_supported()
  set(CMAKE_POSITION_INDEPENDENT_CODE ON)
endif()
add_compile_options(-fstack-protector-strong)
if(NOT VCRAFT_SANITIZE AND NOT VCRAFT_FUZZ)
  add_compile_options("$<$<NOT:$<CONFIG:Debug>>:-U_FORTIFY_SOURCE;-D_FORTIFY_SOURCE=2>")
endif()
if(WIN32)
  # The PE linker's address randomisation and no-execute data stand for RELRO
  # and PIE; the protector's checks are linked in from libssp.
  add_link_options(-fstack-protector-strong -Wl,--dynamicbase,--nxcompat,--high-entropy-va)
else()
  # Where the linker has it (not macOS's, which has no lazy binding to undo).
  include(CheckLinkerFlag)
  check_linker_flag(CXX "-Wl,-z,relro,-z,now" VCRAFT_LINKER_HAS_RELRO)
  if(VCRAFT_LINKER_HAS_RELRO)
    add_link_options(-Wl,-z,relro,-z,now)
  endif()
endif()
if(VCRAFT_WERROR)
  add_compile_options(-Werror)
endif()
if(VCRAFT_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()

if(VCRAFT_FUZZ)
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all)
  add_link_options(-fsanitize=address,undefined)
endif()

# The stricter warnings the program's own code is held to (not the tests').
add_library(vcraft_strict_warnings INTERFACE)
target_compile_options(vcraft_strict_warnings INTERFACE -Wconversion -Wsign-conversion -Wold-style-cast)

# vcraft_library(NAME [SOURCE...]): a room of the program, its headers named
# from src/ ("pc/machine.h") and its code held to the stricter warnings; a
# room of headers alone (no sources) is an interface library. What the room
# needs, its folder's CMakeLists.txt links.
function(vcraft_library name)
  if(ARGN)
    add_library(${name} STATIC ${ARGN})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${name} PRIVATE vcraft_strict_warnings)
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR}/src)
  endif()
endfunction()
