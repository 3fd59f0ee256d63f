#!/usr/bin/env bash
# The Debian package, checked with Debian's own tools. One step per ctest test (Package.*):
#   build      makes the .deb with cpack into BUILD_DIR/package-test/ and unpacks it there
#   lintian    lintian reports no error and no warning on it
#   appstream  appstreamcli validates its AppStream entry (offline: --no-net), which names the package's
#              desktop entry, its version and screenshots that the README shows
#   desktop    desktop-file-validate passes its desktop entry, whose command and icon the package holds
#   contents   the manual page documents every option of --help; it and the changelog are of the package's version
#   apt        apt installs the .deb into a clean root and the game runs from it (see clean_root below)
# A step whose tool is not installed says why and exits 77, which ctest reports as skipped.
# Usage: tests/package/package_test.sh STEP BUILD_DIR SOURCE_DIR
set -euo pipefail
step="$1"
build="$(cd "$2" && pwd)"
src="$(cd "$3" && pwd)"
out="$build/package-test"
tree="$out/tree"
fail() { echo "package test ($step): $*" >&2; exit 1; }
skip() { echo "package test ($step): skipped: $*" >&2; exit 77; }
need() { command -v "$1" >/dev/null || skip "$1 is not installed (package $2; scripts/deps.sh installs it)"; }
the_deb() {
  deb="$(compgen -G "$out/splashride_*.deb" | head -n1 || true)"
  [ -n "$deb" ] && { [ "$step" = build ] || [ -d "$tree" ]; } || skip "no package was built (see Package.Build)"
}
# Lines of a tool's report that are errors or warnings ("E: ..." / "W: ...").
complaints() { grep -E '^(E|W): ' || true; }

# The installed packages that the named ones need, themselves included: Depends and Pre-Depends followed, each
# choice of alternatives met by its first installed package or by an installed package that provides it.
closure() {
  local -A depends=() provider=() seen=()
  local p deps provides v
  while IFS=$'\t' read -r p deps provides; do
    depends[$p]="$deps"
    for v in ${provides//,/ }; do [ -n "${provider[$v]:-}" ] || provider[$v]=$p; done
  done < <(dpkg-query -W -f='${db:Status-Status}\t${Package}\t${Depends},${Pre-Depends}\t${Provides}\n' |
           awk -F'\t' '$1 == "installed"' | cut -f2- | sed 's/([^)]*)//g; s/:any//g; s/ //g')
  local queue=("$@") next group alt pick groups alts
  while [ ${#queue[@]} -gt 0 ]; do
    next=()
    for p in "${queue[@]}"; do
      [ -z "${seen[$p]:-}" ] && [ -n "${depends[$p]+set}" ] || continue
      seen[$p]=1
      IFS=',' read -ra groups <<<"${depends[$p]}"
      for group in "${groups[@]}"; do
        pick=""
        IFS='|' read -ra alts <<<"$group"
        for alt in "${alts[@]}"; do
          if [ -n "${depends[$alt]+set}" ]; then pick=$alt; break; fi
          if [ -n "${provider[$alt]:-}" ]; then pick=${provider[$alt]}; break; fi
        done
        [ -z "$pick" ] || next+=("$pick")
      done
    done
    queue=("${next[@]}")
  done
  printf '%s\n' "${!seen[@]}" | sort
}

case "$step" in
build)
  need dpkg-shlibdeps dpkg-dev
  rm -rf "$out"
  mkdir -p "$out"
  cpack -G DEB --config "$build/CPackConfig.cmake" -B "$out" >"$out/cpack.log" 2>&1 ||
    fail "cpack failed: $(cat "$out/cpack.log")"
  the_deb
  dpkg-deb -x "$deb" "$tree"
  dpkg-deb -f "$deb" Version >"$out/version"
  echo "package test: built $(basename "$deb")"
  ;;

lintian)
  need lintian lintian
  the_deb
  report="$(lintian "$deb" 2>&1)" || true
  bad="$(complaints <<<"$report")"
  [ -z "$bad" ] || fail "lintian complains:"$'\n'"$bad"
  ;;

appstream)
  need appstreamcli appstream
  the_deb
  files=("$tree"/usr/share/metainfo/*.metainfo.xml)
  [ ${#files[@]} -eq 1 ] && [ -f "${files[0]}" ] || fail "the package holds no single share/metainfo/*.metainfo.xml"
  meta="${files[0]}"
  report="$(appstreamcli validate --no-net "$meta" 2>&1)" || fail "appstreamcli rejects it:"$'\n'"$report"
  bad="$(complaints <<<"$report")"
  [ -z "$bad" ] || fail "appstreamcli complains:"$'\n'"$bad"
  id="$(sed -n 's:.*<id>\(.*\)</id>.*:\1:p' "$meta")"
  [ "$(basename "$meta")" = "$id.metainfo.xml" ] || fail "$(basename "$meta") is not named after its id $id"
  launch="$(sed -n 's:.*<launchable type="desktop-id">\(.*\)</launchable>.*:\1:p' "$meta")"
  [ -f "$tree/usr/share/applications/$launch" ] || fail "it launches $launch, which the package does not hold"
  grep -q "<release version=\"$(cat "$out/version")\"" "$meta" || fail "no release entry for version $(cat "$out/version")"
  grep -q '<content_attribute id="money-advertising">' "$meta" || fail "the content rating leaves out the advertising"
  shots="$(sed -n 's:.*<image>.*/\([^/]*\)</image>.*:\1:p' "$meta")"
  [ -n "$shots" ] || fail "no screenshots"
  for s in $shots; do
    [ -f "$src/docs/screenshots/$s" ] || fail "screenshot $s is not in docs/screenshots"
    grep -q "(docs/screenshots/$s)" "$src/README.md" || fail "screenshot $s is not one the README shows"
  done
  ;;

desktop)
  need desktop-file-validate desktop-file-utils
  the_deb
  entry="$tree/usr/share/applications/splashride.desktop"
  [ -f "$entry" ] || fail "the package holds no desktop entry"
  report="$(desktop-file-validate "$entry" 2>&1)" || fail "desktop-file-validate rejects it:"$'\n'"$report"
  [ -z "$report" ] || fail "desktop-file-validate complains:"$'\n'"$report"
  exec_cmd="$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$entry")"
  [ -x "$tree/usr/games/$exec_cmd" ] || fail "Exec=$exec_cmd is not a program in /usr/games of the package"
  icon="$(sed -n 's/^Icon=//p' "$entry")"
  compgen -G "$tree/usr/share/icons/hicolor/*/apps/$icon.png" >/dev/null || fail "Icon=$icon is not in the package"
  ;;

