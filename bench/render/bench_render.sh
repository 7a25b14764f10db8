#!/usr/bin/env bash
# Prints how long `kfscreen png` takes on a full 80x50 screen, and how much of a core the live
# window uses while nothing changes (with the cursor blinking, and with nothing on the screen
# that moves). Figures only: it passes or fails nothing.
# usage: bench/render/bench_render.sh [BUILD_DIR]   (default build, as scripts/build.sh makes it)
# KF_BENCH_RUNS (50) and KF_BENCH_IDLE_SECONDS (10) change the number of runs and the idle time.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
kfscreen=$build/kfscreen/kfscreen
writer=$build/tests/render/screen_writer
tallmode=$build/tools/display/tallmode
runs=${KF_BENCH_RUNS:-50}
idle_seconds=${KF_BENCH_IDLE_SECONDS:-10}

cpu_ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }  # user + system time of a process

measure_window() {  # label
  "$kfscreen" window --timeout $((idle_seconds + 10)) 2>"$KF_ADAPTER.window-errors" &
  local pid=$! hz before after
  hz=$(getconf CLK_TCK)
  sleep 1.5
  if ! kill -0 "$pid" 2>/dev/null; then
    wait "$pid" || true
    echo "  $1: the window did not stay open: $(cat "$KF_ADAPTER.window-errors")"
    return
  fi
  before=$(cpu_ticks "$pid")
  sleep "$idle_seconds"
  after=$(cpu_ticks "$pid")
  kill "$pid"
  wait "$pid" || true
  local permille=$(((after - before) * 1000 / hz / idle_seconds))
  printf '  %s: %d.%d%% of a core (%d ticks of 1/%d s in %d s)\n' "$1" $((permille / 10)) $((permille % 10)) \
    $((after - before)) "$hz" "$idle_seconds"
}

window_bench() {
  echo "kfscreen window, idle for $idle_seconds s (display ${DISPLAY:-none}, SDL driver ${SDL_VIDEODRIVER:-default}):"
  measure_window "cursor blinking"
  "$writer" --hide-cursor
  measure_window "nothing that moves"
}

# Run again inside a display of its own: the window's half only.
if [ "${KF_BENCH_WINDOW_ONLY:-}" = 1 ]; then
  window_bench
  exit 0
fi

for tool in "$kfscreen" "$writer" "$tallmode"; do
  [ -x "$tool" ] || { echo "missing $tool: build $build first (scripts/build.sh)" >&2; exit 1; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export KF_ADAPTER=$work/adapter

"$kfscreen" reset
setsid -w "$tallmode" ON </dev/null
"$writer" --busy
info() { "$kfscreen" info | sed -n "s/^$1=//p"; }
echo "screen: $(info adapter) $(info columns)x$(info rows), every cell another code and colour"

times=()
for ((i = 0; i < runs; i++)); do
  start=${EPOCHREALTIME/[.,]/}
  "$kfscreen" png "$work/shot.png"
  end=${EPOCHREALTIME/[.,]/}
  times+=($((10#$end - 10#$start)))
done
sorted=($(printf '%s\n' "${times[@]}" | sort -n))
ms() { printf '%d.%03d' $(($1 / 1000)) $(($1 % 1000)); }
echo "kfscreen png, $runs runs, whole process (start, map, render, write $(stat -c %s "$work/shot.png") bytes):"
echo "  min $(ms "${sorted[0]}") ms, median $(ms "${sorted[$((runs / 2))]}") ms, max $(ms "${sorted[$((runs - 1))]}") ms"

if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  window_bench
elif command -v xvfb-run >/dev/null; then
  KF_BENCH_WINDOW_ONLY=1 xvfb-run --auto-servernum --server-args="-screen 0 1024x768x24" bash "$0" "$build"
else
  echo "kfscreen window: no display and no xvfb-run (Debian package xvfb): not measured"
fi
