#!/bin/sh
# Builds the fuzz targets (clang, libFuzzer, AddressSanitizer and UndefinedBehaviorSanitizer)
# and runs each for SECONDS, one after the other (FUZZ_JOBS at once):
#
#   fuzz/run.sh SECONDS [TARGET...]
#
# TARGET is one of script, evaluate, readers, packaged, ini, archive, http, archive_entries (all when none is
# named). Each run starts from the seeds in fuzz/corpus/TARGET and keeps what it finds in
# build-fuzz/corpus/TARGET; crashes, timeouts and leaks are written to
# build-fuzz/findings/TARGET/, and the script's exit status is 1 when any target found one.
# Environment: CXX (default clang++-14), FUZZ_BUILD (default build-fuzz), FUZZ_JOBS
# (targets run at once, default 1), FUZZ_TIMEOUT (seconds an input may take, default 10).
set -eu
if [ $# -lt 1 ]; then
  echo "usage: fuzz/run.sh SECONDS [TARGET...]" >&2
  exit 2
fi
seconds=$1
shift
root=$(cd "$(dirname "$0")/.." && pwd)
build=${FUZZ_BUILD:-$root/build-fuzz}
# The targets work in a private folder of their own, so every path handed to them is absolute.
mkdir -p "$build"
build=$(cd "$build" && pwd)
targets=${*:-script evaluate readers packaged ini archive http archive_entries}
export LANG=C.UTF-8

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=None \
  -DCMAKE_CXX_FLAGS="-O1 -gline-tables-only" \
  -DCMAKE_CXX_COMPILER="${CXX:-clang++-14}" -DORVANTA_FUZZ=ON -DORVANTA_TESTS=OFF >/dev/null
for t in $targets; do
  nice -n 5 cmake --build "$build" --target "fuzz_$t"
done

# Leaks are findings too; a report stops the run at once.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1:allocator_may_return_null=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}

run_one() {
  t=$1
  mkdir -p "$build/corpus/$t" "$build/findings/$t" "$build/tmp/$t"
  touch "$build/findings/$t.start"
  # Fork mode runs the inputs in child processes and goes on after a finding, so every
  # target gets its whole time. -timeout: an input that runs longer is a hang;
  # -rss_limit_mb: one that takes more memory is a finding; -max_len keeps inputs of the
  # size of real scripts and files. The private folders go below build-fuzz/tmp.
  TMPDIR="$build/tmp/$t" "$build/fuzz/fuzz_$t" "$build/corpus/$t" "$root/fuzz/corpus/$t" \
    -fork=1 -ignore_crashes=1 -ignore_timeouts=1 -ignore_ooms=1 \
    -max_total_time="$seconds" -timeout="${FUZZ_TIMEOUT:-10}" -rss_limit_mb=2048 \
    -max_len=65536 -print_final_stats=1 -artifact_prefix="$build/findings/$t/" \
    >"$build/findings/$t.log" 2>&1 || true
  rm -rf "$build/tmp/$t"
  # Any artifact of this run is a finding.
  [ -z "$(find "$build/findings/$t" -type f -newer "$build/findings/$t.start")" ]
}

status=0
jobs=${FUZZ_JOBS:-1}
running=0
pids=""
for t in $targets; do
  echo "fuzzing $t for $seconds s (log: $build/findings/$t.log)"
  run_one "$t" &
  pids="$pids $!:$t"
  running=$((running + 1))
  if [ "$running" -ge "$jobs" ]; then
    for entry in $pids; do
      if ! wait "${entry%%:*}"; then
        echo "  finding in ${entry#*:}, see $build/findings/${entry#*:}/"
        status=1
      fi
    done
    pids=""
    running=0
  fi
done
for entry in $pids; do
  if ! wait "${entry%%:*}"; then
    echo "  finding in ${entry#*:}, see $build/findings/${entry#*:}/"
    status=1
  fi
done
# The last figures of each run: executions, coverage (cov), features (ft), findings.
for t in $targets; do
  grep -E "^#[0-9]+: cov:" "$build/findings/$t.log" | tail -1 | sed "s/^/$t: /" || true
done
exit $status
