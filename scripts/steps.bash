# Sourced by the scripts: a build whose output goes to a log in its folder
# while a line says what is being built (with its progress on a terminal),
# and a test run whose counts are kept. The caller sets root (the source
# folder), jobs (parallel jobs) and me (its name, for its messages).

# The folder as the user sees it from the source folder.
shown() { printf '%s\n' "${1#"$root"/}/"; }

# Shows the end of the log of a step that failed.
show_failure() {
  local folder=$1 step=$2
  echo "$me: the $step in $(shown "$folder") failed; the end of $(shown "$folder")build.log:" >&2
  grep -vE '^\[ *[0-9]+%\]|^-- ' "$folder/build.log" | tail -n 40 | sed 's/^/    /' >&2
}

# configure_in FOLDER [cmake arguments...]: sets up the build folder; the
# output starts the folder's build.log.
configure_in() {
  local folder=$1
  shift
  mkdir -p "$folder"
  cmake -S "$root" -B "$folder" "$@" >"$folder/build.log" 2>&1 || { show_failure "$folder" "set-up"; return 1; }
}

# build_in FOLDER WHAT [target]: builds the folder (one target, or all), its
# output added to build.log; on a terminal, the percentage done on one line.
build_in() {
  local folder=$1 what=$2 target=${3:-all} status
  echo "$me: building $what in $(shown "$folder") (log: $(shown "$folder")build.log)"
  if cmake --build "$folder" --target "$target" -j"$jobs" 2>&1 | tee -a "$folder/build.log" | show_progress; then
    return 0
  else
    status=$?
    show_failure "$folder" "build"
    return "$status"
  fi
}

# Make's percentage, on one line, where the output is a terminal.
show_progress() {
  local line progress=""
  while IFS= read -r line; do
    if [ -t 1 ] && [[ $line =~ ^\[\ *([0-9]+)%\] ]]; then
      printf '\r    %s%%' "${BASH_REMATCH[1]}"
      progress=shown
    fi
  done
  [ -z "$progress" ] || printf '\r\033[K'
}

# test_in FOLDER [ctest arguments...]: runs the folder's tests under CTest,
# their progress shown and kept in the folder's ctest.log, and sets passed,
# failed and skipped as CTest counts them. A run that gives no verdict
# counts as one failure.
test_in() {
  local folder=$1 log="$1/ctest.log" verdict total
  shift
  (cd "$folder" && ctest --output-on-failure -j"$jobs" "$@") 2>&1 | tee "$log" || true
  verdict=$(grep -E '^[0-9]+% tests passed, [0-9]+ tests? failed out of [0-9]+' "$log" | tail -n 1 || true)
  if [ -z "$verdict" ]; then
    echo "$me: CTest gave no verdict in $(shown "$folder"): counted as a failure" >&2
    passed=0 failed=1 skipped=0
    return 1
  fi
  total=$(sed -E 's/.* out of ([0-9]+).*/\1/' <<<"$verdict")
  failed=$(sed -E 's/.*passed, ([0-9]+) tests? failed.*/\1/' <<<"$verdict")
  # CTest counts a skipped test among the passed ones and lists it apart.
  skipped=$(sed -n '/^The following tests did not run:/,/^$/p' "$log" | grep -cE '\((Skipped|Disabled)\)$' || true)
  passed=$((total - failed - skipped))
  [ "$failed" -eq 0 ]
}
