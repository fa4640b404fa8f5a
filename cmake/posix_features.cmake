# What the system offers the POSIX host beyond POSIX, each found by a check
# of its own and written into host/posix/posix_features.h: where a call is
# missing (macOS, the BSDs) the host takes its portable way by itself.
# -DVCRAFT_PORTABLE_POSIX=ON takes every portable way on Linux too, so that
# they are built and tested here; -DVCRAFT_POSIX_AS=<system> takes, of the
# calls Linux has, only those that system's headers define too, so that the
# combination that system builds is built and tested here.
include(CheckCXXSourceCompiles)
include(CheckCXXSymbolExists)
include(CheckIncludeFileCXX)
include(CheckStructHasMember)

option(VCRAFT_PORTABLE_POSIX "Take the POSIX host's portable ways even where the system has faster ones" OFF)

# Of the calls below that Linux has, those each system's own headers define
# (FreeBSD 14, macOS 14 and later, macOS 13, OpenBSD 7). The ways only those
# systems have (chflags's flags, statfs's type names, arc4random_buf) are
# found on each by their checks, and cannot be taken on Linux.
set(vcraft_posix_as_freebsd O_PATH O_SEARCH CLOCK_NANOSLEEP PIPE2 GETRANDOM)
set(vcraft_posix_as_macos O_SEARCH OFD_LOCKS)
set(vcraft_posix_as_macos13 O_SEARCH)
set(vcraft_posix_as_openbsd PIPE2)
set(vcraft_posix_systems freebsd macos macos13 openbsd)
set(VCRAFT_POSIX_AS "" CACHE STRING "Take only the calls beyond POSIX that this system has too: ${vcraft_posix_systems}")
set_property(CACHE VCRAFT_POSIX_AS PROPERTY STRINGS "" ${vcraft_posix_systems})
if(VCRAFT_POSIX_AS AND NOT VCRAFT_POSIX_AS IN_LIST vcraft_posix_systems)
  message(FATAL_ERROR "VCRAFT_POSIX_AS=${VCRAFT_POSIX_AS} is none of the systems known: ${vcraft_posix_systems}")
endif()
if(VCRAFT_POSIX_AS AND VCRAFT_PORTABLE_POSIX)
  message(FATAL_ERROR "VCRAFT_POSIX_AS and VCRAFT_PORTABLE_POSIX each choose the calls taken: give one of them")
endif()

# Checks of the portable ways themselves, kept in every build: 1 or 0.
function(vcraft_portable variable source)
  check_cxx_source_compiles("${source}" ${variable}_FOUND)
  if(${variable}_FOUND)
    set(${variable} 1 PARENT_SCOPE)
  else()
    set(${variable} 0 PARENT_SCOPE)
  endif()
endfunction()

# Checks that are Linux's own (or take a Linux form): all off in the portable
# build, and those the system named lacks in a build as it.
function(vcraft_fast_path variable source)
  string(REPLACE "VCRAFT_HAVE_" "" feature ${variable})
  if(VCRAFT_PORTABLE_POSIX OR (VCRAFT_POSIX_AS AND NOT feature IN_LIST vcraft_posix_as_${VCRAFT_POSIX_AS}))
    set(${variable} 0 PARENT_SCOPE)
  else()
    vcraft_portable(${variable} "${source}")
    set(${variable} ${${variable}} PARENT_SCOPE)
  endif()
endfunction()

