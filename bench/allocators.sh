#!/usr/bin/env bash
# The same parser benches and whole-process reads with each allocator the programs can link.
# Each build folder is a release build configured with one choice, e.g.
#   cmake --preset release -B build/rel-system -DBRINTLE_ALLOCATOR=system
#   cmake --build build/rel-system --target catalog-probe m3u_bench xmltv_bench xtream_parse_bench library_load_bench
# Usage: bench/allocators.sh BUILD_DIR...   (RUNS=5 whole-process runs per input)
# A folder named "NAME+hugetlb" runs BUILD_DIR NAME with glibc's huge pages set in the environment,
# which is what the programs used to do by starting themselves a second time.
set -euo pipefail

runs=${RUNS:-5}
here=$(cd "$(dirname "$0")" && pwd)
data="$here/data"
playlist="$data/realistic-playlist.m3u"
guide="$data/realistic-guide.xml"
lists="$data/realistic-lists"
[ -f "$playlist" ] || python3 "$here/realistic_inputs.py" playlist "$playlist"
[ -f "$guide" ] || python3 "$here/realistic_inputs.py" guide "$guide"
[ -d "$lists" ] || { mkdir -p "$lists" && python3 "$here/realistic_inputs.py" xtream "$lists"; }

median() { sort -n | awk '{v[NR]=$1} END {print v[int((NR+1)/2)]}'; }

# Whole process: median wall seconds and median peak MiB over $runs runs.
whole() {
  local walls=() peaks=()
  for _ in $(seq "$runs"); do
    local out
    out=$( { /usr/bin/time -f "%e %M" "$@" >/dev/null; } 2>&1 | tail -1)
    walls+=("${out% *}")
    peaks+=("${out#* }")
  done
  printf '%s s, %s MiB' "$(printf '%s\n' "${walls[@]}" | median)" \
    "$(printf '%s\n' "${peaks[@]}" | median | awk '{printf "%.0f", $1/1024}')"
}

bench_ms() { # program filter: median of the medians it prints, ms
  "$1" --benchmark_filter="$2" --benchmark_format=csv 2>/dev/null | grep '_median"' | cut -d, -f3 | median
}

for choice in "$@"; do
  build=${choice%+hugetlb}
  bin="$build/bin"
  (
    [ "$choice" = "$build" ] || export GLIBC_TUNABLES=glibc.malloc.hugetlb=1
    echo "== $choice ($(uptime | sed 's/.*load average: //'))"
    echo "  playlist, whole process: $(whole "$bin/catalog-probe" m3u "$playlist")"
    echo "  guide, whole process:    $(whole "$bin/catalog-probe" xmltv "$guide" --from 0 --to 4102444800)"
    echo "  player API, whole:       $(whole "$bin/catalog-probe" xtream-dir "$lists")"
    echo "  m3u_bench:               $(bench_ms "$bin/m3u_bench" .) ms"
    echo "  xmltv_bench window:      $(bench_ms "$bin/xmltv_bench" AppWindow/0) ms"
    echo "  xtream_parse_bench:      $("$bin/xtream_parse_bench" --benchmark_format=csv 2>/dev/null | grep BM_ParseCatalog | cut -d, -f3) ms"
    echo "  library_load_bench:      $("$bin/library_load_bench" 2>&1 | grep -E 'ms to the loaded' | sed 's/ RSS when.*//' | tr '\n' ';')"
  )
done
