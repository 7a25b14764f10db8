#!/usr/bin/env bash
# Times kfconvert writing a 256-glyph font as OTB and as TrueType (outlines and strike, plain
# and 9-dot) as whole processes, beside fonttosfnt making its OTB of the same glyphs from our
# BDF, and prints the medians. The OTB should take no longer than fonttosfnt's.
# Usage: bench/convert/bench_sfnt.sh [BUILD_DIR] [RUNS] [FONT]
set -euo pipefail
build=${1:-build}
runs=${2:-100}
font=${3:-/usr/share/consolefonts/Lat15-VGA16.psf.gz}
kfconvert=$build/tools/convert/kfconvert
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$kfconvert" "$font" "$work/font.bdf" 2>/dev/null

# Median wall time of one run, in microseconds, over $runs runs.
median_us() {
  local samples=()
  for ((i = 0; i < runs; i++)); do
    local start end
    start=$(date +%s%N)
    "$@" </dev/null >/dev/null 2>&1
    end=$(date +%s%N)
    samples+=($(((end - start) / 1000)))
  done
  printf '%s\n' "${samples[@]}" | sort -n | sed -n "$((runs / 2 + 1))p"
}

# Prints one figure and keeps it in $last.
report() {
  local name=$1
  shift
  last=$(median_us "$@")
  printf '%-38s %8s us\n' "$name" "$last"
}

report "/bin/true (a process start)" /bin/true
report "kfconvert FONT x.otb" "$kfconvert" "$font" "$work/x.otb"
ours=$last
report "kfconvert FONT x.ttf" "$kfconvert" "$font" "$work/x.ttf"
report "kfconvert --dots 9 FONT x.ttf" "$kfconvert" --dots 9 "$font" "$work/n.ttf"
if command -v fonttosfnt >/dev/null; then
  report "fonttosfnt -o x.otb x.bdf" fonttosfnt -o "$work/t.otb" "$work/font.bdf"
  awk -v a="$ours" -v b="$last" 'BEGIN { printf "OTB time, ours / fonttosfnt'"'"'s: %.2f\n", a / b }'
else
  echo "fonttosfnt is not installed (xfonts-utils)"
fi
