#!/usr/bin/env bash
# The long soak: the seeded monkey plays the real game (random presses, holds, tilts, back key, scene loads,
# relaunches) under AddressSanitizer and UBSan, checking the saved state after every frame.
# Usage: scripts/soak.sh [FRAMES per seed, default 200000] [SEEDS, default 1-8, e.g. "1-20" or "3,7"]
# A failure prints the seed and frame; rerun that seed alone to reproduce it.
set -euo pipefail
cd "$(dirname "$0")/.."
export SPLASH_SOAK_FRAMES="${1:-200000}"
export SPLASH_SOAK_SEEDS="${2:-1-8}"
export ASAN_OPTIONS="${ASAN_OPTIONS:-abort_on_error=1:detect_leaks=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1" \
  -DSPLASH_SANITIZE=ON -DSPLASH_BENCH=OFF -DSPLASH_FRONTEND=OFF >/dev/null
cmake --build build-asan -j"${SPLASH_JOBS:-$(nproc)}" --target reliability_tests
time build-asan/reliability_tests --gtest_filter='Soak.RandomPlay*'
