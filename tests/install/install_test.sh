#!/usr/bin/env bash
# The installed game: installs the build into a temporary prefix, checks the files a Linux game installs, and
# rides Classic level 1 with the installed executable (started through the bin/ link, as from the PATH) while the source tree (and with it the build folder and
# its link to the source data) is out of its reach; then removes the prefix.
# Usage: tests/install/install_test.sh BUILD_DIR SOURCE_DIR (ctest runs it as Install.*)
set -euo pipefail
build="$(cd "$1" && pwd)"
src="$(cd "$2" && pwd)"
prefix="$(mktemp -d /tmp/splash-install-XXXXXX)"
trap 'rm -rf "$prefix"' EXIT
fail() { echo "install test: $*" >&2; exit 1; }

cmake --install "$build" --prefix "$prefix" >/dev/null
for f in games/splashride share/splashride/levels/classic01.json share/splashride/levels/my01.json \
         share/splashride/store.json share/applications/splashride.desktop \
         share/icons/hicolor/256x256/apps/splashride.png share/man/man6/splashride.6.gz \
         share/metainfo/com.splashride.waterslide.metainfo.xml share/doc/splashride/copyright; do
  [ -f "$prefix/$f" ] || fail "$f was not installed"
done
[ -x "$prefix/games/splashride" ] || fail "games/splashride is not executable"
[ "$(readlink "$prefix/bin/splashride")" = ../games/splashride ] || fail "bin/splashride is not a link to ../games/splashride"
grep -qx "Exec=splashride" "$prefix/share/applications/splashride.desktop" || fail "the desktop entry does not start splashride"

# Runs the installed game from / with a scratch home; where a private mount namespace can be had, an empty
# folder lies over the source tree, so that nothing there can be read.
mkdir -p "$prefix/home"
installed() {
  local run=(env -u SPLASHRIDE_DATA -u SPLASHRIDE_DATA_DIR -u SPLASHRIDE_GAME_FILES -u SPLASHRIDE_SAVE_DIR -u XDG_DATA_HOME HOME="$prefix/home"
             "$prefix/bin/splashride" "$@")
  if unshare -rm true 2>/dev/null; then
    (cd / && unshare -rm sh -c 'mount -t tmpfs none "$0" && exec "$@"' "$src" "${run[@]}")
  else
    echo "install test: no private mount namespace here; the source tree stays visible" >&2
    (cd / && "${run[@]}")
  fi
}

installed --version | grep -qx "splashride [0-9]*\.[0-9]*\.[0-9]*" || fail "--version does not print the version"

# The level files and the store addresses are found: no fallback slide, no missing store file.
printf 'pref PolicyAccepted 1\npref Mode 1\npref level 1\nopen 1\nframes 2\nopen 2\nframes 2\ndump\n' >"$prefix/scene.txt"
dump="$(installed --headless --data-dir "$prefix/save" --script "$prefix/scene.txt")" || fail "the scenario failed: $dump"
grep -q '"name": *"GamePlay"' <<<"$dump" || fail "scene 2 did not open: $dump"
if grep -q 'level file not used\|Store configuration' <<<"$dump"; then fail "the game data was not found: $dump"; fi

ride="$(installed --data-dir "$prefix/save" --autoplay 1:1)" || fail "the ride did not finish: $ride"
grep -q '"finished": *true' <<<"$ride" || fail "the ride did not finish: $ride"
echo "install test: installed into $prefix, rode Classic level 1: $ride"
