#!/usr/bin/env python3
"""Compares a terminal's screenshot with the card's picture (kfscreen png), pixel by pixel.

usage: compare_shot.py SHOT.png CARD.png scale S X Y   the picture at scale S, its top left at
                                                       X,Y, black around it
       compare_shot.py SHOT.png CARD.png cells CW CH GW GH
                                                       each GWxGH card cell on a CWxCH cell
Each screenshot pixel is taken to the nearest colour of the card's palette first (terminals
round sixel colours, given in percent). Prints the differences; exits 1 when there are any.
"""
import subprocess
import sys

PALETTE = [(0, 0, 0), (0, 0, 170), (0, 170, 0), (0, 170, 170), (170, 0, 0), (170, 0, 170),
           (170, 85, 0), (170, 170, 170), (85, 85, 85), (85, 85, 255), (85, 255, 85),
           (85, 255, 255), (255, 85, 85), (255, 85, 255), (255, 255, 85), (255, 255, 255)]


def read(path):
    data = subprocess.run(['pngtopnm', path], capture_output=True, check=True).stdout
    fields, at = [], 0
    while len(fields) < 4:
        while data[at:at + 1].isspace():
            at += 1
        end = at
        while not data[end:end + 1].isspace():
            end += 1
        fields.append(data[at:end])
        at = end
    pixels = data[at + 1:]
    if fields[0] == b'P5':  # a picture of greys only comes as one byte a pixel
        pixels = bytes(value for grey in pixels for value in (grey, grey, grey))
    return int(fields[1]), int(fields[2]), pixels


def main():
    shot_w, shot_h, shot = read(sys.argv[1])
    card_w, card_h, card = read(sys.argv[2])
    mode, numbers = sys.argv[3], [int(n) for n in sys.argv[4:]]
    nearest = {}

    def shown(x, y):
        pixel = shot[(y * shot_w + x) * 3:(y * shot_w + x) * 3 + 3]
        if pixel not in nearest:
            nearest[pixel] = bytes(min(PALETTE, key=lambda c: sum((a - b) ** 2
                                                              for a, b in zip(c, pixel))))
        return nearest[pixel]

    def card_at(x, y):
        return card[(y * card_w + x) * 3:(y * card_w + x) * 3 + 3]

    if mode == 'scale':
        scale, left, top = numbers
        width, height = min(shot_w, card_w * scale + 2 * left), min(shot_h, card_h * scale + 2 * top)

        def want(x, y):
            cx, cy = x - left, y - top
            if 0 <= cx < card_w * scale and 0 <= cy < card_h * scale:
                return card_at(cx // scale, cy // scale)
            return b'\0\0\0'
    else:
        cell_w, cell_h, card_cell_w, card_cell_h = numbers
        width = card_w // card_cell_w * cell_w
        height = card_h // card_cell_h * cell_h

        def want(x, y):
            return card_at(x * card_cell_w // cell_w, y * card_cell_h // cell_h)
    if shot_w < width or shot_h < height:
        print(f'the screenshot is {shot_w}x{shot_h}, smaller than the picture {width}x{height}')
        return 1
    wrong = [(x, y) for y in range(height) for x in range(width) if shown(x, y) != want(x, y)]
    if wrong:
        rows = sorted({y for _, y in wrong})
        print(f'{len(wrong)} pixels differ, first at {wrong[0]}, in rows {rows[0]} to {rows[-1]}')
        return 1
    print(f'all {width}x{height} pixels as the card draws them')
    return 0


if __name__ == '__main__':
    sys.exit(main())
