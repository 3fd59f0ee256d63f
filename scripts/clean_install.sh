#!/usr/bin/env bash
# Installs the .deb with apt into a fresh Debian root made by debootstrap (minbase, the suite of this machine),
# downloading the root and the package's dependencies from a Debian mirror, then starts `splashride --version`
# and `splashride --headless --autoplay 1:1` there. The offline form of this check is the test
# Package.AptInstallInCleanRoot, which assembles the root from this machine's installed packages instead.
# Needs root (debootstrap, chroot); installs debootstrap when it is missing.
# Usage: scripts/clean_install.sh [PACKAGE.deb]   (default: builds build/'s package)
#   SPLASH_DEBIAN_MIRROR  the mirror (default http://deb.debian.org/debian)
set -euo pipefail
cd "$(dirname "$0")/.."
[ "$(id -u)" -eq 0 ] || { echo "clean_install.sh: needs root (debootstrap and chroot)" >&2; exit 2; }
mirror="${SPLASH_DEBIAN_MIRROR:-http://deb.debian.org/debian}"
suite="$(. /etc/os-release && echo "${VERSION_CODENAME:-}")"
[ -n "$suite" ] || { echo "clean_install.sh: no VERSION_CODENAME in /etc/os-release" >&2; exit 2; }
if ! command -v debootstrap >/dev/null; then
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq debootstrap >&2
fi
if [ $# -ge 1 ]; then
  deb="$(realpath "$1")"
else
  cmake --build build --target package >&2
  deb="$(compgen -G "build/splashride_*.deb" | head -n1)"
  deb="$(realpath "$deb")"
fi
[ -f "$deb" ] || { echo "clean_install.sh: no package $deb" >&2; exit 2; }

root="$(mktemp -d /tmp/splash-debootstrap-XXXXXX)"
chmod 755 "$root"   # the root directory of the system: apt's _apt user must get through it
trap 'rm -rf "$root"' EXIT
echo "clean_install.sh: debootstrap --variant=minbase $suite from $mirror" >&2
debootstrap --variant=minbase "$suite" "$root" "$mirror" >"$root.log" 2>&1 ||
  { cat "$root.log" >&2; rm -f "$root.log"; exit 1; }
rm -f "$root.log"
cp "$deb" "$root/tmp/"
name="$(basename "$deb")"
# Everything in a private mount namespace: /proc and /dev of the root go away with it.
unshare -m sh -s "$root" "$name" <<'EOF'
set -eu
root="$1"; name="$2"
mount -t proc proc "$root/proc"
mount --rbind /dev "$root/dev"
run() { chroot "$root" env -i PATH=/usr/local/bin:/usr/bin:/bin:/usr/local/games:/usr/games HOME=/root LANG=C.UTF-8 "$@"; }
run sh -c "cd /tmp && apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y ./$name"
run splashride --version
ride="$(run splashride --headless --autoplay 1:1)"
echo "$ride"
case "$ride" in *'"finished": true'*) ;; *) echo "the ride did not finish" >&2; exit 1 ;; esac
EOF
echo "clean_install.sh: installed $name with apt into a fresh $suite root and rode Classic level 1" >&2
