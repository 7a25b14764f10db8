#!/usr/bin/env python3
# The sample font of the pictures in docs/: the ROM's 8x8 letters in bold, line graphics as
# they are, four icons of our own, each glyph in the top half of its 16-line slot.
# usage: sample-font.py ROM_FONT_FILE OUT_FONT_FILE [--tall]   (ROM font: kfscreen font 0 in
# the tall mode; --tall draws each row twice, for the 16-line cells of the 25-row screen)
import sys
rom = open(sys.argv[1], 'rb').read()
icons = {
    1: [0xFE, 0x83, 0xBD, 0xBD, 0x81, 0xBD, 0xBD, 0xFF],  # floppy disk
    2: [0x00, 0x01, 0x03, 0x86, 0xCC, 0x78, 0x30, 0x00],  # tick
    3: [0x6C, 0x92, 0x82, 0x82, 0x44, 0x28, 0x10, 0x00],  # heart outline
    4: [0x54, 0xFE, 0x82, 0xBA, 0xBA, 0x82, 0xFE, 0x54],  # chip
}
out = bytearray()
for code in range(256):
    rows = list(rom[code * 16:code * 16 + 8])
    if code in icons:
        rows = icons[code]
    elif 0x21 <= code <= 0x7E:
        rows = [r | (r >> 1) for r in rows]
    if '--tall' in sys.argv[3:]:
        out += bytes(r for r in rows for _ in range(2))
    else:
        out += bytes(rows) + bytes(8)
open(sys.argv[2], 'wb').write(out)
