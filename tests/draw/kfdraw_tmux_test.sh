#!/usr/bin/env bash
# Drives the real kfdraw in a tmux terminal with real SGR mouse reports (a click, a drag along
# a row, a right-click, the wheel) and keys, on one of Debian's 512-glyph console fonts; then
# checks that the saved font differs from the original only in the pixels drawn, and that the
# terminal (mouse reporting included) and the card were given back.
# Usage: kfdraw_tmux_test.sh KFDRAW KFSCREEN
set -euo pipefail
kfdraw=$(realpath "$1")
kfscreen=$(realpath "$2")
debian_font=/usr/share/consolefonts/Uni2-VGA16.psf.gz
source "$(dirname "$0")/../support/e2e_prologue.sh"
need_commands tmux
need_files "$debian_font"
source "$(dirname "$0")/../support/tmux_pane.sh"

"$kfscreen" reset
"$kfscreen" info >"$work/card.before"
cp "$debian_font" "$work/font.psf.gz"

start_pane kfdraw "$kfdraw" font.psf.gz

# Bytes as the terminal would send them for the mouse: ESC [ < button ; column ; row M or m.
sgr() { tm send-keys -t "$pane" -H $(printf '\033[<%s' "$1" | od -An -tx1); }
# Pixel (row, column) of the grid on the screen: row 3 + r, column 5 + 2 (c - 1).
at() { echo "$((5 + 2 * ($2 - 1)));$((3 + $1))"; }

wait_for "Glyph  32 0x20 U+0020"  # and whatever else the font's table gives it
wait_for "8x16   Pixel 1,1    font.psf.gz"
[ "$(tm display -p -t "$pane" '#{mouse_sgr_flag}')" = 1 ] || fail "SGR mouse reporting is not on"

# A click on pixel (1, 1); a drag along row 2 from column 1 to 8, with cells skipped as a
# quick hand would; a right-click on (2, 4) clears that one.
sgr "0;$(at 1 1)M"
sgr "0;$(at 1 1)m"
wait_for " 1 │██· · · · · · · │"
sgr "0;$(at 2 1)M"
sgr "32;$(at 2 3)M"
sgr "32;$(at 2 6)M"
sgr "32;$(at 2 8)M"
sgr "0;$(at 2 8)m"
wait_for " 2 │████████████████│"
sgr "2;$(at 2 4)M"
sgr "2;$(at 2 4)m"
wait_for " 2 │██████· ████████│"
wait_for "Pixel 4,2    font.psf.gz *"

# The wheel: on to 33 and back; a click in the table picks 65; Shift+Down on it and undo.
sgr "65;60;10M"
wait_for "Glyph  33 0x21"
sgr "64;60;10M"
wait_for "Glyph  32 0x20"
keys u
wait_for " 2 │████████████████│"
keys C-r
wait_for " 2 │██████· ████████│"

keys s
wait_for "Saved font.psf.gz"
screen | head -n 1 | grep -q 'font.psf.gz$' || fail "the unsaved mark stayed after the save"
keys q
wait_for "kfdraw has ended"

[ "$(cat "$work/status")" = 0 ] || fail "kfdraw ended with status $(cat "$work/status")"
cmp -s "$work/stty.before" "$work/stty.after" || fail "the terminal settings were not given back"
[ "$(tm display -p -t "$pane" '#{alternate_on} #{cursor_flag} #{mouse_any_flag} #{mouse_sgr_flag}')" = "0 1 0 0" ] ||
  fail "the terminal is left in the alternate screen, without a cursor or reporting the mouse"
"$kfscreen" info >"$work/card.after"
cmp -s "$work/card.before" "$work/card.after" || fail "the card was not given back as found"

# Glyph 32 of the font's first half is bytes 516 on (after the 4-byte header), blank in the
# original: row 1 gains its first pixel, row 2 all but the fourth.
gzip -dc "$debian_font" >"$work/original.psf"
gzip -dc "$work/font.psf.gz" >"$work/saved.psf"
cmp -l "$work/original.psf" "$work/saved.psf" >"$work/differences" || true
printf '%s\n' "517 0 200" "518 0 357" | diff - <(tr -s ' ' <"$work/differences" | sed 's/^ //') ||
  fail "the saved font differs from the original elsewhere than in the pixels drawn"
# kbd's psfxtable reads the same Unicode table out of both.
if command -v psfxtable >/dev/null; then
  psfxtable -i "$work/original.psf" -ot "$work/table.original"
  psfxtable -i "$work/saved.psf" -ot "$work/table.saved" || fail "psfxtable cannot read the saved font"
  cmp -s "$work/table.original" "$work/table.saved" || fail "the Unicode table changed"
fi
echo "PASS"
