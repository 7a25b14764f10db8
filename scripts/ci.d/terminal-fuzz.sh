#!/usr/bin/env bash
# Fuzzes the terminal key parser and the KF_KEYS script parser for a short while each.
set -euo pipefail
cd "$(dirname "$0")/../.."
seconds=${KF_FUZZ_SECONDS:-20}
source scripts/fuzz-build.sh
fuzz_build plain key_parser_fuzz key_script_fuzz
dir=$fuzz_dir
for fuzzer in key_parser_fuzz key_script_fuzz; do
  corpus="$dir/$fuzzer-corpus"
  mkdir -p "$corpus"
  printf '\033[A\033OB\033[5~\033\033[<0;10;5M\303\251' >"$corpus/seed"
  printf '\001\033[6;20;10t\033[?63;4c\032x' >"$corpus/seed-answers"
  printf '\001\033[?1036;2$y\033P>|XTerm(379)\033\\\033[6;16;8t\033_Gi=31;OK\033\\\033[?62;4c' \
    >"$corpus/seed-all-answers"
  printf '\001\033[6;16\377;8t\033_Gi=31;O\377K\033\\\033P>|x\033[A\033_G\007' >"$corpus/seed-late-pieces"
  printf 'Q y 65 "my font.fnt" <Up> <Alt-D> <F10> <Ctrl-C>\n' >"$corpus/seed-script"
  "$dir/tests/terminal/$fuzzer" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=1024 \
    -artifact_prefix="$dir/$fuzzer-" "$corpus" 2>&1 | tail -n 1
done
