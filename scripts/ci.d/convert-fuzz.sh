#!/usr/bin/env bash
# Fuzzes each font reader briefly under the sanitizers (about a minute in all); a crash, a
# hang, an allocation past the limit or a font whose rows do not match its size ends it non-zero.
set -euo pipefail
cd "$(dirname "$0")/../.."
seconds=${KF_FUZZ_SECONDS:-11}
readers=(psf bitmap png yaff gzip)
source scripts/fuzz-build.sh
fuzz_build sanitized kfconvert $(printf 'font_%s_fuzz ' "${readers[@]}")
dir=$fuzz_dir
kfconvert="$dir/tools/convert/kfconvert"
seeds="$dir/convert-fuzz-seeds"
rm -rf "$seeds" && mkdir -p "$seeds"
# Seeds: a font of each format written by kfconvert, a console font, and a cut-short PSF2.
head -c 4096 /dev/urandom >"$seeds/font.fnt"
for ending in psf psf.gz bdf png yaff; do "$kfconvert" "$seeds/font.fnt" "$seeds/font.$ending"; done
"$kfconvert" --to psf2 "$seeds/font.fnt" "$seeds/font.psf2"
printf '\162\265\112\206\0\0\0\0\040\0\0\0\001\0\0\0\0\0\0\200\020\0\0\0\020\0\0\0\010\0\0\0' >"$seeds/huge.psf2"
bdftopcf -o "$seeds/font.pcf" "$seeds/font.bdf" 2>/dev/null || true
# A 44-byte PNG whose tEXt chunk claims 2^31 - 1 bytes.
printf '\211PNG\r\n\032\n\0\0\0\rIHDR\0\0\0\200\0\0\001\0\001\003\0\0\0A7\354\344\177\377\377\377tEXtabc' >"$seeds/hostile.png"
declare -A seedsFor=([psf]="font.psf font.psf2 huge.psf2" [bitmap]="font.bdf font.pcf" [png]="font.png hostile.png"
                     [yaff]="font.yaff" [gzip]="font.psf.gz")
for reader in "${readers[@]}"; do
  corpus="$dir/convert-fuzz-corpus-$reader"
  mkdir -p "$corpus"
  for seed in ${seedsFor[$reader]}; do
    [ -e "$seeds/$seed" ] || continue
    if [ "$reader" = bitmap ]; then
      # The first byte picks the reader: even for BDF, odd for PCF.
      case "$seed" in *.pcf) prefix='\001' ;; *) prefix='\000' ;; esac
      { printf "$prefix"; cat "$seeds/$seed"; } >"$corpus/seed-$seed"
    else
      cp "$seeds/$seed" "$corpus/seed-$seed"
    fi
  done
  echo "== font_${reader}_fuzz for ${seconds}s"
  ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
    "$dir/tests/fonts/font_${reader}_fuzz" -max_total_time="$seconds" -timeout=10 \
    -rss_limit_mb=1024 -malloc_limit_mb=256 -artifact_prefix="$dir/" "$corpus"
done
