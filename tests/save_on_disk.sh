#!/bin/sh
# A save is on the disk before the program says it is done, seen in the
# system calls it makes (traced by strace):
#   save_on_disk.sh BINARY
# For a new file, an old file replaced and a hard-linked file rewritten in
# place: the file that holds the new record is flushed after its last write
# or cut and before it is closed or takes the name (unless it was made
# under the name); where the name changed (always for a new file), the
# folder is flushed after that and after the file; all of it before the
# program ends. Exits 77 where strace is missing or may not trace.
set -u
binary=$1
command -v strace >/dev/null || { echo 'strace is not installed (strace): not checked'; exit 77; }
work=$(mktemp -d) || exit 1
trap 'rm -rf "$work"' EXIT
strace -qq -o "$work/probe" true 2>"$work/probe.err" || { echo 'strace may not trace here: not checked'; exit 77; }
work=$(cd "$work" && pwd -P)  # as strace shows the folder

failed=0
for row in new old linked; do
  folder="$work/$row"
  mkdir "$folder"
  [ "$row" = new ] || printf '7,1,15,1,14,1\r\n' > "$folder/VCRAFT.CFG"
  [ "$row" != linked ] || ln "$folder/VCRAFT.CFG" "$folder/other"
  # The leak checker cannot run under a tracer, in a build that has it.
  ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" \
    strace -qq -y -e trace=%desc,%file,exit_group -o "$work/$row.trace" \
    "$binary" --set 1,2,3,4,5,6 "$folder" >"$work/$row.out" 2>&1 || {
    echo "$row: vcraft-colors --set failed:"; cat "$work/$row.out"; failed=1; continue
  }
  grep -q '^1,2,3,4,5,6' "$folder/VCRAFT.CFG" || { echo "$row: not saved"; failed=1; continue; }
  # One line a call, its first argument a descriptor shown as N</path>.
  wrong=$(awk -v folder="$folder" -v new_file="$([ "$row" = new ] && echo 1 || echo 0)" '
    function fd_of(line) { sub(/^[a-z0-9_]+\(/, "", line); sub(/<.*/, "", line); return line }
    function path_of(line) { sub(/^[a-z0-9_]+\([0-9]+</, "", line); sub(/>[,)(].*/, "", line); return line }
    /^(p?write|pwrite64|pwritev2?)\(/ && index($0, "\"1,2,3,4,5,6\\r\\n\"") {
      file = fd_of($0); changed = NR; flushed = 0; closed = 0
    }
    /^ftruncate\(/ && file != "" && fd_of($0) == file && !closed { changed = NR; flushed = 0 }
    /^f(data)?sync\(/ && file != "" && fd_of($0) == file && !closed && / = 0$/ { flushed = NR }
    /^close\(/ && file != "" && fd_of($0) == file && !closed { closed = NR; if (!flushed && early == "") early = "closed" }
    /^(renameat2?|rename|linkat)\(.*"VCRAFT.CFG"(, [A-Z_|0-9]+)?\) = 0$/ {
      named = NR; if (!flushed && early == "") early = "named"
    }
    # Made under its own name (O_EXCL), locked before anything is written.
    /^openat\(.*"VCRAFT.CFG", [A-Z_|]*O_CREAT/ && / = [0-9]+</ { named = NR }
    /^f(data)?sync\(/ && path_of($0) == folder && / = 0$/ { folder_synced = NR }
    /^exit_group\(/ { ended = NR }
    END {
      if (file == "") { print "no write of the new record seen"; exit }
      if (early != "") { print "the file is " early " before it is flushed"; exit }
      if (!flushed) { print "the file is never flushed after its last write"; exit }
      if (new_file && !named) { print "the file never takes the name"; exit }
      if (named && (folder_synced < named || folder_synced < flushed)) {
        print "the folder is not flushed after the name changed and the file was flushed"; exit
      }
      if (ended && (flushed > ended || folder_synced > ended)) print "flushed only after the program ended"
    }' "$work/$row.trace")
  [ -z "$wrong" ] || { echo "$row: $wrong"; grep -E '^(p?write|pwrite64|ftruncate|f(data)?sync|close|renameat|linkat|openat)' "$work/$row.trace" | tail -20; failed=1; }
done
exit $failed
