#!/usr/bin/env bash
# Opens and saves a font of each format with kfdraw (keys from a script): saved unchanged it
# is the same file; with one pixel changed it differs from the original in that pixel alone,
# as kfconvert reads both back. The BDF is one made by others (X11's 8x13 through pcf2bdf),
# which must keep all its characters and still be read by bdftopcf.
# Usage: kfdraw_formats_test.sh KFDRAW KFCONVERT
set -euo pipefail
kfdraw=$(realpath "$1")
kfconvert=$(realpath "$2")
debian_font=/usr/share/consolefonts/Uni2-VGA16.psf.gz
x11_font=/usr/share/fonts/X11/misc/8x13.pcf.gz
source "$(dirname "$0")/../support/e2e_prologue.sh"
need_files "$debian_font" "$x11_font"
need_commands pcf2bdf

cd "$work"
fail() {
  echo "FAIL: $*"
  exit 1
}
unpacked() { case "$1" in *.gz) gzip -dc "$1" ;; *) cat "$1" ;; esac; }
draw() {
  printf '%s\n' "$2" >keys
  KF_KEYS=keys "$kfdraw" "$1" 2>err || fail "kfdraw $1 ended with $? ($(cat err))"
}

cp "$debian_font" console.psf.gz
"$kfconvert" console.psf.gz plain.fnt
"$kfconvert" console.psf.gz plain.fnt.gz
"$kfconvert" --to psf2 console.psf.gz second.psf
"$kfconvert" console.psf.gz sheet.png
"$kfconvert" console.psf.gz text.yaff
pcf2bdf -o others.bdf "$x11_font"

for font in console.psf.gz plain.fnt plain.fnt.gz second.psf sheet.png text.yaff others.bdf; do
  cp "$font" "original-$font"
  draw "$font" "s q"
  cmp -s <(unpacked "original-$font") <(unpacked "$font") || fail "$font changed on an unchanged save"
  draw "$font" "<Space> s q"
  "$kfconvert" "original-$font" before.fnt
  "$kfconvert" "$font" after.fnt
  differences=$( (cmp -l before.fnt after.fnt || true) | wc -l)
  [ "$differences" = 1 ] || fail "$font: $differences bytes differ after one pixel, not 1"
  read -r offset old new < <(cmp -l before.fnt after.fnt)
  [ $((0$old ^ 0$new)) = $((0200)) ] || fail "$font: byte $offset changed by more than the pixel"
  echo "ok: $font"
done

# The BDF keeps every character and property; only glyph 32's lines changed.
[ "$(grep -c '^STARTCHAR' original-others.bdf)" = "$(grep -c '^STARTCHAR' others.bdf)" ] ||
  fail "others.bdf lost or gained characters"
changed=$(diff original-others.bdf others.bdf | grep -c '^[<>]' || true)
[ "$changed" -le 40 ] || fail "others.bdf changed in $changed lines"
diff <(sed -n '/^STARTPROPERTIES/,/^ENDPROPERTIES/p' original-others.bdf) \
  <(sed -n '/^STARTPROPERTIES/,/^ENDPROPERTIES/p' others.bdf) || fail "the properties changed"
if command -v bdftopcf >/dev/null; then
  bdftopcf -o others.pcf others.bdf || fail "bdftopcf cannot read the saved BDF"
fi
echo "PASS"
