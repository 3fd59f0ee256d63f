#!/usr/bin/env bash
# Builds the game and starts it. Installs the Debian packages it needs when run as root.
# With no display it runs headless and prints what happens.
set -euo pipefail
cd "$(dirname "$0")"
bash scripts/deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(nproc)" --target splashride
exec ./build/splashride "$@"