contents)
  the_deb
  page="$tree/usr/share/man/man6/splashride.6.gz"
  [ -f "$page" ] || fail "the package holds no manual page splashride.6.gz"
  # Every option --help names is an entry of the manual page (written there as \-\-name in a .B or .BI line).
  help="$("$build/splashride" --help)"
  options="$(grep -oE -- '--[a-z][a-z-]*' <<<"$help" | sort -u)"
  [ -n "$options" ] || fail "--help names no option"
  entries="$(gzip -dc "$page" | grep -E '^\.(B|BI|BR) ' | sed 's/\\-/-/g')"
  missing=()
  for o in $options; do grep -qE -- "(^|[ \"])$o([ \"]|$)" <<<"$entries" || missing+=("$o"); done
  [ ${#missing[@]} -eq 0 ] || fail "the manual page (packaging/splashride.6) does not document ${missing[*]}"
  version="$(cat "$out/version")"
  gzip -dc "$page" | head -n1 | grep -q "\"Splash Ride $version\"" || fail "the manual page's .TH line is not of version $version"
  top="$(gzip -dc "$tree/usr/share/doc/splashride/changelog.gz" | head -n1)"
  [[ "$top" == "splashride ($version) "* ]] || fail "the changelog's latest entry is \"$top\", not version $version"
  [ -f "$tree/usr/share/doc/splashride/copyright" ] || fail "the package holds no copyright file"
  ;;

apt)
  # A clean root, assembled offline from the files of this machine's installed packages: the Essential ones and
  # apt (what a minimal Debian root holds) plus the dependencies the .deb declares, with a dpkg database that
  # lists only those. apt then installs the .deb there as on a fresh system, where its dependencies have already
  # been fetched, and the game runs with nothing but what those packages hold. Nothing is downloaded.
  need apt-get apt
  command -v unshare >/dev/null || skip "unshare is not installed (package util-linux)"
  unshare -rm true 2>/dev/null || skip "no private user and mount namespace can be had here"
  the_deb
  root="$(mktemp -d /tmp/splash-root-XXXXXX)"
  trap 'rm -rf "$root"' EXIT
  wants="$(dpkg-deb -f "$deb" Depends Pre-Depends | sed 's/^[A-Za-z-]*: //' | tr ',|' '\n\n' |
           sed 's/(.*)//; s/:any//; s/ //g' | grep -v '^$' || true)"
  essential="$(dpkg-query -W -f='${Package} ${Essential} ${db:Status-Status}\n' |
               awk '$2 == "yes" && $3 == "installed" { print $1 }')"
  pkgs="$(closure apt $essential $wants)"
  for p in $wants; do grep -qx "$p" <<<"$pkgs" || skip "$p, a dependency of the package, is not installed here"; done
  # The root has the merged /usr of this machine: /bin, /lib... link into /usr.
  for d in bin sbin lib lib32 lib64; do
    if [ -L "/$d" ]; then ln -s "$(readlink "/$d")" "$root/$d"; fi
  done
  merged='s:^/(bin|sbin|lib|lib32|lib64)/:/usr/\1/:'
  [ -L /bin ] || merged='s:^::'
  # shellcheck disable=SC2086
  dpkg-query -L $pkgs 2>/dev/null | grep '^/' | sed -E "$merged" | sed 's:^/::' | sort -u >"$root.files"
  trap 'rm -rf "$root" "$root.files"' EXIT
  tar -C / --no-recursion --ignore-failed-read -cf - -T "$root.files" 2>/dev/null | tar -C "$root" -xf - 2>/dev/null ||
    fail "could not copy the packages' files into the root"
  mkdir -p "$root/etc/alternatives" "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates" \
           "$root/var/lib/apt/lists/partial" "$root/var/cache/apt/archives/partial" "$root/var/log/apt" \
           "$root/etc/apt/apt.conf.d" "$root/etc/apt/preferences.d" "$root/etc/apt/sources.list.d" \
           "$root/proc" "$root/dev" "$root/tmp" "$root/root"
  cp -a /etc/alternatives/. "$root/etc/alternatives/"
  : >"$root/etc/apt/sources.list"
  cp /usr/share/base-passwd/passwd.master "$root/etc/passwd" 2>/dev/null || echo "root:x:0:0:root:/root:/bin/sh" >"$root/etc/passwd"
  cp /usr/share/base-passwd/group.master "$root/etc/group" 2>/dev/null || echo "root:x:0:" >"$root/etc/group"
  # The dpkg database: the status entries and file lists of the packages in the root, and nothing else.
  # shellcheck disable=SC2086
  dpkg-query -s $pkgs >"$root/var/lib/dpkg/status"
  for p in $pkgs; do compgen -G "/var/lib/dpkg/info/${p}[.:]*" || true; done | xargs -r cp -a -t "$root/var/lib/dpkg/info/"
  : >"$root/var/lib/dpkg/available"
  : >"$root/var/lib/dpkg/diversions"
  : >"$root/var/lib/dpkg/statoverride"
  cp "$deb" "$root/tmp/"
  name="$(basename "$deb")"
  # Debian's PATH for a player (/etc/profile), and nothing of this machine's environment.
  in_root() {
    unshare -rm sh -c 'mount --rbind /proc "$0/proc" && mount --rbind /dev "$0/dev" && exec chroot "$0" "$@"' \
      "$root" env -i PATH=/usr/local/bin:/usr/bin:/bin:/usr/local/games:/usr/games HOME=/root LANG=C.UTF-8 "$@"
  }
  log="$(in_root sh -c "cd /tmp && apt-get install -y -o APT::Sandbox::User=root ./$name" 2>&1)" ||
    fail "apt could not install $name into a clean root:"$'\n'"$log"
  grep -q "Setting up splashride" <<<"$log" || fail "apt did not set up the package:"$'\n'"$log"
  version="$(in_root splashride --version 2>&1)" || fail "splashride --version failed in the root: $version"
  [ "$version" = "splashride $(cat "$out/version")" ] || fail "splashride --version printed \"$version\""
  ride="$(in_root splashride --headless --autoplay 1:1 2>&1)" || fail "the ride failed in the root: $ride"
  grep -q '"finished": *true' <<<"$ride" || fail "the ride did not finish in the root: $ride"
  echo "package test: apt installed $name into a clean root of $(wc -w <<<"$pkgs") packages; rode Classic level 1: $ride"
  ;;

*) echo "package test: unknown step $step" >&2; exit 2 ;;
esac
