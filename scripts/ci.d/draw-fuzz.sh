#!/usr/bin/env bash
# Fuzzes kfdraw's way into a font (gzip, format by name and content, the readers, the save
# and the reading back) for a short while.
set -euo pipefail
cd "$(dirname "$0")/../.."
seconds=${KF_FUZZ_SECONDS:-20}
source scripts/fuzz-build.sh
fuzz_build plain font_open_fuzz
dir=$fuzz_dir
corpus="$dir/font_open_fuzz-corpus"
mkdir -p "$corpus"
# Seeds: a raw font of 8 rows, a PSF1 header, a gzip member and the start of a BDF.
{ printf '\000'; head -c 2048 /dev/zero; } >"$corpus/raw"
{ printf '\001\066\004\000\010'; head -c 2048 /dev/zero; } >"$corpus/psf"
{ printf '\000'; head -c 256 /dev/zero | gzip -c; } >"$corpus/gzip"
printf '\002STARTFONT 2.1\nFONTBOUNDINGBOX 8 8 0 -2\nCHARS 0\nENDFONT\n' >"$corpus/bdf"
"$dir/tests/draw/font_open_fuzz" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=1024 \
  -artifact_prefix="$dir/font_open_fuzz-" "$corpus" 2>&1 | tail -n 1
