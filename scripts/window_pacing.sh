#!/usr/bin/env bash
# The frame in a real window against --bench-render's, pinned to two CPUs (taskset -c 0,1) with the software
# renderer on two threads (LP_NUM_THREADS=2), as on a two-core machine: for each view, the time between presented
# frames in a shown window under Xvfb ($SPLASH_FRAME_TIMES) and the drawing time of the same view off screen, and
# the window's peak resident memory against gl_floor's one-triangle floor run the same way.
# The views are a ride's opening moment, drawn whole every frame while it waits for START: Classic level 1 and the
# Modern race of level 6; with xdotool installed, also the ride itself in the same levels (START and the
# control choice clicked in the window, the last SECONDS of a longer run measured). Prints one Markdown table row
# per view.
# Usage: scripts/window_pacing.sh BUILD_DIR [SECONDS, default 15]
set -euo pipefail
cd "$(dirname "$0")/.."
build="$1"
seconds="${2:-15}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export LIBGL_ALWAYS_SOFTWARE=1
x() { xvfb-run -a -s "-screen 0 1280x720x24" "$@"; }
pinned=(taskset -c 0,1 env LP_NUM_THREADS=2)
peak_kb() { sed -n 's/^[[:space:]]*Maximum resident set size (kbytes): //p' "$1"; }
# median, 99th percentile (ms) and the 1 % low (frames a second at the 99th percentile interval) of a list.
stats() { sort -n "$1" | awk '{ a[NR] = $1 } END { if (NR < 10) exit 1; p = a[int(NR * 0.99)];
  printf "%.1f ms median, %.1f ms p99 (1 %% low %.0f fps) over %d frames", a[int(NR / 2)], p, 1000 / p, NR }'; }
# The floor, as the game is run here: pinned, one triangle a frame.
x "${pinned[@]}" "$build/gl_floor" 1 1280x720 triangle >/dev/null 2>&1 || true
floor_kb=""
if x /usr/bin/time -v -o "$work/floor.time" "${pinned[@]}" "$build/gl_floor" 300 1280x720 triangle \
     >/dev/null 2>&1; then
  floor_kb="$(peak_kb "$work/floor.time")"
fi
# A player's data folder that opens the view's level.
prepare() {
  printf 'pref PolicyAccepted 1\npref Tutorial 1\npref Mode %s\npref %s %s\nframes 2\n' "$2" "$3" "$4" >"$work/prefs.txt"
  rm -rf "$1"
  "$build/splashride" --headless --data-dir "$1" --script "$work/prefs.txt" >/dev/null 2>&1
}
views=("Classic level 1:1:level:1:2" "Modern race, level 6:5:levelModern:6:4")
for view in "${views[@]}"; do
  IFS=: read -r name mode key level scene <<<"$view"
  data="$work/data-$mode"
  prepare "$data" "$mode" "$key" "$level"
  x /usr/bin/time -v -o "$work/window.time" "${pinned[@]}" SPLASH_FRAME_TIMES="$work/frames.txt" \
    timeout -s TERM "$seconds" "$build/splashride" --windowed --data-dir "$data" --scene "$scene" >/dev/null 2>&1 || true
  window="$(stats "$work/frames.txt" 2>/dev/null || echo "not measured")"
  window_kb="$(peak_kb "$work/window.time" 2>/dev/null || true)"
  drawn="$(x "${pinned[@]}" "$build/splashride" --bench-render --size 1280x720 --frames 300 --data-dir "$data" --scene "$scene" \
             2>/dev/null | sed -n 's/^render [^:]*: median \([0-9.]*\) ms, p99 \([0-9.]*\) ms.*/\1 ms median, \2 ms p99/p' || true)"
  memory="not measured"
  if [ -n "$window_kb" ] && [ -n "$floor_kb" ]; then
    memory="$(awk -v w="$window_kb" -v f="$floor_kb" 'BEGIN { printf "%.1f MB (%.1f MB less %.1f MB)", (w - f) / 1024, w / 1024, f / 1024 }')"
  fi
  echo "| $name | $window | ${drawn:-not measured} | $memory |"
done
rm -f "$work/frames.txt"
command -v xdotool >/dev/null || exit 0
# The ride itself: START clicked two seconds after the window shows, the first control (tilt) chosen where a ride
# offers the choice, and the last SECONDS of the intervals kept (the click and the choice come before them).
cat >"$work/ride.sh" <<'RIDE'
#!/usr/bin/env bash
"$@" &
game=$!
win="$(xdotool search --sync --name 'Splash Ride' | head -1)"
sleep 2
xdotool mousemove --window "$win" 640 612 click 1   # START, under the waiting rider
sleep 3.5
xdotool mousemove --window "$win" 463 403 click 1   # the control choice's first button
wait "$game"
RIDE
chmod +x "$work/ride.sh"
for view in "${views[@]}"; do
  IFS=: read -r name mode key level scene <<<"$view"
  data="$work/ride-$mode"
  prepare "$data" "$mode" "$key" "$level"
  x "$work/ride.sh" "${pinned[@]}" SPLASH_FRAME_TIMES="$work/frames.txt" \
    timeout -s TERM "$((seconds + 9))" "$build/splashride" --windowed --data-dir "$data" --scene "$scene" >/dev/null 2>&1 || true
  window="not measured"
  if [ -s "$work/frames.txt" ]; then
    awk -v s="$seconds" '{ a[NR] = $1 } END { for (i = NR; i > 0 && (t += a[i]) <= s * 1000; --i) print a[i] }' \
      "$work/frames.txt" >"$work/ride.txt"
    window="$(stats "$work/ride.txt" 2>/dev/null || echo "not measured")"
  fi
  echo "| $name, riding | $window | | |"
  rm -f "$work/frames.txt"
done
