#!/usr/bin/env bash
# Hostile guides against the app's guide reader, through catalog-probe: time and peak memory of
# each refusal beside a run on a tiny guide. Fixtures go to bench/data.
#   cmake --preset release && cmake --build --preset release -j3 --target catalog-probe &&
#   bench/guide_bombs.sh            (BUILD=build/dev for the sanitizer build)
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(dirname "$here")"
build="${BUILD:-$root/build/release}"
probe="$build/bin/catalog-probe"
data="$here/data"
[ -x "$probe" ] || { echo "no $probe: build catalog-probe first" >&2; exit 1; }
mkdir -p "$data"

tiny="$data/tiny-guide.xml"
printf '<tv><channel id="a"><display-name>A</display-name></channel><programme start="20250307110000 +0000" stop="20250307120000 +0000" channel="a"><title>T</title></programme></tv>' >"$tiny"
nested="$data/nested-bomb.xml.gz" # 8 MiB of start tags that never close
[ -f "$nested" ] || { printf '<tv>'; yes '<a>' | tr -d '\n' | head -c $((8 * 1024 * 1024)) || true; } | gzip -9 >"$nested"
empties="$data/empty-bomb.xml.gz" # 16.8 million empty elements
[ -f "$empties" ] || { printf '<tv>'; yes '<a/>' | tr -d '\n' | head -c $((16800000 * 4)) || true; printf '</tv>'; } | gzip -9 >"$empties"
huge="$data/empty-bomb-1g.xml.gz" # 1 GB of them
[ -f "$huge" ] || { printf '<tv>'; yes '<a/>' | tr -d '\n' | head -c 1000000000 || true; printf '</tv>'; } | gzip -9 >"$huge"

printf '| guide | gzip bytes | result | s | peak MiB |\n|---|---|---|---|---|\n'
for f in "$tiny" "$nested" "$empties" "$huge"; do
  out=$( { /usr/bin/time -f '%e %M' "$probe" xmltv "$f" --from 0 --to 4102444800 2>"$data/time.txt" || true; } | head -c 200)
  read -r secs kb < <(tail -n 1 "$data/time.txt")
  printf '| %s | %s | %s | %s | %s |\n' "$(basename "$f")" "$(stat -c %s "$f")" "$out" "$secs" "$((kb / 1024))"
done
