#!/usr/bin/env bash
# The phases of the program's start up to its first frame, in milliseconds since the process
# began: runs the release program RUNS times (after one run that is not counted, to warm the
# file cache) on an X display with software OpenGL and fresh data folders, waits for its first
# frame, ends it and prints the median of each phase with the fastest and slowest run.
#   bench/start_phases.sh [BUILD_DIR] [RUNS]          (build/release, 5)
# DISPLAY is used when set, otherwise a private Xvfb is started. The rest of the environment
# passes through to the program (GLIBC_TUNABLES, for example).
set -euo pipefail
export LC_ALL=C
build=${1:-build/release}
runs=${2:-5}
program="$build/bin/brintle"
[ -x "$program" ] || { echo "start_phases: no program at $program (cmake --build --preset release --target brintle)" >&2; exit 2; }
[[ "$runs" =~ ^[1-9][0-9]*$ ]] || { echo "start_phases: RUNS is a whole number above 0, not $runs" >&2; exit 2; }
driver=/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so
[ -f "$driver" ] || { echo "start_phases: the software OpenGL driver $driver is missing" >&2; exit 2; }

scratch=$(mktemp -d)
xvfb=""
pid=""
cleanup() {
  [ -z "$pid" ] || kill "$pid" 2>/dev/null || true
  [ -z "$xvfb" ] || kill "$xvfb" 2>/dev/null || true
  rm -rf "$scratch"
}
trap cleanup EXIT

if [ -z "${DISPLAY:-}" ]; then
  for n in $(seq 90 120); do
    [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] && continue
    Xvfb ":$n" -screen 0 1600x1000x24 -nolisten tcp >"$scratch/xvfb.log" 2>&1 &
    xvfb=$!
    export DISPLAY=":$n"
    for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X$n" ] && break; sleep 0.1; done
    break
  done
  [ -n "$xvfb" ] || { echo "start_phases: no free display number for Xvfb" >&2; exit 1; }
fi

# One start: prints "phase ms" lines once the first frame is on the screen.
start_once() {
  local home="$scratch/home" err="$scratch/err"
  rm -rf "$home"
  mkdir -p "$home/data" "$home/config" "$home/cache" "$home/run"
  chmod 700 "$home/run"
  HOME="$home" XDG_DATA_HOME="$home/data" XDG_CONFIG_HOME="$home/config" XDG_CACHE_HOME="$home/cache" \
    XDG_RUNTIME_DIR="$home/run" QT_QPA_PLATFORM=xcb LD_PRELOAD="$driver" \
    bash -c 'BRINTLE_START_PHASES=$EPOCHREALTIME exec "$0"' "$program" >/dev/null 2>"$err" &
  pid=$!
  for _ in $(seq 600); do
    grep -q '^brintle start: first frame ' "$err" && break
    kill -0 "$pid" 2>/dev/null || { echo "start_phases: the program ended before its first frame:" >&2; cat "$err" >&2; exit 1; }
    sleep 0.05
  done
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  pid=""
  grep -q '^brintle start: first frame ' "$err" || { echo "start_phases: no first frame within 30 s" >&2; exit 1; }
  sed -n 's/^brintle start: //p' "$err"
}

echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
start_once >/dev/null
for run in $(seq "$runs"); do
  start_once | sed "s/^/$run /"
done >"$scratch/phases"
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"

python3 - "$scratch/phases" "$runs" <<'PY'
import statistics, sys
runs = int(sys.argv[2])
values = {}  # in the order the phases were first reached
for line in open(sys.argv[1]):
    run, rest = line.rstrip("\n").split(" ", 1)
    phase, ms = rest.rsplit(" ", 1)
    values.setdefault(phase, []).append(int(ms))
rows = sorted(((statistics.median(v), i, min(v), max(v), len(v), p) for i, (p, v) in enumerate(values.items())))
print(f"{'phase':<32} {'median ms':>9} {'min':>6} {'max':>6}  (runs: {runs})")
for median, _, low, high, count, phase in rows:
    note = "" if count == runs else f"  (in {count} runs)"
    print(f"{phase:<32} {median:>9g} {low:>6} {high:>6}{note}")
PY
