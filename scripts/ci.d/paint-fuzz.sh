#!/usr/bin/env bash
# Fuzzes the data table reader and painter for about a minute under the sanitizers; a crash,
# a hang or a write past the screen ends it non-zero.
set -euo pipefail
cd "$(dirname "$0")/../.."
seconds=${KF_FUZZ_SECONDS:-60}
source scripts/fuzz-build.sh
fuzz_build sanitized data_table_fuzz
dir=$fuzz_dir
corpus="$dir/paint-fuzz-corpus"
mkdir -p "$corpus"
# Seeds: one of each command on the tall screen, and a table cut inside a record.
printf '\001"T","text",14,1,1,1,0,0\r\n"E","centre",0,0,0,2,0,0\r\n"S","",7,1,2,3,9,6\r\n' >"$corpus/seed-commands"
printf '\000"D","",15,1,10,2,70,12\r\n"C","",14,1,$A,-3,+20,4\r\n"X","",1,1,1,1,1,1\r\n\032' >"$corpus/seed-more"
printf '\003"T","cut",14,1' >"$corpus/seed-cut"
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  "$dir/tests/paint/data_table_fuzz" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=1024 \
  -artifact_prefix="$dir/" "$corpus"
