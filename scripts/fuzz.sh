#!/usr/bin/env bash
# Builds the libFuzzer targets of fuzz/ with clang, AddressSanitizer and UBSan (build-fuzz/) and runs each
# for a bounded time. A crash stops with the fuzzer's report; the input that caused it is kept in
# build-fuzz/artifacts/ (replay it with: build-fuzz/fuzz/fuzz_NAME FILE). New inputs that reach new code
# collect in build-fuzz/corpus/NAME; the seeds in fuzz/corpus/NAME are read but never written.
# Usage: scripts/fuzz.sh [SECONDS per target | budget] [NAME...]   (NAME: scenario, prefs, ...)
# "budget" (the default) gives each target its own time: the damaged-store target needs the longest, since
# the damage it looks for (rows out of key order, found after about 4 minutes) lies deep in the file format.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-budget}"
shift || true
budget() {
  case "$1" in
    prefs) echo 300 ;;
    scenario | level) echo 90 ;;
    *) echo 30 ;;
  esac
}
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for f in fuzz/*_fuzz.cpp; do
    n="$(basename "$f" .cpp)"
    [ "$n" = level_fuzz ] && [ ! -f scenes/level_file.h ] && continue   # no level loader in this tree
    targets+=("${n%_fuzz}")
  done
fi
export ASAN_OPTIONS="${ASAN_OPTIONS:-abort_on_error=1:detect_leaks=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
cmake -S . -B build-fuzz -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1" -DSPLASH_FUZZ=ON -DSPLASH_SANITIZE=ON -DSPLASH_BENCH=OFF -DSPLASH_FRONTEND=OFF >/dev/null
cmake --build build-fuzz -j"${SPLASH_JOBS:-$(nproc)}" --target "${targets[@]/#/fuzz_}"
mkdir -p build-fuzz/artifacts
status=0
for t in "${targets[@]}"; do
  corpus="build-fuzz/corpus/$t"
  mkdir -p "$corpus"
  t_seconds="$seconds"
  [ "$seconds" = budget ] && t_seconds="$(budget "$t")"
  args=(-max_total_time="$t_seconds" -timeout=10 -rss_limit_mb=2560 -max_len=65536 -print_final_stats=1
        -artifact_prefix="build-fuzz/artifacts/$t-")
  [ -f "fuzz/$t.dict" ] && args+=(-dict="fuzz/$t.dict")
  seeds=()
  [ -d "fuzz/corpus/$t" ] && seeds+=("fuzz/corpus/$t")
  [ "$t" = level ] && [ -d data/levels ] && seeds+=(data/levels)   # the bundled levels
  log="build-fuzz/fuzz_$t.log"
  if "build-fuzz/fuzz/fuzz_$t" "${args[@]}" "$corpus" "${seeds[@]}" >"$log" 2>&1; then
    echo "fuzz_$t: clean, $(grep -o 'number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$') inputs in ${t_seconds} s"
  else
    echo "fuzz_$t: FAILED; the fuzzer's report ($log):"
    tail -60 "$log"
    status=1
  fi
done
exit $status
