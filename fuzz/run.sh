#!/usr/bin/env bash
# Builds every fuzz target with clang in BUILD_DIR and runs each for SECONDS, starting from
# the seed corpus under fuzz/corpus/<target>/. Fails when any target finds a crash, a
# sanitizer report, a time-out or an out-of-memory; the input that did it is kept under
# BUILD_DIR/artifacts/<target>/ and the log under BUILD_DIR/logs/<target>.log.
#
#   fuzz/run.sh build/fuzz-clang 20           # the short run CI does
#   fuzz/run.sh build/fuzz-clang 600          # the longer run of fuzz/README.md
#   TARGETS="fuzz_prefab" fuzz/run.sh build/fuzz-clang 60
set -euo pipefail

if [ $# -ne 2 ]; then
  echo "usage: $0 BUILD_DIR SECONDS" >&2
  exit 2
fi
build=$(realpath -m "$1")
seconds=$2
here=$(cd "$(dirname "$0")" && pwd)
cc=${CC:-clang-14}
cxx=${CXX:-clang++-14}

CC=$cc CXX=$cxx cmake -S "$here" -B "$build" -G Ninja >/dev/null
cmake --build "$build"

targets=${TARGETS:-$(cat "$build/fuzz_targets.txt")}
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

failed=()
for t in $targets; do
  corpus="$build/corpus/$t"          # grows during the run; the seeds are never written
  artifacts="$build/artifacts/$t/"
  mkdir -p "$corpus" "$artifacts" "$build/logs"
  log="$build/logs/$t.log"
  dict=()
  [ "$t" != fuzz_asset_image ] && dict=(-dict="$here/json.dict")
  # Inputs as long as the faults each format needs: nesting that overflows a stack takes
  # some 100 KB of brackets, a hostile picture a few KB, a geolocation reply long fields.
  case "$t" in
    fuzz_asset_image) max_len=65536 ;;
    fuzz_strings|fuzz_geolocation) max_len=65536 ;;
    *) max_len=262144 ;;
  esac
  # FUZZ_RUNS: a fixed number of inputs from a fixed seed instead of a time, so a run
  # repeats exactly (what CI uses: a pass or a failure does not depend on machine speed).
  if [ -n "${FUZZ_RUNS:-}" ]; then
    budget=(-runs="$FUZZ_RUNS" -seed=1)
    echo "== $t: $FUZZ_RUNS inputs"
  else
    budget=(-max_total_time="$seconds")
    echo "== $t: $seconds s"
  fi
  if "$build/$t" "${budget[@]}" -timeout=30 -rss_limit_mb=2560 -max_len="$max_len" -print_final_stats=1 \
      "${dict[@]}" -artifact_prefix="$artifacts" "$corpus" "$here/corpus/$t" >"$log" 2>&1; then
    grep -E '^#[0-9]+[[:space:]]+DONE' "$log" | tail -1 || true
  else
    echo "FAILED: $t (log: $log)"
    grep -E 'ERROR|runtime error|SUMMARY|Test unit written' "$log" | head -5 || true
    failed+=("$t")
  fi
done

if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzzing found faults in: ${failed[*]}" >&2
  exit 1
fi
if [ -n "${FUZZ_RUNS:-}" ]; then
  echo "all fuzz targets ran $FUZZ_RUNS inputs without a fault"
else
  echo "all fuzz targets ran $seconds s without a fault"
fi
