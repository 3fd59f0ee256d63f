#!/usr/bin/env bash
# Redraws the game's pictures in docs/screenshots/ (1-consent .. 13-tutorial-buttons, the slide maker's 14-20, the
# main ones again at 4:3,
# 4x3-*.png, and the six moments of the comparison sheet, game-*.png) from scenario scripts on a fresh data folder, under Xvfb with Mesa's software
# renderer. Usage: scripts/screenshots.sh [BUILD_DIR, default build] [OUT_DIR, default docs/screenshots] [NAME...]
# (with names, only those pictures are drawn, e.g. 4x3-9-level-complete)
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build}"
out="${2:-docs/screenshots}"
only=("${@:3}")
exe="$build/splashride"
[ -x "$exe" ] || { echo "screenshots: no $exe; build first (cmake --build $build)" >&2; exit 2; }
mkdir -p "$out"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export LIBGL_ALWAYS_SOFTWARE=1

menu='pref PolicyAccepted 1
open 1
frames 30'
# The shop pages of a player who has ridden a while: some coins, tubes 4 and 7 and rider 2 bought (tube 7 and
# rider 2 ridden), four Modern levels open.
shop='pref PolicyAccepted 1
pref coinscore 12480
pref Tube3 1
pref Tube6 1
pref SelectTube 7
pref Char1 1
pref SelectChar 2
pref levelcomplete5 3
open 1
frames 30'
tubes="$shop
press @MainMenu.PlayBtn
frames 20"
chars="$tubes
press @MainMenu.levelselection
frames 20"
modes="$chars
press @MainMenu.char_selection
frames 20"
levels="$modes
press @MainMenu.Mode_Slection(5)
frames 20"
# Race level 1 and the Modern race of level 6.
race_start='pref PolicyAccepted 1
pref Mode 2
pref levelrace 1
pref SelectTube 7
open 2
frames 5
press Canvas/HUD/StartButton
seconds 3.2
press @controlbutton.Select_control(0)'
modern="$(cat scripts/scenarios/modern-race.txt)"   # the race scripts/bench.sh times
boat='pref PolicyAccepted 1
pref Mode 3
pref levelboat 2
open 3
frames 5
press @ChangeControl.startbtnclick
seconds 3.2
press @controlbutton.Select_control(0)
seconds 9'
# Race level 1 ridden to its finish: the completion panel with what the ride paid and the rider's place.
complete="$race_start
seconds 60"
# Classic level 2 ridden to its finish; the same level ridden off the slide's side (a tilt held from the
# choice on); Classic level 1's first-ride tutorial after each control choice.
classic2='pref PolicyAccepted 1
pref Tutorial 1
pref Mode 1
pref level 2
pref SelectTube 3
open 2
frames 5
press Canvas/HUD/StartButton
seconds 3.2'
tutorial='pref PolicyAccepted 1
pref Mode 1
pref level 1
open 2
frames 5
press Canvas/HUD/StartButton
seconds 3.2'


