#!/usr/bin/env bash
# First parse in a fresh process, side by side, on the generated 135,000-item catalog:
#   catalog-probe xtream-dir: the six player API list bodies, JSON bytes to Catalog
#   node: JSON.parse alone of the same six bodies (already read and decoded)
# Each side runs RUNS times in a new process; the medians are compared and the script fails
# unless the catalog parse is at least twice as fast.
# Usage: bench/xtream_vs_node.sh [BUILD_DIR] [RUNS]   (BUILD_DIR defaults to build/release)
set -euo pipefail

build=${1:-build/release}
runs=${2:-7}
probe="$build/bin/catalog-probe"
writer="$build/bin/xtream_parse_bench"
for program in "$probe" "$writer"; do
  [ -x "$program" ] || { echo "missing $program: cmake --preset release && cmake --build --preset release -j3" >&2; exit 1; }
done
command -v node >/dev/null || { echo "node is not installed" >&2; exit 1; }

dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
# INPUTS=realistic: lists made apart from the test provider, with the field mix of large providers
# (bench/realistic_inputs.py); otherwise the test provider generator's.
if [ "${INPUTS:-generated}" = realistic ]; then
  python3 "$(dirname "$0")/realistic_inputs.py" xtream "$dir"
else
  "$writer" --write-lists "$dir"
fi
bytes=$(cat "$dir"/*.json | wc -c)

cat > "$dir/parse.js" <<'JS'
const fs = require('fs');
const names = ['get_live_categories', 'get_live_streams', 'get_vod_categories',
               'get_vod_streams', 'get_series_categories', 'get_series'];
const texts = names.map(n => fs.readFileSync(`${process.argv[2]}/${n}.json`, 'utf8'));
const start = process.hrtime.bigint();
let count = 0;
for (const text of texts) count += JSON.parse(text).length;
const ms = Number(process.hrtime.bigint() - start) / 1e6;
console.log(JSON.stringify({ items: count, ms }));
JS

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
field() { sed -E "s/.*\"$1\":([0-9.]+).*/\\1/"; }

ours=() theirs=() ourWall=() theirWall=() peak=0
for _ in $(seq "$runs"); do
  out=$(/usr/bin/time -f "%e %M" -o "$dir/rss" "$probe" xtream-dir "$dir")
  ours+=("$(echo "$out" | field ms)")
  ourWall+=("$(tail -1 "$dir/rss" | cut -d' ' -f1)")
  rss=$(tail -1 "$dir/rss" | cut -d' ' -f2); [ "$rss" -gt "$peak" ] && peak=$rss
  theirs+=("$(/usr/bin/time -f "%e" -o "$dir/wall" node "$dir/parse.js" "$dir" | field ms)")
  theirWall+=("$(tail -1 "$dir/wall")")
done
items=$(echo "$out" | sed -E 's/^\{"live":([0-9]+),"movie":([0-9]+),"series":([0-9]+).*/\1 \2 \3/' | awk '{ print $1 + $2 + $3 }')

ours_ms=$(printf '%s\n' "${ours[@]}" | median)
node_ms=$(printf '%s\n' "${theirs[@]}" | median)
ratio=$(awk -v a="$node_ms" -v b="$ours_ms" 'BEGIN { printf "%.2f", (b > 0) ? a / b : 0 }')
echo "catalog: $items items, $bytes bytes, $runs fresh processes each"
echo "catalog-probe xtream-dir (JSON bytes to Catalog): median ${ours_ms} ms  [${ours[*]}]  peak RSS $((peak / 1024)) MiB"
echo "node JSON.parse alone:                             median ${node_ms} ms  [${theirs[*]}]"
echo "whole process, wall: ours $(printf '%s\n' "${ourWall[@]}" | median) s, node (read, decode, parse) $(printf '%s\n' "${theirWall[@]}" | median) s"
echo "speed-up: ${ratio}x"
awk -v r="$ratio" 'BEGIN { exit (r >= 2) ? 0 : 1 }' || { echo "slower than twice node's speed" >&2; exit 1; }
