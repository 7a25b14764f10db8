#!/usr/bin/env bash
# Scanlines across whole fonts made by others, with kfdraw (keys from a script): a row inserted
# above, deleted at and duplicated at row 3 of one of Debian's 512-glyph console fonts and of
# X11's 8x13 as BDF. kbd's psfxtable must read each PSF saved with its Unicode table as it was,
# both halves must hold the rows expected; bdftopcf must read each BDF saved, and FreeType
# (through kfconvert's reading of the PCF bdftopcf made) must give glyphs of the new height
# equal to the originals with the row changed.
# Usage: kfdraw_rows_test.sh KFDRAW KFCONVERT
set -euo pipefail
kfdraw=$(realpath "$1")
kfconvert=$(realpath "$2")
debian_font=/usr/share/consolefonts/Uni2-VGA14.psf.gz
x11_font=/usr/share/fonts/X11/misc/8x13.pcf.gz
source "$(dirname "$0")/../support/e2e_prologue.sh"
need_files "$debian_font" "$x11_font"
need_commands pcf2bdf bdftopcf psfxtable python3

cd "$work"
fail() {
  echo "FAIL: $*"
  exit 1
}
draw() {
  printf '%s\n' "$2" >keys
  KF_KEYS=keys "$kfdraw" "$1" 2>err || fail "kfdraw $1 ended with $? ($(cat err))"
}

# Glyph rows with row 3 inserted blank above, deleted, or duplicated: HEIGHT COUNT OP IN OUT,
# IN and OUT plain glyph rows (OUT's rows HEIGHT +- 1 each); with CELL instead of COUNT, 256
# glyphs centred in 16-row cells as kfconvert writes a raw font.
cat >rows.py <<'PY'
import sys
height, op = int(sys.argv[1]), sys.argv[3]
cell = sys.argv[2] == "CELL"
count = 256 if cell else int(sys.argv[2])
data = open(sys.argv[4], "rb").read()
new = height - 1 if op == "-" else height + 1
out = bytearray()
for g in range(count):
    at = g * 16 + (16 - height) // 2 if cell else g * height
    rows = list(data[at:at + height])
    if op == "+": rows = rows[:2] + [0] + rows[2:]
    elif op == "-": rows = rows[:2] + rows[3:]
    else: rows = rows[:3] + [rows[2]] + rows[3:]
    if cell:
        above = (16 - new) // 2
        rows = [0] * above + rows + [0] * (16 - new - above)
    out += bytes(rows)
open(sys.argv[5], "wb").write(out)
PY
# A PSF1's header bytes, its glyphs and its table: FILE -> FILE.header FILE.glyphs FILE.table
cat >psf1.py <<'PY'
import sys
data = open(sys.argv[1], "rb").read()
assert data[:2] == b"\x36\x04", "no PSF1"
count = 512 if data[2] & 1 else 256
size = count * data[3]
open(sys.argv[1] + ".header", "wb").write(data[:4])
open(sys.argv[1] + ".glyphs", "wb").write(data[4:4 + size])
open(sys.argv[1] + ".table", "wb").write(data[4 + size:])
PY

gzip -dc "$debian_font" >original.psf
python3 psf1.py original.psf
psfxtable -i original.psf -ot original.psf.utable
pcf2bdf -o original.bdf "$x11_font"
# kfconvert reads BDF and PCF through FreeType and writes a raw font centred in 16 rows.
"$kfconvert" original.bdf original-bdf.fnt

for op in + - =; do
  case $op in +) name=insert new_psf=15 new_bdf=14 ;; -) name=delete new_psf=13 new_bdf=12 ;;
    =) name=duplicate new_psf=15 new_bdf=14 ;; esac

  cp "$debian_font" "$name.psf.gz"
  draw "$name.psf.gz" "<Down> <Down> $op s q"
  gzip -dc "$name.psf.gz" >"$name.psf"
  python3 psf1.py "$name.psf"
  [ "$(od -An -tu1 -j3 -N1 "$name.psf" | tr -d ' ')" = "$new_psf" ] ||
    fail "$name.psf's header does not say $new_psf rows"
  cmp -s original.psf.table "$name.psf.table" || fail "$name.psf's Unicode table changed"
  psfxtable -i "$name.psf" -ot "$name.psf.utable" || fail "psfxtable cannot read $name.psf"
  cmp -s original.psf.utable "$name.psf.utable" || fail "psfxtable reads another table from $name.psf"
  python3 rows.py 14 512 "$op" original.psf.glyphs expected.glyphs
  cmp -s expected.glyphs "$name.psf.glyphs" || fail "$name.psf: the glyphs of both halves are not as expected"

  cp original.bdf "$name.bdf"
  draw "$name.bdf" "<Down> <Down> $op s q"
  bdftopcf -o "$name.pcf" "$name.bdf" || fail "bdftopcf cannot read $name.bdf"
  "$kfconvert" "$name.pcf" "$name-pcf.fnt"
  grep -q "^FONTBOUNDINGBOX 8 $new_bdf " "$name.bdf" || fail "$name.bdf's box is not $new_bdf rows"
  ascent=$(sed -n 's/^FONT_ASCENT //p' "$name.bdf") descent=$(sed -n 's/^FONT_DESCENT //p' "$name.bdf")
  [ $((ascent + descent)) = "$new_bdf" ] || fail "$name.bdf's ascent and descent make $((ascent + descent)) rows"
  python3 rows.py 13 CELL "$op" original-bdf.fnt expected-bdf.fnt
  cmp -s expected-bdf.fnt "$name-pcf.fnt" || fail "$name.pcf's glyphs are not the originals with the row changed"
  [ "$(grep -c '^STARTCHAR' original.bdf)" = "$(grep -c '^STARTCHAR' "$name.bdf")" ] ||
    fail "$name.bdf lost or gained characters"
  echo "ok: $name"
done
echo "PASS"
