#!/usr/bin/env bash
# Builds Release (build-bench/), runs every benchmark and writes BENCHMARKS.md: the in-process figures of
# Google Benchmark (bench/), the whole-process ones measured here (peak resident memory of a headless and of
# a windowed ride and of a trivial GL program at the same size (the driver's floor), render frame time at
# 1280x720 under Mesa's software renderer on every core and pinned to two, the frame and the memory of a shown
# window pinned to two (scripts/window_pacing.sh), the CPU the idle menu's window takes, the executable's size),
# the machine, the date, and each budget with "pass" or "falls short".
# Usage: scripts/bench.sh [OUTPUT, default BENCHMARKS.md]
set -euo pipefail
cd "$(dirname "$0")/.."
out="${1:-BENCHMARKS.md}"
build=build-bench
jobs="${SPLASH_JOBS:-$(nproc)}"
bash scripts/deps.sh
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DSPLASH_FRONTEND=ON -DSPLASH_BENCH=ON >/dev/null
cmake --build "$build" -j"$jobs" --target splashride splash_bench
cmake --build "$build" -j"$jobs" --target gl_floor 2>/dev/null || true
cmake --build "$build" -j"$jobs" --target frame_census 2>/dev/null || true

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

echo "== in-process benchmarks" >&2
"$build/splash_bench" --markdown="$work/inprocess.md" --benchmark_out="$build/bench.json" --benchmark_out_format=json >&2

# A ride in the busiest gameplay scene (Modern): open it, let the start pause pass, press start, ride 30 s.
cat >"$work/ride.txt" <<'EOF'
pref PolicyAccepted 1
pref Mode 5
pref levelModern 1
open 4
frames 200
press @ChangeControl.startbtnclick
frames 1800
EOF
peak_kb() { sed -n 's/^[[:space:]]*Maximum resident set size (kbytes): //p' "$1"; }

echo "== headless ride" >&2
/usr/bin/time -v -o "$work/headless.time" "$build/splashride" --headless --data-dir "$work/headless" \
  --script "$work/ride.txt" >"$work/headless.out" || true
headless_kb="$(peak_kb "$work/headless.time")"

# Runs "$@" under /usr/bin/time -v (to $work/NAME.time) while sampling the memory map of the process every
# half second; the largest sample's resident memory by mapping goes to $work/NAME.maps.
sampled() {
  local name="$1"; shift
  run_x bash scripts/sample_memory.sh "$work/$name" "$@"
}

