#!/usr/bin/env bash
# X11's 6x13 in the real kfdraw in a UTF-8 tmux terminal: the grid and status line at its own
# width; text typed into the sample line as UTF-8 ("ABC", "é", "DEF", "€", "GH"): é is the
# font's, € it lacks is refused with a bell, the text around it intact; a glyph shows in the
# table as the character it stands for. Then one pixel set and the font saved as BDF:
# bdftopcf compiles it, and FreeType reads glyphs 6 wide, the same as the original's but for
# that pixel.
# Usage: kfdraw_unicode_tmux_test.sh KFDRAW FREETYPE_CELLS
set -euo pipefail
kfdraw=$(realpath "$1")
cells=$(realpath "$2")
x11_font=/usr/share/fonts/X11/misc/6x13-ISO8859-1.pcf.gz
source "$(dirname "$0")/../support/e2e_prologue.sh"
need_commands tmux bdftopcf
need_files "$x11_font"
source "$(dirname "$0")/../support/tmux_pane.sh"
cp "$x11_font" "$work/six.pcf.gz"
cd "$work"

start_pane kfdraw env LANG=C.UTF-8 "$kfdraw" six.pcf.gz
tm pipe-pane -o -t "$pane" "cat >> $work/output"
wait_for "Glyph  32 0x20 U+0020   6x13   Pixel 1,1"
screen | grep -qF "    1 2 3 4 5 6"$'\n' || screen | grep -q "^    1 2 3 4 5 6 *$" || fail "the grid is not 6 wide"
keys Right Right Right Right Right
wait_for "Pixel 6,1 "
keys Right
wait_for "Pixel 1,1 " # round after the sixth column

bells() { tr -cd '\a' <"$work/output" | wc -c; }
keys t M-d
wait_for "Sample text:"
keys -l "ABC"
keys -l "é"
keys -l "DEF"
sleep 0.3
before=$(bells)
keys -l "€"
keys -l "GH"
wait_for "Sample text: ABCéDEFGH"
after=$(bells)
[ "$after" -gt "$before" ] || fail "no bell for €"
keys Enter
wait_for "Sample:  ABCéDEFGH"

# Glyph 65 gains pixel (1, 2), and the font is saved as BDF.
keys g
wait_for "Go to glyph"
keys -l "65"
keys Enter Right Space w
wait_for "Save as:"
keys M-d
keys -l "six.bdf"
keys Enter
wait_for "Saved six.bdf"
keys q
wait_for "$ended_line"
[ "$(cat status)" = 0 ] || fail "kfdraw ended with $(cat status)"

grep -q '^BBX 8' six.bdf && fail "a glyph box is 8 wide"
grep -q '^DWIDTH 6 0' six.bdf || fail "no advance of 6"
bdftopcf -o six2.pcf six.bdf || fail "bdftopcf refused the saved BDF"
"$cells" six.pcf.gz >before.txt
"$cells" six2.pcf >after.txt
# Every glyph of the saved font is 6 wide, and the same as the original's character but for
# that pixel; those the original lacks (code page 437's others) are blank.
grep -q 'advance [^6]' after.txt && fail "a glyph of the saved font is not 6 wide"
grep -q 'outside the cell' after.txt && fail "ink outside the cell"
awk 'NR == FNR { if (/^U\+/) code = $1; else cells[code] = cells[code] $0 "\n"; next }
     /^U\+/ { code = $1; next } { mine[code] = mine[code] $0 "\n" }
     END { for (c in mine) if (c in cells ? mine[c] != cells[c] : mine[c] ~ /@/) print c }' \
  before.txt after.txt >changed
[ "$(cat changed)" = "U+0041" ] || fail "the glyphs that changed: $(tr '\n' ' ' <changed)"
diff <(sed -n '/^U+0041 /,/^U+0042 /p' before.txt) <(sed -n '/^U+0041 /,/^U+0042 /p' after.txt) |
  grep '^[<>]' >rows || true
[ "$(wc -l <rows)" = 2 ] || fail "A changed in more than one row: $(cat rows)"
old=$(sed -n 's/^< *//p' rows)
new=$(sed -n 's/^> *//p' rows)
differing=0
for ((i = 0; i < ${#old}; i++)); do [ "${old:i:1}" = "${new:i:1}" ] || differing=$((differing + 1)); done
[ "$differing" = 1 ] && [ "${new:1:1}" = "@" ] || fail "A's row went from $old to $new"
echo "ok"
