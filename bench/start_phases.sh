#!/usr/bin/env bash
# The phases of the program's start up to its first frame, in milliseconds since the process
# began: starts the program RUNS times (after one start that is not counted, to warm the file
# cache) on an X display with software OpenGL and fresh data folders, waits for its first frame,
# ends it and prints the median of each phase with the fastest and slowest start.
#   RUNS=5 bench/start_phases.sh [BUILD_DIR ...]          (build/release)
# Several build folders (a copy of the program from before a change, for example, with its lib
# folder beside it) are started in turn, one start of each per round, so that they share the
# machine's load alike; each gets a column. DISPLAY is used when set, otherwise a private Xvfb is
# started. The rest of the environment passes through to the program (GLIBC_TUNABLES, for example).
set -euo pipefail
export LC_ALL=C
runs=${RUNS:-5}
builds=("$@")
[ ${#builds[@]} -gt 0 ] || builds=(build/release)
for build in "${builds[@]}"; do
  [ -x "$build/bin/brintle" ] || { echo "start_phases: no program at $build/bin/brintle (cmake --build --preset release --target brintle)" >&2; exit 2; }
done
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
    { [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ]; } && continue
    Xvfb ":$n" -screen 0 1600x1000x24 -nolisten tcp >"$scratch/xvfb.log" 2>&1 &
    xvfb=$!
    export DISPLAY=":$n"
    for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X$n" ] && break; sleep 0.1; done
    break
  done
  [ -n "$xvfb" ] || { echo "start_phases: no free display number for Xvfb" >&2; exit 1; }
fi

# One start of the program in $1: prints "phase ms" lines once its first frame is on the screen.
start_once() {
  local program="$1/bin/brintle" home="$scratch/home" err="$scratch/err"
  rm -rf "$home"
  mkdir -p "$home/data" "$home/config" "$home/cache" "$home/run"
  chmod 700 "$home/run"
  # The clock is read in the shell that then becomes the program, so the phases count from exec.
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
for build in "${builds[@]}"; do start_once "$build" >/dev/null; done
for _ in $(seq "$runs"); do
  for i in "${!builds[@]}"; do
    start_once "${builds[$i]}" | sed "s/^/$i /"
  done
done >"$scratch/phases"
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"

python3 - "$scratch/phases" "$runs" "${builds[@]}" <<'PY'
import statistics, sys
path, runs, builds = sys.argv[1], int(sys.argv[2]), sys.argv[3:]
values = {}  # phase -> build -> ms of each start, phases in the order first reached
for line in open(path):
    build, rest = line.rstrip("\n").split(" ", 1)
    phase, ms = rest.rsplit(" ", 1)
    values.setdefault(phase, {}).setdefault(int(build), []).append(int(ms))
def cell(ms):
    if not ms:
        return "-"
    note = "" if len(ms) == runs else f" ({len(ms)} starts)"
    return f"{statistics.median(ms):g} ({min(ms)}-{max(ms)}){note}"
order = sorted(values, key=lambda p: (statistics.median(values[p].get(0, [1e9])), list(values).index(p)))
print(f"median ms since the process began, fastest-slowest in brackets; {runs} starts each")
print("| phase | " + " | ".join(builds) + " |")
print("|---|" + "---|" * len(builds))
for phase in order:
    print(f"| {phase} | " + " | ".join(cell(values[phase].get(i, [])) for i in range(len(builds))) + " |")
PY