printf 'pref PolicyAccepted 1\nopen 1\nframes 30\n' >"$work/menu.txt"
floor_kb="" floor3_kb="" idle_cpu=""
windowed_kb="" render_ride="" render_menu="" render_race="" render_race2="" render_race2free="" renderer_note="the build has no front end"
census="" window_rows=""
if grep -q "SPLASH_HAVE_FRONTEND=1" "$build/CMakeFiles/splashride.dir/flags.make" 2>/dev/null; then
  run_x() { if [ -n "${DISPLAY:-}" ]; then "$@"; else xvfb-run -a -s "-screen 0 1280x720x24" "$@"; fi; }
  export LIBGL_ALWAYS_SOFTWARE=1
  echo "== windowed ride (hidden window, software renderer)" >&2
  if sampled windowed "$build/splashride" --bench-render --size 1280x720 --frames 300 --data-dir "$work/windowed" \
       --script "$work/ride.txt" >"$work/windowed.out" 2>"$work/windowed.err"; then
    windowed_kb="$(peak_kb "$work/windowed.time")"
    render_ride="$(grep '^render' "$work/windowed.out" | tail -1)"
    renderer_note=""
  else
    renderer_note="the window could not be opened: $(tail -1 "$work/windowed.err")"
  fi
  # The heaviest view: a Modern race (level 6) under way, three slides and two opponents in view.
  cp scripts/scenarios/modern-race.txt "$work/race.txt"
  echo "== render, Modern race" >&2
  if run_x "$build/splashride" --bench-render --size 1280x720 --frames 600 --data-dir "$work/race" \
       --script "$work/race.txt" >"$work/race.out" 2>/dev/null; then
    render_race="$(grep '^render' "$work/race.out" | tail -1)"
  fi
  # The same as a two-core machine would draw it: the game pinned to two CPUs (taskset) with the renderer on two
  # threads.
  if run_x taskset -c 0,1 env LP_NUM_THREADS=2 "$build/splashride" --bench-render --size 1280x720 --frames 600 \
       --data-dir "$work/race2" --script "$work/race.txt" >"$work/race2.out" 2>/dev/null; then
    render_race2="$(grep '^render' "$work/race2.out" | tail -1)"
  fi
  # The same with the renderer's threads left to the system's scheduler instead of held one to a CPU.
  if run_x taskset -c 0,1 env LP_NUM_THREADS=2 SPLASH_HOLD_THREADS=0 "$build/splashride" --bench-render --size 1280x720 \
       --frames 600 --data-dir "$work/race2free" --script "$work/race.txt" >"$work/race2free.out" 2>/dev/null; then
    render_race2free="$(grep '^render' "$work/race2free.out" | tail -1)"
  fi
  # The floor: a hidden window of the same size with a GL context and an off-screen target, drawing nothing.
  if [ -x "$build/gl_floor" ] && sampled floor "$build/gl_floor" 300 1280x720 >"$work/floor.out" 2>&1; then
    floor_kb="$(peak_kb "$work/floor.time")"
  fi
  # The same with one triangle drawn a frame by the plainest shaders: the least any core-profile program draws
  # with, and under a software renderer the cost of its shader compiler (run twice: the first run may fill the
  # driver's shader cache, which the game finds filled).
  if [ -x "$build/gl_floor" ] && run_x "$build/gl_floor" 1 1280x720 triangle >/dev/null 2>&1 &&
     sampled floor3 "$build/gl_floor" 300 1280x720 triangle >"$work/floor3.out" 2>&1; then
    floor3_kb="$(peak_kb "$work/floor3.time")"
  fi
  # The idle menu in a real window for 10 s: the share of one core it takes (frames are capped at the display's
  # rate where vsync does not hold them, and an unchanged picture is not drawn again).
  "$build/splashride" --headless --data-dir "$work/idle" --script "$work/menu.txt" >/dev/null 2>&1 || true
  if run_x /usr/bin/time -f "%U %S %e" -o "$work/idle.time" timeout -s INT 10 "$build/splashride" --windowed \
       --data-dir "$work/idle" --scene 1 >/dev/null 2>&1 || [ -s "$work/idle.time" ]; then
    idle_cpu="$(awk 'NF == 3 { printf "%.0f", ($1 + $2) / $3 * 100 }' "$work/idle.time")"
  fi
  if run_x "$build/splashride" --bench-render --size 1280x720 --frames 300 --data-dir "$work/menu" \
       --script "$work/menu.txt" >"$work/menu.out" 2>/dev/null; then
    render_menu="$(grep '^render' "$work/menu.out" | tail -1)"
  fi
  # The frame in a real window against the same view drawn off screen, pinned to two CPUs, and the window's memory
  # against the one-triangle floor run the same way.
  echo "== the window, pinned to two CPUs" >&2
  window_rows="$(bash scripts/window_pacing.sh "$build" 15 2>/dev/null || true)"
  echo "== tree walks and allocations of a steady frame" >&2
  if [ -x "$build/frame_census" ] && run_x "$build/frame_census" 120 >"$work/census.md" 2>/dev/null; then
    census="$(cat "$work/census.md")"
  fi
fi

exe_bytes="$(stat -c %s "$build/splashride")"
strip -o "$work/splashride.stripped" "$build/splashride"
stripped_bytes="$(stat -c %s "$work/splashride.stripped")"
mb() { awk -v k="$1" 'BEGIN { printf "%.1f MB", k / 1024 }'; }
verdict() { if [ -z "$1" ]; then echo "not measured"; elif awk -v v="$1" -v l="$2" 'BEGIN { exit !(v <= l) }'; then echo pass; else echo "falls short"; fi; }

windowed_text=""
[ -n "$windowed_kb" ] && windowed_text="$(mb "$windowed_kb")"
# The largest level file of each kind the loader accepts: the slowest kind's 99th percentile of a frame's logic
# and the most heap a ride of one took (BM_LargestLevelOfAKind's counters in the benchmark's JSON).
largest() {
  awk -v key="\"$1\":" '/"name": "BM_LargestLevelOfAKind/ { on = 1 }
    on && $1 == key { v = $2; gsub(/[^0-9.e+-]/, "", v); if (v + 0 > m) m = v + 0; on = 0 }
    END { if (m) printf "%.1f", m }' "$build/bench.json"
}
levels_p99="$(largest p99_us)"
levels_heap="$(largest heap_MB)"
cpu="$(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -1)"
# Sections measured by hand (from "## Before and after" or "## Build time" on) are carried over from the previous
# BENCHMARKS.md, and so is the browser build's (written by ./web.sh --bench), wherever it stands.
kept="$(sed -n '/^## \(Before and after\|Build time\)/,$p' "$out" 2>/dev/null || true)"
web_section=""
if ! grep -q '^<!-- browser build:' <<<"$kept"; then
  web_section="$(sed -n '/^<!-- browser build:/,/^<!-- end of the browser build/p' "$out" 2>/dev/null || true)"