vcraft_fast_path(VCRAFT_HAVE_O_TMPFILE "
#include <fcntl.h>
#include <unistd.h>
int main() { int fd = openat(AT_FDCWD, \".\", O_TMPFILE | O_WRONLY, 0600); return linkat(fd, \"\", AT_FDCWD, \"x\", AT_EMPTY_PATH); }")
vcraft_fast_path(VCRAFT_HAVE_O_PATH "
#include <fcntl.h>
int main() { return openat(AT_FDCWD, \".\", O_PATH | O_DIRECTORY | O_NOFOLLOW); }")
# musl's O_SEARCH is O_PATH: a Linux way as well.
vcraft_fast_path(VCRAFT_HAVE_O_SEARCH "
#include <fcntl.h>
int main() { return openat(AT_FDCWD, \".\", O_SEARCH | O_DIRECTORY); }")
set(VCRAFT_O_SEARCH O_SEARCH)
# A build as a system with O_SEARCH but not O_PATH, on a Linux whose headers
# have no O_SEARCH (glibc's), looks names up through O_PATH, as musl does.
if(VCRAFT_POSIX_AS AND NOT VCRAFT_HAVE_O_SEARCH AND O_SEARCH IN_LIST vcraft_posix_as_${VCRAFT_POSIX_AS})
  vcraft_portable(VCRAFT_HAVE_O_PATH_FOR_O_SEARCH "
#include <fcntl.h>
int main() { return openat(AT_FDCWD, \".\", O_PATH | O_DIRECTORY); }")
  set(VCRAFT_HAVE_O_SEARCH ${VCRAFT_HAVE_O_PATH_FOR_O_SEARCH})
  set(VCRAFT_O_SEARCH O_PATH)
endif()
vcraft_fast_path(VCRAFT_HAVE_OFD_LOCKS "
#include <fcntl.h>
int main() { struct flock lock {}; return fcntl(0, F_OFD_SETLK, &lock); }")
vcraft_fast_path(VCRAFT_HAVE_STATX_ATTRIBUTES "
#include <fcntl.h>
#include <sys/stat.h>
int main() { struct statx sx {}; statx(0, \"\", AT_EMPTY_PATH, 0, &sx); return (sx.stx_attributes & STATX_ATTR_APPEND) != 0; }")
vcraft_fast_path(VCRAFT_HAVE_STATFS_F_TYPE "
#include <linux/magic.h>
#include <sys/statfs.h>
int main() { struct statfs fs {}; fstatfs(0, &fs); return fs.f_type == PROC_SUPER_MAGIC; }")
vcraft_fast_path(VCRAFT_HAVE_LINUX_XATTR "
#include <sys/types.h>
#include <sys/xattr.h>
int main() {
  char b[8];
  return static_cast<int>(flistxattr(0, b, 8) + fgetxattr(0, \"user.a\", b, 8)) + fsetxattr(0, \"user.a\", b, 1, 0) +
         fremovexattr(0, \"user.a\");
}")
vcraft_fast_path(VCRAFT_HAVE_CLOCK_NANOSLEEP "
#include <time.h>
int main() { timespec t {}; return clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &t, nullptr); }")
vcraft_fast_path(VCRAFT_HAVE_PIPE2 "
#include <fcntl.h>
#include <unistd.h>
int main() { int ends[2]; return pipe2(ends, O_CLOEXEC | O_NONBLOCK); }")
vcraft_fast_path(VCRAFT_HAVE_GETRANDOM "
#include <sys/random.h>
int main() { unsigned char b[6]; return static_cast<int>(getrandom(b, sizeof b, GRND_NONBLOCK)); }")

# The BSDs' and macOS's own ways, which Linux lacks.
vcraft_portable(VCRAFT_HAVE_ST_FLAGS "
#include <sys/stat.h>
int main() { struct stat st {}; return (st.st_flags & (UF_APPEND | UF_IMMUTABLE | SF_APPEND | SF_IMMUTABLE)) != 0; }")
vcraft_portable(VCRAFT_HAVE_STATFS_F_FSTYPENAME "
#include <sys/param.h>
#include <sys/mount.h>
int main() { struct statfs fs {}; fstatfs(0, &fs); return fs.f_fstypename[0]; }")
vcraft_portable(VCRAFT_HAVE_STATVFS_F_FSTYPENAME "
#include <sys/statvfs.h>
int main() { struct statvfs fs {}; fstatvfs(0, &fs); return fs.f_fstypename[0]; }")
vcraft_portable(VCRAFT_HAVE_ARC4RANDOM_BUF "
#include <stdlib.h>
int main() { unsigned char b[6]; arc4random_buf(b, sizeof b); return b[0]; }")
check_include_file_cxx(sys/random.h VCRAFT_HAVE_SYS_RANDOM_H_FOUND)
if(VCRAFT_HAVE_SYS_RANDOM_H_FOUND)
  set(VCRAFT_HAVE_SYS_RANDOM_H 1)
else()
  set(VCRAFT_HAVE_SYS_RANDOM_H 0)
endif()
vcraft_portable(VCRAFT_HAVE_GETENTROPY "
#include <unistd.h>
#if ${VCRAFT_HAVE_SYS_RANDOM_H}
#include <sys/random.h>
#endif
int main() { unsigned char b[6]; return getentropy(b, sizeof b); }")

set(VCRAFT_FEATURES_DIR ${PROJECT_BINARY_DIR}/generated)
configure_file(${PROJECT_SOURCE_DIR}/src/host/posix/posix_features.h.in
               ${VCRAFT_FEATURES_DIR}/host/posix/posix_features.h @ONLY)
foreach(feature O_TMPFILE O_PATH O_SEARCH OFD_LOCKS STATX_ATTRIBUTES STATFS_F_TYPE LINUX_XATTR CLOCK_NANOSLEEP PIPE2
        GETRANDOM ST_FLAGS STATFS_F_FSTYPENAME STATVFS_F_FSTYPENAME ARC4RANDOM_BUF GETENTROPY)
  if(VCRAFT_HAVE_${feature})
    list(APPEND vcraft_found ${feature})
  else()
    list(APPEND vcraft_missing ${feature})
  endif()
endforeach()
foreach(feature IN LISTS vcraft_posix_as_${VCRAFT_POSIX_AS})
  if(NOT VCRAFT_HAVE_${feature})
    message(WARNING "VCRAFT_POSIX_AS=${VCRAFT_POSIX_AS}: this system has no ${feature}, so the build goes without")
  endif()
endforeach()
list(JOIN vcraft_found " " vcraft_found)
list(JOIN vcraft_missing " " vcraft_missing)
if(VCRAFT_POSIX_AS)
  set(vcraft_as " (as ${VCRAFT_POSIX_AS} builds it)")
endif()
message(STATUS "The POSIX host's system calls beyond POSIX${vcraft_as}, taken: ${vcraft_found}; not taken: ${vcraft_missing}")
