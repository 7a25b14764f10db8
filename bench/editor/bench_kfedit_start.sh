#!/usr/bin/env bash
# Times kfedit from its start to its first full screen on a pseudo-terminal (80x25, xterm),
# against a process that does nothing on the same terminal. Prints figures; passes or fails
# nothing. The timing helper is compiled on the spot.
# Usage: bench/editor/bench_kfedit_start.sh [BUILD_DIR] [RUNS]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-build}
runs=${2:-50}
kfedit=$(realpath "$build/editor/kfedit")
kfscreen=$build/kfscreen/kfscreen
for tool in "$kfedit" "$kfscreen"; do
  [ -x "$tool" ] || { echo "missing $tool: build first (scripts/build.sh $build)" >&2; exit 2; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export KF_ADAPTER=$work/adapter
export TERM=xterm-256color
"$kfscreen" reset
"$kfscreen" font 0 "$work/font.fnt"
c++ -std=c++20 -O2 -o "$work/first_screen" "$here/first_screen.cpp" -lutil
"$work/first_screen" "$kfedit" "$work/font.fnt" "$runs"
