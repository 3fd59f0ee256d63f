#!/usr/bin/env bash
# Builds the game and runs every test, four ways:
#   1. the normal build (build/) and the whole suite;
#   2. the same suite built with AddressSanitizer and UndefinedBehaviorSanitizer (build-asan/);
#   3. short runs of every fuzz target (build-fuzz/, scripts/fuzz.sh) when clang and libFuzzer are there;
#   4. the browser build (build-web/, ./web.sh --test: played in headless Chromium) when its toolchain is there.
# The short soak of random play and the SIGKILL test of the save are part of the suite (tests/reliability/).
# Installs the Debian packages it needs when run as root (clang and the browser toolchain too); otherwise it names
# them and stops.
# SPLASH_FUZZ_SECONDS sets the length of each fuzz run (default: each target's own budget in scripts/fuzz.sh,
# about 5 minutes in all, two targets at a time; 0 skips fuzzing); SPLASH_JOBS the number of
# parallel build and test jobs (default: every core; the scripts in scripts/ read it too).
set -euo pipefail
cd "$(dirname "$0")"
jobs="${SPLASH_JOBS:-$(nproc)}"
if [ "$(id -u)" -eq 0 ]; then bash scripts/deps.sh --with-fuzz --with-web; else bash scripts/deps.sh; fi

export ASAN_OPTIONS="${ASAN_OPTIONS:-abort_on_error=1:detect_leaks=1:strict_string_checks=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
start=$SECONDS
stage() { echo "== $1 ($((SECONDS - start)) s so far)"; }

stage "normal build and tests"
# Each native build here is a unity build (sources compiled eight to a unit, per library): half the compile time
# of building file by file. The browser build compiles every source of the game alone, so each still has to name
# what it includes.
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_UNITY_BUILD=ON >/dev/null
cmake --build build -j"$jobs"
ctest --test-dir build --output-on-failure -j"$jobs"

stage "AddressSanitizer + UndefinedBehaviorSanitizer build and tests"
# -O1 -g1 (line tables): the usual sanitizer build, quicker to compile than -O2 -g; reports keep file and line.
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1" \
  -DCMAKE_UNITY_BUILD=ON -DSPLASH_SANITIZE=ON -DSPLASH_BENCH=OFF -DSPLASH_FRONTEND=ON >/dev/null
cmake --build build-asan -j"$jobs"
ctest --test-dir build-asan --output-on-failure -j"$jobs"

fuzz_seconds="${SPLASH_FUZZ_SECONDS:-budget}"
if [ "$fuzz_seconds" != 0 ] && command -v clang++ >/dev/null &&
   compgen -G "/usr/lib/llvm-*/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a" >/dev/null; then
  stage "fuzz runs ($fuzz_seconds)"
  bash scripts/fuzz.sh "$fuzz_seconds"
else
  stage "fuzz runs skipped (no clang with libFuzzer; scripts/deps.sh --with-fuzz installs it)"
fi
if command -v emcc >/dev/null && command -v chromium >/dev/null && [ -x /usr/bin/python3 ] &&
   /usr/bin/python3 -c "import websocket" 2>/dev/null; then
  stage "browser build and its test in headless Chromium"
  SPLASH_JOBS="$jobs" ./web.sh --test
else
  stage "browser build skipped (no emscripten and chromium; scripts/deps.sh --with-web installs them)"
fi
stage "all passed"