fi
{
  echo "# Benchmarks"
  echo
  echo "Written by \`./scripts/bench.sh\` on $(date -u '+%Y-%m-%d %H:%M UTC'); commit $(git rev-parse --short HEAD 2>/dev/null || echo unknown)."
  echo
  echo "Machine: ${cpu:-unknown CPU}, $(nproc) cores available ($(grep -c ^processor /proc/cpuinfo) in /proc/cpuinfo), $(awk '/MemTotal/ { printf "%.1f GB", $2 / 1048576 }' /proc/meminfo) of memory; Release build with $(c++ --version | head -1)."
  echo "The machine is shared and noisy: compare medians, and re-run before trusting a small change."
  echo
  echo "Frame figures are the game logic of one headless frame (steps 1 to 9 of the frame, no drawing), at the fixed"
  echo "headless dt of 1/60 s, with the store in memory: a frame that changed a preference also pays one commit to disk,"
  echo "which is \`BM_PrefCommit\` (one WAL append with an fsync; it depends on the disk far more than on the game). Scene loads include the first frame of the new scene (its start hooks run there)."
  echo "Launch runs from opening the store to the end of the first menu frame with a usable control; the scene data's"
  echo "deliberate waits (splash delay, loading bars) are given apart in game seconds (\`waits_s\`), the time is the work."
  echo
  cat "$work/inprocess.md"
  echo
  echo "### Whole-process figures"
  echo
  echo "| figure | value |"
  echo "|---|---|"
  echo "| peak resident memory, headless ride (Modern level 1, 30 s of riding) | $(mb "${headless_kb:-0}") |"
  echo "| peak resident memory, windowed ride (same ride drawn at 1280x720, hidden window) | ${windowed_text:-not measured: $renderer_note} |"
  echo "| render frame time, ride (Modern level 1) | ${render_ride:-not measured: $renderer_note} |"
  echo "| render frame time, Modern race (level 6, the heaviest view) | ${render_race:-not measured: $renderer_note} |"
  echo "| the same race pinned to 2 CPUs with the renderer on 2 threads (\`taskset -c 0,1\`, \`LP_NUM_THREADS=2\`, as on two cores) | ${render_race2:-not measured: $renderer_note} |"
  echo "| the same pinned race with the renderer's threads left to the system (\`SPLASH_HOLD_THREADS=0\`; by default they are held one to a CPU) | ${render_race2free:-not measured: $renderer_note} |"
  echo "| render frame time, menu | ${render_menu:-not measured: $renderer_note} |"
  echo "| peak resident memory of a trivial GL program at 1280x720 (hidden window, GL 3.3 core, an off-screen target cleared and finished every frame, nothing read back; the driver's floor) | ${floor_kb:+$(mb "$floor_kb")} |"
  echo "| the same trivial GL program drawing one triangle a frame with the plainest shaders (\`gl_floor 300 1280x720 triangle\`: the driver's shader compiler loaded and run) | ${floor3_kb:+$(mb "$floor3_kb")} |"
  echo "| the idle main menu in a window for 10 s (share of one core, the X server's work apart) | ${idle_cpu:+$idle_cpu %} |"
  echo "| executable size | $(awk -v b="$exe_bytes" 'BEGIN { printf "%.1f MB", b / 1048576 }') ($(awk -v b="$stripped_bytes" 'BEGIN { printf "%.1f MB", b / 1048576 }') stripped) |"
  echo
  echo "### The frame in a real window"
  echo
  echo "\`scripts/window_pacing.sh\`: a shown 1280x720 window under Xvfb, pinned to 2 CPUs with the renderer on 2 threads"
  echo "(\`taskset -c 0,1\`, \`LP_NUM_THREADS=2\`), 15 s of a ride's opening view drawn whole every frame; the time between"
  echo "presented frames (\`SPLASH_FRAME_TIMES\`), the same view's \`--bench-render\` drawing time run the same way, and"
  echo "the window's peak resident memory above \`gl_floor 300 1280x720 triangle\` run the same way (budget 12 MB). The"
  echo "rows \"riding\" (with xdotool installed) are the last 15 s of a ride in the same window, START and the control"
  echo "choice clicked."
  echo
  echo "| view | window: between presented frames | off screen: drawing | peak memory above the floor |"
  echo "|---|---|---|---|"
  echo "${window_rows:-| not measured | | | |}"
  echo
  echo "### Tree walks and heap allocations of a steady frame"
  echo
  echo "\`frame_census\`: averages over 120 frames (the largest frame in brackets) of a Classic ride (level 1), the Modern"
  echo "race of level 6 and the idle menu; the runtime's step (steps 1 to 7) and the drawing of the frame (off screen"
  echo "at 1280x720) counted apart. Budgets: no whole-tree walk, at most 10 allocations in a drawn frame."
  echo
  echo "${census:-not measured: $renderer_note}"
  echo
  echo "### Whole-process budgets"
  echo
  echo "| budget | figure | result |"
  echo "|---|---|---|"
  above_kb=""
  [ -n "$windowed_kb" ] && [ -n "$floor_kb" ] && above_kb=$((windowed_kb - floor_kb))
  above3_kb=""
  [ -n "$windowed_kb" ] && [ -n "$floor3_kb" ] && above3_kb=$((windowed_kb - floor3_kb))
  echo "| the windowed ride's peak memory above the trivial GL program's at most 30 MB | ${above_kb:+$(mb "$above_kb") ($windowed_text less $(mb "$floor_kb"))} | $(verdict "$above_kb" 30720) |"
  echo "| the same above the trivial GL program that draws one triangle (its shader compiler loaded; see docs/performance.md) | ${above3_kb:+$(mb "$above3_kb") ($windowed_text less $(mb "$floor3_kb"))} | $(verdict "$above3_kb" 30720) |"
  race_med="$(sed -n 's/.*median \([0-9.]*\) ms.*/\1/p' <<<"$render_race")"
  race_p99="$(sed -n 's/.* p99 \([0-9.]*\) ms.*/\1/p' <<<"$render_race")"
  race2_p99="$(sed -n 's/.* p99 \([0-9.]*\) ms.*/\1/p' <<<"$render_race2")"
  echo "| the Modern race on every core: median at most 8 ms | ${race_med:+$race_med ms} | $(verdict "$race_med" 8) |"
  echo "| the Modern race on every core: 99th percentile at most 12 ms | ${race_p99:+$race_p99 ms} | $(verdict "$race_p99" 12) |"
  echo "| the Modern race pinned to 2 CPUs with 2 renderer threads: 99th percentile at most 16.7 ms (60 frames a second) | ${race2_p99:+$race2_p99 ms} | $(verdict "$race2_p99" 16.7) |"
  echo "| the largest level file of each kind the loader accepts: the slowest kind's 99th percentile of a frame's logic at most 1 ms | ${levels_p99:+$levels_p99 µs} | $(verdict "$levels_p99" 1000) |"
  echo "| the same files: the heap a ride takes at most 51 MB (64 MB with the game's own 13 MB) | ${levels_heap:+$levels_heap MB} | $(verdict "$levels_heap" 51) |"
  if [ -s "$work/windowed.maps" ]; then
    sw_kb="$(awk '$2 ~ /libLLVM|swrast_dri|libgallium/ { k += $1 } END { print k + 0 }' "$work/windowed.maps")"
    total_kb="$(awk '$2 == "TOTAL" { print $1 }' "$work/windowed.maps")"
    echo
    echo "At that sample the code of Mesa's software renderer (libLLVM, swrast_dri) is $(mb "$sw_kb") of $(mb "${total_kb:-0}");"
    echo "the heap also holds the renderer's own copies of every buffer and texture and the shaders it compiled. A phone's"
    echo "GPU driver carries no LLVM and keeps buffers and textures in graphics memory; the headless ride above is the"
    echo "game's own share without drawing."
    echo
    echo "Resident memory of the windowed ride by mapping, at its largest sample (mappings of 1 MB or more):"
    echo
    echo "| mapping | resident |"
    echo "|---|---|"
    while read -r kb name; do
      [ "$name" = TOTAL ] && name="all mappings"
      name="${name#"$PWD"/}"   # the game's own file by its place in the tree, not on this machine
      echo "| \`$name\` | $(mb "$kb") |"
    done <"$work/windowed.maps"
  fi
  if [ -n "$kept" ]; then
    echo
    echo "$kept"
  fi
} >"$out"
if [ -n "$web_section" ]; then printf '\n%s\n' "$web_section" >>"$out"; fi
echo "wrote $out" >&2
