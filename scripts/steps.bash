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

# Builds that run at once draw their jobs from one pool of $jobs (GNU make's
# jobserver: a pipe of tokens, one a job), so that together they keep every
# processor busy and never ask for more. start_job_pool makes the pool for
# this script and the scripts it runs; without one each build takes $jobs.
start_job_pool() {
  local place
  place=$(mktemp -d)
  vcraft_job_pool="$place/jobs"
  mkfifo -m 600 "$vcraft_job_pool"
  # A pipe forgets its tokens when nothing holds it open: this holds it.
  sleep infinity <>"$vcraft_job_pool" &
  job_pool_holder=$!
  head -c "$jobs" /dev/zero | tr '\0' + >"$vcraft_job_pool"
  export vcraft_job_pool
}
stop_job_pool() {
  [ -n "${job_pool_holder:-}" ] || return 0
  kill "$job_pool_holder" 2>/dev/null || true
  rm -rf "$(dirname "$vcraft_job_pool")"
  job_pool_holder=""
}

# with_a_job COMMAND...: runs the command on one job of the pool (at once
# without a pool), the command's own status kept.
with_a_job() {
  [ -n "${vcraft_job_pool:-}" ] || { "$@"; return; }
  local token status=0
  {
    IFS= read -r -n 1 -u 7 token
    "$@" 7<&- 8>&- || status=$?
    printf %s "$token" >&8
  } 7<>"$vcraft_job_pool" 8<>"$vcraft_job_pool"
  return "$status"
}

# build_command FOLDER TARGET: a build of one target. With a pool, on the
# pool's jobs and below the priority of the tests that run beside it; make
# joins the pool, other generators take $jobs of their own.
build_command() {
  local folder=$1 target=$2
  if [ -z "${vcraft_job_pool:-}" ]; then
    cmake --build "$folder" --target "$target" -j"$jobs"
  elif grep -qx 'CMAKE_GENERATOR:INTERNAL=Unix Makefiles' "$folder/CMakeCache.txt"; then
    # make's first job is the token with_a_job took; the rest it takes itself.
    with_a_job sh -c 'exec 7<>"$1" 8<>"$1"; shift
                      MAKEFLAGS="-j$0 --jobserver-auth=7,8" exec env -u CMAKE_BUILD_PARALLEL_LEVEL nice -n 10 "$@"' \
      "$jobs" "$vcraft_job_pool" cmake --build "$folder" --target "$target"
  else
    nice -n 10 cmake --build "$folder" --target "$target" -j"$jobs"
  fi
}

# build_in FOLDER WHAT [target]: builds the folder (one target, or all), its
# output added to build.log; on a terminal, the percentage done on one line.
build_in() {
  local folder=$1 what=$2 target=${3:-all} status
  echo "$me: building $what in $(shown "$folder") (log: $(shown "$folder")build.log)"
  if build_command "$folder" "$target" 2>&1 | tee -a "$folder/build.log" | show_progress; then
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
