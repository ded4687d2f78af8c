#!/usr/bin/env bash
# The app's guide parser side by side with the npm parsers @iptv/xmltv and epg-parser on the
# generated ~100 MB guide, each reading the whole guide (window 1970-2100). Checks that ours is
# at least 6x faster than the faster of the two and peaks under a quarter of its memory, and that
# a gzip bomb is refused in bounded memory. Needs the release build:
#   cmake --preset release && cmake --build --preset release -j3 && bench/xmltv_vs_node.sh
# The npm packages go to bench/node_scratch (ignored by git), the guides to bench/data.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(dirname "$here")"
build="${BUILD:-$root/build/release}"
runs="${RUNS:-3}"
probe="$build/bin/catalog-probe"
data="$here/data"
scratch="$here/node_scratch"
[ -x "$probe" ] || { echo "no $probe: build the release preset first" >&2; exit 1; }
mkdir -p "$data" "$scratch"

# INPUTS=realistic: a guide made apart from the test provider, with the element mix of large
# providers (bench/realistic_inputs.py); otherwise the test provider generator's.
if [ "${INPUTS:-generated}" = realistic ]; then
  guide="$data/realistic-guide.xml"
  [ -f "$guide" ] || python3 "$here/realistic_inputs.py" guide "$guide"
  window=(--from 1797552000 --to 1797667200)
else
  guide="$data/guide.xml"
  [ -f "$guide" ] || "$build/bin/xmltv_bench" --write-guide "$guide"
  window=(--from 1767484800 --to 1767600000)
fi
[ -f "$guide.gz" ] || gzip -k -6 "$guide"
bomb="$data/bomb.xml.gz"
if [ ! -f "$bomb" ]; then
  # Small elements, so that it is the size of the whole that trips, not one long text.
  { printf '<tv>'; yes '<p/>' | head -c $((1100 * 1024 * 1024)) || true; printf '</tv>'; } | gzip -6 > "$bomb"
fi

if [ ! -d "$scratch/node_modules/@iptv/xmltv" ] || [ ! -d "$scratch/node_modules/epg-parser" ]; then
  (cd "$scratch" && { [ -f package.json ] || npm init -y >/dev/null; } &&
    npm install --no-audit --no-fund @iptv/xmltv@1.0.1 epg-parser@0.5.0 >/dev/null)
fi
# Each script reads the file as text first, then times only the parse, as the probe does.
cat > "$scratch/iptv.mjs" <<'JS'
import { readFileSync } from 'node:fs';
import { parseXmltv } from '@iptv/xmltv';
const text = readFileSync(process.argv[2], 'utf8');
const t0 = performance.now();
const doc = parseXmltv(text);
const ms = Math.round(performance.now() - t0);
console.log(JSON.stringify({ channels: doc.channels.length, programmes: doc.programmes.length, ms }));
JS
cat > "$scratch/epg.cjs" <<'JS'
const { readFileSync } = require('node:fs');
const parser = require('epg-parser');
const text = readFileSync(process.argv[2], 'utf8');
const t0 = performance.now();
const doc = parser.parse(text);
const ms = Math.round(performance.now() - t0);
console.log(JSON.stringify({ channels: doc.channels.length, programmes: doc.programs.length, ms }));
JS

# run LABEL COMMAND...: median parse ms and median peak RSS (KiB) over $runs runs.
declare -A MS RSS WALL OUT
run() {
  local label=$1; shift
  local times=() peaks=() walls=() out
  for _ in $(seq "$runs"); do
    out=$( { /usr/bin/time -v "$@" 2> /tmp/xmltv_vs_node.time; } || true)
    times+=("$(grep -o '"ms":[0-9]*' <<<"$out" | cut -d: -f2 || true)")
    peaks+=("$(awk -F': ' '/Maximum resident/ {print $2}' /tmp/xmltv_vs_node.time)")
    walls+=("$(awk -F': ' '/Elapsed \(wall clock\)/ {n = split($2, t, ":"); s = 0; for (i = 1; i <= n; i++) s = s * 60 + t[i]; printf "%.2f", s}' /tmp/xmltv_vs_node.time)")
  done
  MS[$label]=$(printf '%s\n' "${times[@]}" | sort -n | sed -n "$(( (runs + 1) / 2 ))p")
  RSS[$label]=$(printf '%s\n' "${peaks[@]}" | sort -n | sed -n "$(( (runs + 1) / 2 ))p")
  WALL[$label]=$(printf '%s\n' "${walls[@]}" | sort -n | sed -n "$(( (runs + 1) / 2 ))p")
  OUT[$label]=$out
  printf '%-30s %8s ms %6s s %6s MiB   %s\n' "$label" "${MS[$label]:--}" "${WALL[$label]}" "$(( ${RSS[$label]} / 1024 ))" "$out"
}

whole=(--from 0 --to 4102444800)
echo "guide: $(du -mL "$guide" | cut -f1) MB, $(grep -c '<programme ' "$guide") programmes; $runs runs each, medians"
echo "columns: parse as the program reports it, whole process (wall), peak resident memory"
run "brintle (plain)" "$probe" xmltv "$guide" "${whole[@]}"
run "brintle (gzip)" "$probe" xmltv "$guide.gz" "${whole[@]}"
run "brintle (app window)" "$probe" xmltv "$guide" "${window[@]}"
run "@iptv/xmltv" node "$scratch/iptv.mjs" "$guide"
# epg-parser is several times slower than @iptv/xmltv; EPG_PARSER=0 leaves it out of a run.
if [ "${EPG_PARSER:-1}" != 0 ]; then
  run "epg-parser" node --max-old-space-size=8192 "$scratch/epg.cjs" "$guide"
fi
runs=1 run "gzip bomb (1.1 GiB inflated)" "$probe" xmltv "$bomb"

ours=${MS["brintle (plain)"]}
best=${MS["@iptv/xmltv"]}
bestRss=${RSS["@iptv/xmltv"]}
if [ -n "${MS["epg-parser"]:-}" ] && [ "${MS["epg-parser"]}" -lt "$best" ]; then best=${MS["epg-parser"]}; bestRss=${RSS["epg-parser"]}; fi
speed=$(python3 -c "print(f'{$best / $ours:.1f}')")
memory=$(python3 -c "print(f'{${RSS["brintle (plain)"]} / $bestRss:.2f}')")
echo "faster npm parser / ours: ${speed}x (need >= 6); our peak / its peak: ${memory} (need < 0.25)"
python3 -c "import sys; sys.exit(0 if $best >= 6 * $ours and ${RSS["brintle (plain)"]} * 4 < $bestRss else 1)" &&
  grep -Eq 'too large|could not be read' <<<"${OUT["gzip bomb (1.1 GiB inflated)"]}" && echo "holds" || { echo "does NOT hold"; exit 1; }
