#!/usr/bin/env bash
# The app's playlist parser side by side with the npm parsers @iptv/playlist and
# iptv-playlist-parser on the generated 200,000-entry playlist (bytes to catalog). Checks that
# ours is at least 10x faster than the faster of the two and peaks below its memory. Needs the
# release build:
#   cmake --preset release && cmake --build --preset release -j3 && bench/m3u_vs_node.sh
# The npm packages go to bench/node_scratch (ignored by git), the playlist to bench/data.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(dirname "$here")"
build="${BUILD:-$root/build/release}"
runs="${RUNS:-5}"
probe="$build/bin/catalog-probe"
data="$here/data"
scratch="$here/node_scratch"
[ -x "$probe" ] || { echo "no $probe: build the release preset first" >&2; exit 1; }
mkdir -p "$data" "$scratch"

# INPUTS=realistic: a playlist made apart from the test provider, with the attribute mix of large
# providers (bench/realistic_inputs.py); otherwise the test provider generator's.
if [ "${INPUTS:-generated}" = realistic ]; then
  playlist="$data/realistic-playlist.m3u"
  [ -f "$playlist" ] || python3 "$here/realistic_inputs.py" playlist "$playlist"
else
  playlist="$data/playlist-200k.m3u"
  [ -f "$playlist" ] || "$build/bin/m3u_bench" --write-playlist "$playlist"
fi

if [ ! -d "$scratch/node_modules/@iptv/playlist" ] || [ ! -d "$scratch/node_modules/iptv-playlist-parser" ]; then
  (cd "$scratch" && { [ -f package.json ] || npm init -y >/dev/null; } &&
    npm install --no-audit --no-fund @iptv/playlist@1.2.1 iptv-playlist-parser@0.15.2 >/dev/null)
fi
# Each script reads the file as text first, then times only the parse, as the probe does.
cat > "$scratch/playlist.mjs" <<'JS'
import { readFileSync } from 'node:fs';
import { parseM3U } from '@iptv/playlist';
const text = readFileSync(process.argv[2], 'utf8');
const t0 = performance.now();
const list = parseM3U(text);
const ms = Math.round(performance.now() - t0);
console.log(JSON.stringify({ items: list.channels.length, ms }));
JS
cat > "$scratch/parser.cjs" <<'JS'
const { readFileSync } = require('node:fs');
const parser = require('iptv-playlist-parser');
const text = readFileSync(process.argv[2], 'utf8');
const t0 = performance.now();
const list = parser.parse(text);
const ms = Math.round(performance.now() - t0);
console.log(JSON.stringify({ items: list.items.length, ms }));
JS

# run LABEL COMMAND...: median parse ms and median peak RSS (KiB) over $runs runs.
declare -A MS RSS WALL
run() {
  local label=$1; shift
  local times=() peaks=() walls=() out
  for _ in $(seq "$runs"); do
    out=$( { /usr/bin/time -v "$@" 2> /tmp/m3u_vs_node.time; } || true)
    times+=("$(grep -o '"ms":[0-9]*' <<<"$out" | cut -d: -f2 || true)")
    peaks+=("$(awk -F': ' '/Maximum resident/ {print $2}' /tmp/m3u_vs_node.time)")
    walls+=("$(awk -F': ' '/Elapsed \(wall clock\)/ {n = split($2, t, ":"); s = 0; for (i = 1; i <= n; i++) s = s * 60 + t[i]; printf "%.2f", s}' /tmp/m3u_vs_node.time)")
  done
  MS[$label]=$(printf '%s\n' "${times[@]}" | sort -n | sed -n "$(( (runs + 1) / 2 ))p")
  RSS[$label]=$(printf '%s\n' "${peaks[@]}" | sort -n | sed -n "$(( (runs + 1) / 2 ))p")
  WALL[$label]=$(printf '%s\n' "${walls[@]}" | sort -n | sed -n "$(( (runs + 1) / 2 ))p")
  printf '%-24s %8s ms %6s s %6s MiB   %s\n' "$label" "${MS[$label]:--}" "${WALL[$label]}" "$(( ${RSS[$label]} / 1024 ))" "$out"
}

echo "playlist: $(du -m "$playlist" | cut -f1) MB, $(grep -c '^#EXTINF' "$playlist") entries; $runs runs each, medians"
echo "columns: parse as the program reports it, whole process (wall), peak resident memory"
run "brintle" "$probe" m3u "$playlist"
run "@iptv/playlist" node "$scratch/playlist.mjs" "$playlist"
run "iptv-playlist-parser" node "$scratch/parser.cjs" "$playlist"

ours=${MS["brintle"]}
best=${MS["@iptv/playlist"]}
bestRss=${RSS["@iptv/playlist"]}
if [ "${MS["iptv-playlist-parser"]}" -lt "$best" ]; then best=${MS["iptv-playlist-parser"]}; bestRss=${RSS["iptv-playlist-parser"]}; fi
speed=$(python3 -c "print(f'{$best / max($ours, 1):.1f}')")
memory=$(python3 -c "print(f'{${RSS["brintle"]} / $bestRss:.2f}')")
echo "faster npm parser / ours: ${speed}x (need >= 10); our peak / its peak: ${memory} (need < 1)"
python3 -c "import sys; sys.exit(0 if $best >= 10 * max($ours, 1) and ${RSS["brintle"]} < $bestRss else 1)" &&
  echo "holds" || { echo "does NOT hold"; exit 1; }
