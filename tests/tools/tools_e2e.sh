#!/usr/bin/env bash
# The tools as a shell script runs them: real executables on a private adapter file, effects
# checked through kfscreen.
set -u
load_dir=$1 display_dir=$2 kfscreen=$3
source "$(dirname "$0")/e2e_common.sh"

"$kfscreen" reset
# A font whose glyph i is 16 copies of byte i.
write_code_font "$work/set.fnt"
"$kfscreen" font 1 "$work/before.fnt"

for fourth in "" "-e" "xyz"; do
  "$kfscreen" reset
  "$kfscreen" font 1 "$work/before.fnt"
  out=$(run kfload "$work/set.fnt" 128 64 $fourth); status=$?
  check "kfload 128 64 $fourth: status 0, nothing on stdout" "0:" "$status:$out"
  check "kfload 128 64 $fourth: dual mode on" "on 0x04" "$(info dual) $(info block_specifier)"
  "$kfscreen" font 1 "$work/after.fnt"
  expected=$(python3 - "$work/before.fnt" "$work/set.fnt" <<'PY'
import sys
before = bytearray(open(sys.argv[1], 'rb').read()); font = open(sys.argv[2], 'rb').read()
before[128 * 16:192 * 16] = font[0:64 * 16]
sys.stdout.write(before.hex())
PY
)
  check "kfload 128 64 $fourth: codes 128-191 from glyphs 0-63, the rest kept" "$expected" "$(xxd -p "$work/after.fnt" | tr -d '\n')"
done

run fontreset extra words; status=$?
check "fontreset: status 0, dual off" "0 off" "$status $(info dual)"
"$kfscreen" font 1 "$work/kept.fnt"
check "fontreset keeps block 1" "$(xxd -p "$work/after.fnt")" "$(xxd -p "$work/kept.fnt")"

"$kfscreen" reset
run adaptercheck
check "adaptercheck on a vga" "Video adaptor OK." "$("$kfscreen" show --plain | sed -n 1p)"
run tallmode on
check "tallmode on: 50 rows, cursor 5-7, emulation off" "50 5 7 off" \
  "$(info rows) $(info cursor_start) $(info cursor_end) $(info cursor_emulation)"
run linecount
check "linecount in the tall mode" "Total number of screen lines is:50" "$("$kfscreen" show --plain | sed -n 2p)"
run tallmode OFF
check "tallmode OFF: 25 rows of 8x16, cursor 6-7" "25 16 6 7 on" \
  "$(info rows) $(info char_height) $(info cursor_start) $(info cursor_end) $(info cursor_emulation)"

"$kfscreen" reset ega
run tallmode ON
check "tallmode ON on an ega: 43 rows" "43 8" "$(info rows) $(info char_height)"
run tallmode off
check "tallmode off on an ega: 8x14" "25 14" "$(info rows) $(info char_height)"
"$kfscreen" reset cga
run tallmode ON
check "tallmode ON on a cga: only the cursor" "25 6 7" "$(info rows) $(info cursor_start) $(info cursor_end)"

for kind in vga ega ega-mono mcga cga mda legacy; do
  "$kfscreen" reset "$kind"
  run tallmode ON; run linecount; run adaptercheck
  echo "$kind: $("$kfscreen" show --plain | sed -n '1p;2p' | tr '\n' '|')" >> "$work/reports"
done
check "linecount and adaptercheck for every kind" "vga: Total number of screen lines is:50|Video adaptor OK.|
ega: Total number of screen lines is:43|Video adaptor OK.|
ega-mono: Total number of screen lines is:43|Video adaptor OK.|
mcga: Total number of screen lines is:25|Video adaptor not compatible.|
cga: Total number of screen lines is:25|Video adaptor not compatible.|
mda: Total number of screen lines is:25|Video adaptor not compatible.|
legacy: Total number of screen lines is:25|Video adaptor not compatible.|" "$(cat "$work/reports")"

"$kfscreen" reset
run kfload "$work/none.fnt" 0 255; status=$?
check "kfload of a missing file" "0 ERROR: Font file \"$work/none.fnt\" not found." "$status $("$kfscreen" show --plain | sed -n 1p)"
cp "$work/set.fnt" "$work/ro.fnt"; chmod a-w "$work/ro.fnt"
run kfload "$work/ro.fnt" 0 255; status=$?
check "kfload of a read-only file" "0 ERROR: Font file \"$work/ro.fnt\" not found. off" \
  "$status $("$kfscreen" show --plain | sed -n 2p) $(info dual)"
head -c 4095 "$work/set.fnt" > "$work/short.fnt"
err=$(run kfload "$work/short.fnt" 0 255 2>&1 >/dev/null); status=$?
check "kfload of a 4095-byte file" "100 Runtime error 100 at read of font file $work/short.fnt. off" "$status $err $(info dual)"
run kfload "$work/set.fnt" 1; status=$?
check "kfload with two arguments shows the usage" "0 1 1" \
  "$status $("$kfscreen" show --plain | grep -c '^ZA-Zevo 1.00 - ') $("$kfscreen" show --plain | grep -c '^  -e = EGA display adapter$')"

printf 'garbage' > "$KF_ADAPTER"
err=$("$kfscreen" info 2>&1 >/dev/null)
check "a corrupt adapter file: a message and a fresh adapter" "1 vga 25" \
  "$(grep -c 'freshly powered VGA' <<<"$err") $(info adapter) $(info rows)"
rm -f "$KF_ADAPTER"; ln -s "$work/set.fnt" "$KF_ADAPTER"
err=$(run linecount 2>&1); status=$?
check "a planted symbolic link is refused" "1 1" "$status $(grep -c 'symbolic link' <<<"$err")"
cmp -s "$work/set.fnt" "$work/ro.fnt" || { echo "FAIL the link's target changed"; failures=$((failures + 1)); }

# On a terminal the text output appears as it is written; stdout stays empty.
rm -f "$KF_ADAPTER"
if command -v tmux >/dev/null; then
  "$kfscreen" reset
  sock=kf-tools-$$
  tmux -L "$sock" -f /dev/null new-session -d -x 100 -y 20 \
    "KF_ADAPTER=$KF_ADAPTER $display_dir/linecount > $work/stdout; KF_ADAPTER=$KF_ADAPTER $load_dir/kfload; sleep 30"
  for _ in $(seq 50); do
    tmux -L "$sock" capture-pane -p 2>/dev/null | grep -q 'EGA display adapter' && break
    sleep 0.1
  done
  pane=$(tmux -L "$sock" capture-pane -p)
  tmux -L "$sock" kill-server 2>/dev/null
  check "linecount on a terminal" "1" "$(grep -c '^Total number of screen lines is:25$' <<<"$pane")"
  check "kfload's usage on a terminal" "1 1" "$(grep -c '^ZA-Zevo 1.00 - ' <<<"$pane") $(grep -c '^  -e = EGA display adapter$' <<<"$pane")"
  check "nothing on stdout" "0" "$(stat -c %s "$work/stdout")"
else
  echo "skip terminal echo: tmux is not installed"
fi

echo "$failures failed"
[ "$failures" -eq 0 ]
