#!/usr/bin/env bash
# Makes sure the Debian packages the build needs are installed.
# As root it installs what is missing with apt-get; otherwise it prints the exact install line and stops.
#   --with-fuzz  also clang and libFuzzer (scripts/fuzz.sh)
#   --with-web   also the browser build's toolchain (./web.sh): emscripten, Chromium for its tests, tcl (to
#                generate SQLite's single-file source), and the Debian source packages that web.sh compiles to
#                WebAssembly (SDL2, SQLite), fetched into build-web/debian-src/
set -euo pipefail
cd "$(dirname "$0")/.."
packages=(
  build-essential cmake pkg-config
  libsqlite3-dev nlohmann-json3-dev libglm-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  libsdl2-dev libstb-dev libepoxy-dev libx11-dev fonts-dejavu-core
  xvfb xauth libgl1-mesa-dri time
  lintian appstream desktop-file-utils
)
web=0
for a in "$@"; do
  case "$a" in
    --with-fuzz) packages+=(clang libclang-rt-14-dev) ;;
    --with-web) packages+=(emscripten nodejs chromium tcl dpkg-dev xz-utils python3 python3-websocket); web=1 ;;
    *) echo "deps.sh: unknown option $a" >&2; exit 2 ;;
  esac
done
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  if [ "$(id -u)" -eq 0 ]; then
    echo "Installing: ${missing[*]}" >&2
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq
    apt-get install -y -qq "${missing[@]}" >&2
  else
    echo "Missing packages. Install them with:" >&2
    echo "  sudo apt-get install -y ${missing[*]}" >&2
    exit 1
  fi
fi
[ "$web" -eq 1 ] || exit 0

# The source packages of the browser build, as Debian ships them (with Debian's patches applied on unpacking).
sources=(libsdl2 sqlite3)
dest=build-web/debian-src
mkdir -p "$dest"
need=()
for s in "${sources[@]}"; do compgen -G "$dest/${s}_*.dsc" >/dev/null || need+=("$s"); done
[ ${#need[@]} -eq 0 ] && exit 0
if ! (cd "$dest" && apt-get source --download-only -qq "${need[@]}" >/dev/null 2>&1); then
  # apt-get source needs deb-src lines: the same mirrors and suites as the binary packages.
  list=/etc/apt/sources.list.d/splashride-deb-src.sources
  if [ "$(id -u)" -ne 0 ]; then
    echo "apt-get source ${need[*]} failed. Enable source packages (deb-src lines for your Debian mirror), run" >&2
    echo "  sudo apt-get update, then run scripts/deps.sh --with-web again." >&2
    exit 1
  fi
  if [ ! -e "$list" ]; then
    echo "Enabling Debian source packages ($list)" >&2
    if compgen -G "/etc/apt/sources.list.d/*.sources" >/dev/null &&
       grep -qs '^Types:.*deb' /etc/apt/sources.list.d/debian.sources; then
      sed -e 's/^Types:.*/Types: deb-src/' /etc/apt/sources.list.d/debian.sources >"$list"
    else
      grep -hs '^deb ' /etc/apt/sources.list | sed 's/^deb /deb-src /' >"${list%.sources}.list"
    fi
    apt-get update -qq
  fi
  (cd "$dest" && apt-get source --download-only -qq "${need[@]}" >/dev/null)
fi
