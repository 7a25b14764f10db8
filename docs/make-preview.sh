#!/usr/bin/env bash
# Makes docs/preview.png with the suite itself: a custom font loaded into font block 1, the
# tall mode, a data table painted below row 25, and the card's picture taken by kfscreen png.
# usage: docs/make-preview.sh [BUILD_DIR]   (default build; needs python3 for the font)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export KF_ADAPTER=$work/adapter
PATH=$build/kfscreen:$build/tools/load:$build/tools/display:$build/tools/paint:$PATH
run() { setsid -w "$@" </dev/null; }  # no terminal: the tools' text lands on the card alone

kfscreen reset
run adaptercheck
run tallmode ON
run linecount
kfscreen font 0 "$work/rom8.fnt"

# Block 1: the sample font (the ROM's 8x8 letters in bold, four icons).
python3 "$root/docs/sample-font.py" "$work/rom8.fnt" "$work/custom.fnt"
run kfload "$work/custom.fnt" 0 255

# Rows 1 to 25 of the data table are screen rows 26 to 50.
python3 - "$work/table.dat" <<'PY'
import sys
records = [
    ("C", "", 15, 1, 2, 1, 79, 24),
    ("D", "", 15, 1, 2, 1, 79, 24),
    ("E", " font block 1 beside the ROM font ", 14, 1, 0, 1, 0, 1),
    ("T", "Bright foreground, font block 1:", 11, 1, 5, 4, 0, 4),
    ("T", "The quick brown fox jumps over the lazy dog 0123456789", 15, 1, 5, 5, 0, 5),
    ("T", "Normal foreground, ROM 8x8 font in block 0:", 3, 1, 5, 8, 0, 8),
    ("T", "The quick brown fox jumps over the lazy dog 0123456789", 7, 1, 5, 9, 0, 9),
    ("T", "Codes 1 to 4 in each block:", 3, 1, 5, 12, 0, 12),
    ("T", "\x01 \x02 \x03 \x04", 14, 1, 34, 12, 0, 12),
    ("T", "\x01 \x02 \x03 \x04", 6, 1, 44, 12, 0, 12),
    ("S", "", 7, 1, 5, 14, 38, 19),
    ("T", "single box, block 0", 7, 1, 7, 16, 0, 16),
    ("S", "", 15, 1, 42, 14, 75, 19),
    ("T", "single box, block 1", 15, 1, 44, 16, 0, 16),
]
for i, bg in enumerate(range(2, 8)):  # the backgrounds other than the blue under them
    records.append(("C", "", 15, bg, 5 + i * 12, 21, 16 + i * 12, 22))
with open(sys.argv[1], 'wb') as f:
    for command, text, *numbers in records:
        f.write(('"%s","%s",%s\r\n' % (command, text, ",".join(map(str, numbers)))).encode('latin-1'))
PY
run tablepaint "$work/table.dat"
kfscreen png "$root/docs/preview.png" --cursor-off
echo "wrote $root/docs/preview.png"
