#!/usr/bin/env bash
# Checks that the game's sources stay readable: no source file over 25 KB and no function over 60 lines.
# Reflection tables (ENG_REFLECT bodies) are lists of fields, not logic, and are left out of the function rule; so
# are shader sources in raw strings and the tests (a test that walks a whole journey reads best in one piece).
# Prints every file or function over the limit and exits 1 if any is.
# Usage: scripts/check_sizes.sh [SOURCE_DIR, default the repository]
set -euo pipefail
cd "${1:-$(dirname "$0")/..}"
max_bytes=25600 max_lines=60
# Every folder of the game's own code (the build folders are not read); the tests are held to the file size only.
mapfile -t files < <(find . \( -path ./tests -o -path './build*' -o -path ./.git -o -path ./docs -o -path ./data \) -prune \
                       -o \( -name '*.cpp' -o -name '*.h' \) -print | sed 's|^\./||' | sort)
mapfile -t tests < <(find tests \( -name '*.cpp' -o -name '*.h' \) 2>/dev/null | sort)
status=0
for f in "${files[@]}" "${tests[@]}"; do
  size=$(stat -c %s "$f")
  if [ "$size" -gt "$max_bytes" ]; then
    echo "$f: $size bytes (at most $max_bytes)"
    status=1
  fi
done
# A function is a brace opened at namespace level after a closing parenthesis; it ends where that brace closes.
# Comments, string and character literals and raw strings are blanked first so that their braces do not count.
long=$(awk -v max="$max_lines" '
FNR == 1 { depth = 0; ns = 0; infn = 0; head = ""; comment = 0; raw = 0 }
{
  s = $0
  if (raw) { if (index(s, ")\"") == 0) next; s = substr(s, index(s, ")\"") + 2); raw = 0 }
  if (comment) { if (index(s, "*/") == 0) next; s = substr(s, index(s, "*/") + 2); comment = 0 }
  gsub(/\\\\/, "", s); gsub(/\\"/, "", s); gsub(/\\'\''/, "", s)
  if (match(s, /R"[^(]*\(/) && index(substr(s, RSTART), ")\"") == 0) { s = substr(s, 1, RSTART - 1); raw = 1 }
  gsub(/"[^"]*"/, "\"\"", s); gsub(/'\''[^'\'']*'\''/, "0", s)
  sub(/\/\/.*/, "", s)
  while (match(s, /\/\*/)) {
    rest = substr(s, RSTART + 2)
    if (index(rest, "*/") == 0) { s = substr(s, 1, RSTART - 1); comment = 1; break }
    s = substr(s, 1, RSTART - 1) " " substr(rest, index(rest, "*/") + 2)
  }
  n = length(s)
  for (i = 1; i <= n; i++) {
    c = substr(s, i, 1)
    if (c == "{") {
      if (!infn && depth == ns) {
        h = head " " substr(s, 1, i - 1)
        if (h ~ /namespace[^;]*$/ || h ~ /extern ""[ ]*$/) { ns++; depth++; continue }
        if (h ~ /\)[^;]*$/ && h !~ /(struct|class|enum|union)[^()]*$/ && h !~ /=[^()]*$/ && h !~ /ENG_REFLECT/) {
          infn = 1; start = FNR; fdepth = depth
        }
      }
      depth++
    } else if (c == "}") {
      depth--
      if (depth < ns) ns = depth
      if (infn && depth == fdepth) {
        infn = 0
        if (FNR - start + 1 > max) print FILENAME ":" start ": a function of " FNR - start + 1 " lines (at most " max ")"
      }
    }
  }
  if (s ~ /[;{}][ \t]*$/ || s ~ /^[ \t]*#/) head = ""; else head = head " " s
}' "${files[@]}")
if [ -n "$long" ]; then echo "$long"; status=1; fi
exit $status