# shot NAME FRAMES SCRIPT [SIZE]: runs the script on a fresh data folder, then draws FRAMES more frames into
# NAME.png (1280x720 unless SIZE is given).
shot() {
  local name="$1" frames="$2" script="$3" size="${4:-1280x720}"
  if [ ${#only[@]} -gt 0 ] && [[ " ${only[*]} " != *" $name "* ]]; then return 0; fi
  printf '%s\n' "$script" >"$work/$name.txt"
  rm -rf "$work/data"
  xvfb-run -a -s "-screen 0 1280x960x24" "$exe" --data-dir "$work/data" --script "$work/$name.txt" \
    --screenshot "$out/$name.png" --frames "$frames" --size "$size" >/dev/null
}

shot 1-consent 30 'launch
frames 30'
shot 2-menu 10 "$menu"
shot 3-tubes 10 "$tubes"
shot 4-characters 25 "$chars"
shot 5-modes 10 "$modes"
shot 6-levels 10 "$levels"
shot 7-ride 10 "$boat"
shot 8-modern-race 10 "$modern"
shot 9-level-complete 10 "$complete"
shot 10-classic-complete 10 "$classic2
press @controlbutton.Select_control(0)
seconds 60"
shot 11-fell-off 10 "$classic2
press @controlbutton.Select_control(1)
tilt 1
seconds 20"
shot 12-tutorial-tilt 10 "$tutorial
press @controlbutton.Select_control(1)
seconds 4.9"
shot 13-tutorial-buttons 10 "$tutorial
press @controlbutton.Select_control(0)
seconds 4.9"
# The same screens on a 4:3 display.
shot 4x3-2-menu 10 "$menu" 960x720
shot 4x3-3-tubes 10 "$tubes" 960x720
shot 4x3-4-characters 25 "$chars" 960x720
shot 4x3-6-levels 10 "$levels" 960x720
shot 4x3-7-ride 10 "$boat" 960x720
shot 4x3-9-level-complete 10 "$complete" 960x720
shot 4x3-8-modern-race 10 "$modern" 960x720
shot 4x3-10-classic-complete 10 "$classic2
press @controlbutton.Select_control(0)
seconds 60" 960x720
shot 4x3-11-fell-off 10 "$classic2
press @controlbutton.Select_control(1)
tilt 1
seconds 20" 960x720
# The slide maker: a slide built by its buttons from the My levels page, at 16:9 and at a phone's size; a slide
# the bot cannot finish kept as a draft with where and why; the share panel; the slide published on My levels.
maker='pref PolicyAccepted 1
pref Mode 6
open 1
frames 2
pref myselectionopen 1
open 1
frames 2
press Canvas/LevelSelection6/MakeSlide
frames 2
press Canvas/Pieces/AddCurveRight
frames 1
press Canvas/Pieces/Angle/More
frames 1
press Canvas/Pieces/AddDrop
frames 1
press Canvas/Pieces/AddTunnel
frames 1
press Canvas/Pieces/AddCurveLeft
frames 1
press Canvas/Pieces/Piece/Prev
frames 1
press Canvas/Pieces/Piece/Prev
frames 1
press Canvas/Items/LaneL
press Canvas/Items/Place
frames 1
press Canvas/Items/LaneR
press Canvas/Items/Place
frames 1
press Canvas/Items/Kind/Next
press Canvas/Items/LaneM
press Canvas/Items/Place
frames 1
press Canvas/Top/Scenery
frames 1
press Canvas/Top/Scenery
frames 1
press Canvas/Top/Name
frames 1
press Canvas/Keyboard/Idea
press Canvas/Keyboard/Done
frames 1'
shot 14-maker 40 "$maker"
shot 14-maker-phone 40 "$maker" 844x390
# Rows of barriers across a long straight piece: the bot runs out of health there.
barriers='press Canvas/Pieces/AddStraight
frames 1'
for n in 1 2 3 4 5 6; do barriers="$barriers
press Canvas/Pieces/Length/More
frames 1"; done
barriers="$barriers
press Canvas/Pieces/AddStraight
frames 1
press Canvas/Pieces/Piece/Prev
press Canvas/Items/Kind/Next
press Canvas/Items/Kind/Next
press Canvas/Items/Kind/Next"
for row in 1 2 3 4 5 6; do
  for lane in L M R; do
    barriers="$barriers
press Canvas/Items/Lane$lane
press Canvas/Items/Place
frames 1"
  done
done
shot 15-maker-not-finished 40 "$maker
$barriers
press Canvas/Bottom/Save
frames 30" 844x390
shot 18-maker-name-phone 10 "$maker
press Canvas/Top/Name
frames 1
press Canvas/Keyboard/KeyBack
press Canvas/Keyboard/KeyBack
press Canvas/Keyboard/KeyBack
press Canvas/Keyboard/KeyBack
press Canvas/Keyboard/KeyBack
press Canvas/Keyboard/KeyBack
press Canvas/Keyboard/KeySpace
press Canvas/Keyboard/KeyW
press Canvas/Keyboard/KeyA
press Canvas/Keyboard/KeyV
press Canvas/Keyboard/KeyE
frames 2" 844x390
# New slide asks first about a slide not on My levels.
shot 20-maker-new-slide 10 "$maker
press Canvas/Top/New
frames 2"
shot 16-maker-share 10 "$maker
press Canvas/Bottom/Share
frames 2"
shot 17-my-levels-made 10 "$maker
press Canvas/Bottom/Save
frames 30
press Canvas/Top/Back
frames 30"
# The same slide made for the boat and ridden from the maker, 4 s after the control choice.
shot 19-made-slide-boat 10 "$maker
press Canvas/Top/Mode
frames 2
press Canvas/Bottom/Ride
frames 5
press Canvas/HUD/StartButton
seconds 3.2
press @controlbutton.Select_control(0)
seconds 4"
# The moments of the comparison with another downhill game (scripts/compare.sh); the same pictures where the
# moment is one of the above.
cp_shot() { [ -f "$out/$1.png" ] && cp "$out/$1.png" "$out/$2.png" || true; }
cp_shot 2-menu game-1-menu
cp_shot 6-levels game-2-course
# Classic level 3: the rider waiting in the start tub, then the first coin of the ride taken (3.25 s after
# the control choice) in the chase view.
classic3='pref PolicyAccepted 1
pref Mode 1
pref level 3
pref SelectTube 7
pref SelectChar 1
open 2'
shot game-3-start 2 "$classic3
frames 40"
cp_shot 8-modern-race game-4-mid-ride
shot game-5-pick-up 12 "$classic3
frames 5
press Canvas/HUD/StartButton
seconds 3.2
press @controlbutton.Select_control(0)
seconds 3.15"
cp_shot 9-level-complete game-6-finish
echo "screenshots: wrote $(ls "$out" | wc -l) pictures to $out" >&2
