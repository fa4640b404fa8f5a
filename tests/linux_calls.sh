#!/bin/sh
# What of Linux's own the program uses, checked from outside.
#   linux_calls.sh imports none|some BINARY
#     none: the binary imports none of the calls only Linux has; some: it
#     imports every fast path the build's checks should have found here.
#   linux_calls.sh saves none|some BINARY
#     none: reading, saving over an old file and saving a new one make no
#     O_TMPFILE, O_PATH, open-file-lock or /proc call (traced by strace);
#     some: they do.
# Exits 77 where a tool is missing.
set -u
what=$1 expect=$2 binary=$3
calls='clock_nanosleep|pipe2|ppoll|sigtimedwait|statx|renameat2|fstatfs|fstatfs64|statfs|statfs64|[a-z]*xattr|getrandom'
case $what in
imports)
  command -v nm >/dev/null || { echo 'nm is not installed (binutils): not checked'; exit 77; }
  found=$(nm -D --undefined-only "$binary" | sed -E 's/^ *U +//; s/@.*//' | grep -xE "$calls" | sort -u)
  if [ "$expect" = none ]; then
    [ -z "$found" ] || { echo "the portable build imports:" $found; exit 1; }
  else
    for call in statx fstatfs fgetxattr fsetxattr pipe2 clock_nanosleep getrandom; do
      echo "$found" | grep -qx "$call" || { echo "the build does not use $call: a feature check failed"; exit 1; }
    done
  fi
  ;;
saves)
  command -v strace >/dev/null || { echo 'strace is not installed (strace): not checked'; exit 77; }
  work=$(mktemp -d) || exit 1
  trap 'rm -rf "$work"' EXIT
  mkdir "$work/old" "$work/new"
  printf '7,1,15,1,14,1\r\n' > "$work/old/VCRAFT.CFG"
  # strace needs the right to trace, which some containers withhold.
  strace -f -qq -o "$work/probe" true 2>"$work/probe.err" || { echo 'strace may not trace here: not checked'; exit 77; }
  trace() { strace -f -qq -e trace=open,openat,openat2,fcntl,fcntl64,linkat,flock -o "$work/trace" "$binary" "$@" >"$work/out"; }
  for run in "--show $work/old" "--set 1,2,3,4,5,6 $work/old" "--set 1,2,3,4,5,6 $work/new"; do
    # shellcheck disable=SC2086
    trace $run || { echo "vcraft-colors $run failed"; exit 1; }
    cat "$work/trace" >> "$work/all"
  done
  grep -q '1,2,3,4,5,6' "$work/new/VCRAFT.CFG" && grep -q '1,2,3,4,5,6' "$work/old/VCRAFT.CFG" || { echo 'not saved'; exit 1; }
  linux='O_TMPFILE|O_PATH|F_OFD_|/proc/|AT_EMPTY_PATH'
  if [ "$expect" = none ]; then
    ! grep -E "$linux" "$work/all" || { echo 'the portable build made the calls above'; exit 1; }
  else
    for flag in O_TMPFILE O_PATH F_OFD_SETLK; do
      grep -q "$flag" "$work/all" || { echo "no $flag: a feature check failed"; exit 1; }
    done
  fi
  ;;
esac
