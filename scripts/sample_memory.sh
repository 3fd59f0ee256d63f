#!/usr/bin/env bash
# Runs a command under /usr/bin/time -v while sampling the memory map of its process every half second.
# Usage: scripts/sample_memory.sh PREFIX COMMAND [ARGS...]
# Writes PREFIX.time (the report of /usr/bin/time) and PREFIX.maps: the resident memory by mapping (kB, name;
# mappings of 1 MB or more, and a TOTAL line) at the largest sample. Exits with the command's status.
# scripts/bench.sh runs it for the windowed ride.
set -u
prefix="$1"
shift
/usr/bin/time -v -o "$prefix.time" "$@" &
timer=$!
best=0
while kill -0 "$timer" 2>/dev/null; do
  game=$(pgrep -P "$timer" | head -1)
  if [ -n "$game" ] && awk '/^[0-9a-f]+-[0-9a-f]+ /{n=$6; if(n=="") n="[anon]"} /^Rss:/{r[n]+=$2; t+=$2}
       END{for(k in r) if (r[k] >= 1024) printf "%d %s\n", r[k], k; printf "%d TOTAL\n", t}' "/proc/$game/smaps" \
       >"$prefix.sample" 2>/dev/null; then
    now=$(sed -n 's/ TOTAL$//p' "$prefix.sample")
    if [ "${now:-0}" -gt "$best" ]; then
      best=$now
      sort -rn "$prefix.sample" >"$prefix.maps"
    fi
  fi
  sleep 0.5
done
wait "$timer"
