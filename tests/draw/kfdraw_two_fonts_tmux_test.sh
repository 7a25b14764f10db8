#!/usr/bin/env bash
# The real kfdraw in a tmux terminal with two of Debian's console fonts: a range of glyphs
# dragged over the table in the first is copied into the second after Tab, both are saved.
# Then the ways out that are not the user's choice: SIGTERM and SIGHUP with unsaved changes
# keep the font beside its file (NAME.save, then NAME.save.1) and give the terminal and card
# back, and a terminal that goes away (the tmux server killed) keeps it too.
# Usage: kfdraw_two_fonts_tmux_test.sh KFDRAW KFSCREEN
set -euo pipefail
kfdraw=$(realpath "$1")
kfscreen=$(realpath "$2")
first_font=/usr/share/consolefonts/Uni2-VGA16.psf.gz
second_font=/usr/share/consolefonts/Lat15-VGA16.psf.gz
source "$(dirname "$0")/../support/e2e_prologue.sh"
need_commands tmux python3
need_files "$first_font" "$second_font"
source "$(dirname "$0")/../support/tmux_pane.sh"

"$kfscreen" reset
"$kfscreen" info >"$work/card.before"
cp "$first_font" "$work/a.psf.gz"
cp "$second_font" "$work/b.psf.gz"

sgr() { tm send-keys -t "$pane" -H $(printf '\033[<%s' "$1" | od -An -tx1); }
# Glyph K of the table on the screen: row 4 + K / 16, column 45 + 2 (K % 16).
cell() { echo "$((45 + 2 * ($1 % 16)));$((4 + $1 / 16))"; }
kfdraw_pid() { pgrep -P "$(tm display -p -t "$pane" '#{pane_pid}')" -x kfdraw; }
card_given_back() {
  "$kfscreen" info >"$work/card.after"
  cmp -s "$work/card.before" "$work/card.after" || fail "the card was not given back as found"
}

start_pane kfdraw "$kfdraw" a.psf.gz b.psf.gz
wait_for "Font 1: a.psf.gz"
# A drag over the table from A (65) to Z (90), copied; in the second font pasted at a (97).
sgr "0;$(cell 65)M"
sgr "32;$(cell 70)M"
sgr "32;$(cell 90)M"
sgr "0;$(cell 90)m"
wait_for "Glyph  65 0x41"
keys c Tab
wait_for "Font 2: b.psf.gz"
keys g
wait_for "Go to glyph"
keys 97 Enter
wait_for "Glyph  97 0x61"
keys v
wait_for "Font 2: b.psf.gz *"
keys s
wait_for "Saved b.psf.gz"
keys Tab
wait_for "Font 1: a.psf.gz"
keys Space s
wait_for "Saved a.psf.gz"
keys q
wait_for "kfdraw has ended"
[ "$(cat "$work/status")" = 0 ] || fail "kfdraw ended with status $(cat "$work/status")"
cmp -s "$work/stty.before" "$work/stty.after" || fail "the terminal settings were not given back"
card_given_back

# Glyphs 97-122 of b are now a's 65-90 (the first half, after a's 4-byte header).
python3 - "$first_font" "$work/b.psf.gz" "$work/a.psf.gz" <<'PY' || fail "the range did not arrive whole"
import gzip, sys
original, copied, saved = (gzip.open(p).read() for p in sys.argv[1:4])
glyph = lambda data, g: data[4 + g * 16:4 + (g + 1) * 16]
assert all(glyph(copied, 97 + i) == glyph(original, 65 + i) for i in range(26)), "range"
# The glyph shown is shared: the pixel went into a's glyph 97, the only change there.
at = 4 + 97 * 16
assert saved[at] == original[at] ^ 0x80, "the pixel drawn in the first font"
assert saved[:at] + saved[at + 1:] == original[:at] + original[at + 1:], "a elsewhere unchanged"
PY
if command -v psfxtable >/dev/null; then
  gzip -dc "$second_font" >"$work/b.original.psf"
  gzip -dc "$work/b.psf.gz" >"$work/b.saved.psf"
  psfxtable -i "$work/b.original.psf" -ot "$work/b.original.table"
  psfxtable -i "$work/b.saved.psf" -ot "$work/b.saved.table" || fail "psfxtable cannot read b"
  cmp -s "$work/b.original.table" "$work/b.saved.table" || fail "b's Unicode table changed"
fi

# SIGTERM, then SIGHUP, with one pixel unsaved each time.
expect_kept() {  # SIGNAL STATUS COPY
  tm kill-server 2>/dev/null || true
  rm -f "$work/status"
  start_pane kfdraw "$kfdraw" a.psf.gz
  wait_for "Pixel 1,1    a.psf.gz"
  keys Down Space
  wait_for "a.psf.gz *"
  kill "-$1" "$(kfdraw_pid)"
  wait_for "kfdraw has ended"
  [ "$(cat "$work/status")" = "$2" ] || fail "kfdraw ended with status $(cat "$work/status") on SIG$1"
  wait_for "the unsaved changes of a.psf.gz are in $3"
  cmp -s "$work/stty.before" "$work/stty.after" || fail "the terminal settings were not given back"
  card_given_back
  [ "$(gzip -dc "$work/$3" | od -An -tu1 -j $((4 + 32 * 16 + 1)) -N1 | tr -d ' ')" = 128 ] ||
    fail "$3 does not hold the unsaved pixel"
}
expect_kept TERM 143 a.psf.gz.save
expect_kept HUP 129 a.psf.gz.save.1
[ "$(gzip -dc "$work/a.psf.gz" | od -An -tu1 -j $((4 + 32 * 16 + 1)) -N1 | tr -d ' ')" = 0 ] ||
  fail "the file itself was changed"

# The terminal itself goes away.
tm kill-server
rm -f "$work/status"
start_pane kfdraw "$kfdraw" a.psf.gz
wait_for "Pixel 1,1    a.psf.gz"
keys Down Space
wait_for "a.psf.gz *"
tm kill-server
for ((i = 0; i < 50; i++)); do
  [ -e "$work/a.psf.gz.save.2" ] && break
  sleep 0.1
done
[ -e "$work/a.psf.gz.save.2" ] || { ls "$work"; echo "FAIL: no copy kept when the terminal went away"; exit 1; }
sleep 0.5
card_given_back
echo "PASS"
