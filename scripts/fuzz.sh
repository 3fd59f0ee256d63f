#!/usr/bin/env bash
# Builds the libFuzzer targets of fuzz/ with clang, AddressSanitizer and UBSan (build-fuzz/) and runs each
# for a bounded time. A crash stops with the fuzzer's report; the input that caused it is kept in
# build-fuzz/artifacts/ (replay it with: build-fuzz/fuzz/fuzz_NAME FILE). New inputs that reach new code
# collect in build-fuzz/corpus/NAME; the seeds in fuzz/corpus/NAME are read but never written.
# Usage: scripts/fuzz.sh [SECONDS per target | budget] [NAME...]   (NAME: scenario, prefs, ...)
# Two targets run at a time (SPLASH_FUZZ_PARALLEL sets how many).
# "budget" (the default) gives each target its own time: the damaged-store target needs the longest, since
# the damage it looks for (rows out of key order, found after about 4 minutes) lies deep in the file format;
# the font reader's needs about as long (a composite glyph moved past the 16-bit coordinates by one byte was
# found after about 4 minutes without a seed that changes a composite's record).
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-budget}"
shift || true
budget() {
  case "$1" in
    prefs) echo 300 ;;
    font) echo 240 ;;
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
# A unity build (sources compiled eight to a unit): this build is made for its runs only.
cmake -S . -B build-fuzz -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_UNITY_BUILD=ON \
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1" -DSPLASH_FUZZ=ON -DSPLASH_SANITIZE=ON -DSPLASH_BENCH=OFF -DSPLASH_FRONTEND=OFF >/dev/null
cmake --build build-fuzz -j"${SPLASH_JOBS:-$(nproc)}" --target "${targets[@]/#/fuzz_}"
mkdir -p build-fuzz/artifacts
# Runs one target; its verdict goes to build-fuzz/fuzz_NAME.result so that parallel runs report in order.
run_target() {
  local t="$1" corpus="build-fuzz/corpus/$1" t_seconds="$seconds" log="build-fuzz/fuzz_$1.log"
  mkdir -p "$corpus"
  [ "$seconds" = budget ] && t_seconds="$(budget "$t")"
  local args=(-max_total_time="$t_seconds" -timeout=10 -rss_limit_mb=2560 -max_len=65536 -print_final_stats=1
              -artifact_prefix="build-fuzz/artifacts/$t-")
  [ -f "fuzz/$t.dict" ] && args+=(-dict="fuzz/$t.dict")
  local seeds=()
  [ -d "fuzz/corpus/$t" ] && seeds+=("fuzz/corpus/$t")
  [ "$t" = level ] && [ -d data/levels ] && seeds+=(data/levels)   # the bundled levels
  if "build-fuzz/fuzz/fuzz_$t" "${args[@]}" "$corpus" "${seeds[@]}" >"$log" 2>&1; then
    echo "fuzz_$t: clean, $(grep -o 'number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$') inputs in ${t_seconds} s" \
      >"build-fuzz/fuzz_$t.result"
  else
    { echo "fuzz_$t: FAILED; the fuzzer's report ($log):"; tail -60 "$log"; } >"build-fuzz/fuzz_$t.result"
    return 1
  fi
}
# Targets run SPLASH_FUZZ_PARALLEL at a time (default 2: a 2-CPU machine stays busy, a larger one is not
# flooded); the longest budget goes first so that the others share the second lane beside it.
parallel="${SPLASH_FUZZ_PARALLEL:-2}"
[ "$parallel" -ge 1 ] 2>/dev/null || parallel=1
mapfile -t targets < <(for t in "${targets[@]}"; do
  if [ "$seconds" = budget ]; then echo "$(budget "$t") $t"; else echo "0 $t"; fi
done | sort -s -k1,1nr | cut -d' ' -f2)
status=0
running=0
for t in "${targets[@]}"; do
  rm -f "build-fuzz/fuzz_$t.result"
  if [ "$running" -ge "$parallel" ]; then
    wait -n || status=1
    running=$((running - 1))
  fi
  run_target "$t" &
  running=$((running + 1))
done
while [ "$running" -gt 0 ]; do
  wait -n || status=1
  running=$((running - 1))
done
for t in "${targets[@]}"; do
  cat "build-fuzz/fuzz_$t.result" 2>/dev/null || { echo "fuzz_$t: no verdict"; status=1; }
done
exit $status
