#!/usr/bin/env bash
# Bytes sent to the terminal and time per pixel toggle, kfdraw beside kfedit, on a
# pseudo-terminal (80x25, xterm; the nearest standard glyphs, or KF_GRAPHICS=sixel or kitty for
# pictures, at the card's own 9x16 cells). A picture's first screen is the whole picture; a
# toggle after it sends only what changed.
# Prints figures; passes or fails nothing. The driver is compiled on the spot.
# Usage: bench/draw/bench_kfdraw_toggle.sh [BUILD_DIR] [TOGGLES]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-build}
toggles=${2:-200}
kfdraw=$(realpath "$build/draw/kfdraw")
kfedit=$(realpath "$build/editor/kfedit")
kfscreen=$build/kfscreen/kfscreen
for tool in "$kfdraw" "$kfedit" "$kfscreen"; do
  [ -x "$tool" ] || { echo "missing $tool: build first (scripts/build.sh $build)" >&2; exit 2; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export KF_ADAPTER=$work/adapter
export TERM=xterm-256color KF_GRAPHICS=${KF_GRAPHICS:-text}
"$kfscreen" reset
"$kfscreen" font 0 "$work/font.fnt"
c++ -std=c++20 -O2 -o "$work/toggle_bench" "$here/toggle_bench.cpp" -lutil
"$work/toggle_bench" "$kfdraw" "$kfedit" "$work/font.fnt" "$toggles"
