#!/usr/bin/env bash
# A side-by-side sheet of this game and Extreme Tux Racer (Debian package extremetuxracer, a free 3D downhill
# game) at the same kinds of moments: menu, course choice, start, mid-ride, pick-up, finish. The game's half
# comes from scripts/screenshots.sh; the peer is played under its own Xvfb with xdotool key presses and
# photographed (its pictures go to OUT_DIR/peer/, which is not committed: Extreme Tux Racer's art is its
# authors', under the GPL; this script makes them again). Writes OUT_DIR/compare-sheet.png.
# Needs: extremetuxracer, xdotool, xvfb, python3-pil (installed with apt-get when run as root).
# Usage: scripts/compare.sh [BUILD_DIR, default build] [OUT_DIR, default docs/screenshots]
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build}"
out="${2:-docs/screenshots}"
need=()
[ -x /usr/games/etr ] || need+=(extremetuxracer)
command -v xdotool >/dev/null || need+=(xdotool)
command -v Xvfb >/dev/null || need+=(xvfb)
/usr/bin/python3 -c 'import PIL' 2>/dev/null || need+=(python3-pil)
if [ ${#need[@]} -gt 0 ]; then
  if [ "$(id -u)" = 0 ]; then apt-get install -y "${need[@]}" >&2
  else echo "compare: needs: sudo apt-get install ${need[*]}" >&2; exit 2; fi
fi
scripts/screenshots.sh "$build" "$out"

peer="$out/peer"
mkdir -p "$peer"
work="$(mktemp -d)"
display=":$((90 + RANDOM % 400))"
Xvfb "$display" -screen 0 1280x720x24 >/dev/null 2>&1 &
xvfb=$!
cleanup() { kill "$xvfb" 2>/dev/null || true; [ -n "${etr:-}" ] && kill "$etr" 2>/dev/null || true; rm -rf "$work"; }
trap cleanup EXIT
sleep 2
export DISPLAY="$display" LIBGL_ALWAYS_SOFTWARE=1 HOME="$work/home"
mkdir -p "$HOME"
# OpenAL's null output: without a sound device the peer reports a failed OpenAL call for every sound on every
# frame, gigabytes of log within a minute, and stalls part way down its course. Its log is kept to 1 MB.
ALSOFT_DRIVERS=null /usr/games/etr > >(head -c 1000000 >"$work/etr.log") 2>&1 &
etr=$!
snap() { /usr/bin/python3 -c "from PIL import ImageGrab; ImageGrab.grab(xdisplay='$display').save('$1')"; }
keys() { for k in "$@"; do xdotool key --window "$win" "$k"; sleep 0.5; done; }
# until_still MOVING TRIES: waits until two pictures two seconds apart are the same (MOVING 0: until they
# differ), at most TRIES times; the last picture is $work/b.png. The peer's loading screen and its results
# stand still; its menus (falling snow) and its ride move.
until_still() {
  snap "$work/a.png"
  for _ in $(seq "$2"); do
    sleep 2
    snap "$work/b.png"
    if cmp -s "$work/a.png" "$work/b.png"; then [ "$1" = 1 ] && return 0; else [ "$1" = 0 ] && return 0; fi
    mv "$work/b.png" "$work/a.png"
  done
  cp "$work/a.png" "$work/b.png"
  return 1
}
win=""
for _ in $(seq 40); do
  win="$(xdotool search --name 'Tux Racer' 2>/dev/null | head -1 || true)"
  [ -n "$win" ] && break
  sleep 0.5
done
[ -n "$win" ] || { echo "compare: Extreme Tux Racer did not open a window" >&2; exit 3; }
until_still 0 60 || echo "compare: the peer's loading screen stayed" >&2   # loaded: the player page
sleep 1
keys Tab Tab Return             # the player page's Enter: the main menu
sleep 2
snap "$peer/peer-1-menu.png"
keys Down Return                # Practice: the course choice (Bunny Hill)
sleep 2
snap "$peer/peer-2-course.png"
keys Return                     # Race!
sleep 5
snap "$peer/peer-3-start.png"
xdotool keydown --window "$win" Up   # paddle on down the hill
sleep 7
snap "$peer/peer-4-mid-ride.png"
sleep 4
snap "$peer/peer-5-pick-up.png"
# The finish: the course done and its results shown (about 45 s down Bunny Hill here), at most 3 minutes.
until_still 1 90 || echo "compare: the peer's course did not end; its finish is its last picture" >&2
xdotool keyup --window "$win" Up
cp "$work/b.png" "$peer/peer-6-finish.png"

/usr/bin/python3 - "$out" "$peer" <<'EOF'
import sys
from PIL import Image, ImageDraw, ImageFont
out, peer = sys.argv[1], sys.argv[2]
moments = [("1-menu", "menu"), ("2-course", "course choice"), ("3-start", "start"), ("4-mid-ride", "mid-ride"),
           ("5-pick-up", "pick-up"), ("6-finish", "finish")]
w, h, label = 640, 360, 34
try:
    font = ImageFont.truetype("/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf", 22)
except OSError:
    font = ImageFont.load_default()
sheet = Image.new("RGB", (2 * w + 30, len(moments) * (h + label) + 50), (24, 30, 44))
d = ImageDraw.Draw(sheet)
d.text((10, 12), "Splash Ride", fill=(255, 220, 90), font=font)
d.text((w + 20, 12), "Extreme Tux Racer 0.8.2 (GPL-2+)", fill=(170, 210, 255), font=font)
for i, (name, what) in enumerate(moments):
    y = 50 + i * (h + label)
    d.text((10, y), what, fill=(235, 235, 235), font=font)
    for col, path in enumerate((f"{out}/game-{name}.png", f"{peer}/peer-{name}.png")):
        try:
            im = Image.open(path).convert("RGB").resize((w, h), Image.LANCZOS)
        except OSError:
            im = Image.new("RGB", (w, h), (60, 60, 60))
        sheet.paste(im, (10 + col * (w + 10), y + label - 4))
sheet.quantize(colors=256, method=Image.Quantize.MEDIANCUT).save(f"{out}/compare-sheet.png", optimize=True)
print(f"compare: wrote {out}/compare-sheet.png", file=sys.stderr)
EOF
