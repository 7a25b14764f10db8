#!/usr/bin/env bash
# Drives the real kfedit in a tmux terminal as a person would: pages, moves, toggles a pixel,
# copies the glyph, previews, saves, spoils the set, reloads it and quits; then compares the
# saved file and checks that the terminal was given back as it was.
# Usage: kfedit_tmux_test.sh KFEDIT KFSCREEN
set -euo pipefail
kfedit=$(realpath "$1")
kfscreen=$(realpath "$2")
source "$(dirname "$0")/../support/e2e_prologue.sh"
need_commands tmux
source "$(dirname "$0")/../support/tmux_pane.sh"

"$kfscreen" reset
"$kfscreen" font 0 "$work/font.fnt"  # the card's own 8x16 font, so glyphs have shapes to see

start_pane kfedit "$kfedit" font.fnt

byte_at() { od -An -tu1 -j"$2" -N1 "$1" | tr -d ' '; }
# A pixel row of the grid as the editor draws it.
grid_row() {
  local row=$1 byte=$2 cells=""
  for ((mask = 128; mask > 0; mask /= 2)); do
    if ((byte & mask)); then cells+="■"; else cells+=" "; fi
  done
  printf '      %-2s │%s│' "$row" "$cells"
}

# Pixel row 3, column 2 of character 33 is byte 16 * 33 + 2, bit 6.
old=$(byte_at "$work/font.fnt" 530)
new=$((old ^ 64))

wait_for "Commands: Copy Goto Load Preview Save Quit"
wait_for "RU-Dadu 1.00 - Copyright (c) 2026 the kfont developers"
wait_for "Character Set Name : font.fnt"

keys PageDown Down Down Right Space
wait_for "Current Character  :  33 (!)"
wait_for "Cursor Position    : 2, 3"
wait_for "$(grid_row 3 "$new")"

# Copy the edited 33 (the offered source) over 65.
keys c
wait_for "Copy From Character # (0-255):33"
keys Enter
wait_for "Copy To Character # (0-255):"
keys 6 5 Enter
wait_for "Commands: Copy Goto Load Preview Save Quit"

# The preview shows the unsaved set through font block 1; afterwards the editor screen,
# colours included, is back as it was.
before=$(tm capture-pane -e -p -t "$pane")
keys p
wait_for "Press any key to continue..."
wait_for " 65:!  66:B  67:C"
keys x
for ((i = 0; i < 50; i++)); do
  [ "$(tm capture-pane -e -p -t "$pane")" = "$before" ] && break
  sleep 0.1
done
[ "$(tm capture-pane -e -p -t "$pane")" = "$before" ] || fail "the editor screen did not come back as it was"

# Save under a new name, undo the pixel in memory, and load the saved set back.
keys s
wait_for "Save:font.fnt"
keys M-d
keys -l out.fnt
keys Enter
wait_for "Character Set Name : out.fnt"
keys Space
wait_for "$(grid_row 3 "$old")"
keys l
wait_for "Load:"
keys -l out.fnt
keys Enter
wait_for "$(grid_row 3 "$new")"

keys q
wait_for "Quit: Are you sure? (Y/N)"
keys y
wait_for "kfedit has ended"

cp "$work/font.fnt" "$work/expected.fnt"
printf "\\$(printf '%03o' "$new")" | dd of="$work/expected.fnt" bs=1 seek=530 conv=notrunc status=none
dd if="$work/expected.fnt" of="$work/expected.fnt" bs=1 skip=528 seek=1040 count=16 conv=notrunc status=none
cmp "$work/expected.fnt" "$work/out.fnt" || fail "out.fnt is not the set that was saved"
[ "$(cat "$work/status")" = 0 ] || fail "kfedit ended with status $(cat "$work/status")"
cmp -s "$work/stty.before" "$work/stty.after" || fail "the terminal settings were not given back"
[ "$(tm display -p -t "$pane" '#{alternate_on} #{cursor_flag}')" = "0 1" ] ||
  fail "the terminal is left in the alternate screen or without a cursor"
echo "PASS"
