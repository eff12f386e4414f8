#!/usr/bin/env python3
"""Writes the toolbar button's pictures into res/ from the drawing below.

res/toolbar.bmp        16 x 16, 24 bits, for the standard icon set. Its light grey
                       (192, 192, 192) is the colour Windows maps to the toolbar's face
                       when the bitmap is loaded with LR_LOADMAP3DCOLORS.
res/toolbar-light.ico  16, 24 and 32 pixels with alpha, for the Fluent light icon set.
res/toolbar-dark.ico   the same for the Fluent dark icon set.

Run it again after changing the drawing; the output is the same on every run.
"""

import struct
from pathlib import Path

# A quill, its nib at the bottom left and its shaft a gap through the vane. '#' is the
# picture, '.' the background.
DRAWING = """
..........#####.
.........#####.#
........#####.##
.......#####.###
......#####.###.
.....#####.###..
.....####.##....
....####.##.....
....###.#.......
...###..........
...##...........
...##...........
..##............
..#.............
.#..............
#...............
"""

BLURPLE = (0x58, 0x65, 0xF2)  # the picture on the standard toolbar
FACE = (192, 192, 192)  # the standard toolbar's background, mapped when loaded
LIGHT_ICON = (0x24, 0x24, 0x24)  # dark strokes on the light Fluent toolbar
DARK_ICON = (0xE8, 0xE8, 0xE8)  # light strokes on the dark Fluent toolbar
ICON_SIZES = (16, 24, 32)


def rows():
    lines = [line for line in DRAWING.strip().splitlines()]
    assert len(lines) == 16 and all(len(line) == 16 for line in lines), "the drawing is 16 x 16"
    return lines


def inked(size):
    """The drawing scaled to size x size pixels, nearest neighbour, top row first."""
    lines = rows()
    return [[lines[y * 16 // size][x * 16 // size] == "#" for x in range(size)] for y in range(size)]


def bitmap_file(pixels, ink, paper):
    """A bottom-up 24-bit BMP; each row padded to four bytes."""
    size = len(pixels)
    stride = (size * 3 + 3) & ~3
    data = b""
    for row in reversed(pixels):
        line = b"".join(bytes((c[2], c[1], c[0])) for c in (ink if p else paper for p in row))
        data += line + b"\0" * (stride - len(line))
    info = struct.pack("<IiiHHIIiiII", 40, size, size, 1, 24, 0, len(data), 2835, 2835, 0, 0)
    header = struct.pack("<2sIHHI", b"BM", 14 + len(info) + len(data), 0, 0, 14 + len(info))
    return header + info + data


def icon_image(size, ink):
    """One image of an icon file: a 32-bit bottom-up DIB of twice the height (colour and
    mask), with alpha, and the AND mask that older readers use."""
    pixels = inked(size)
    colour = b""
    for row in reversed(pixels):
        colour += b"".join(bytes((ink[2], ink[1], ink[0], 255)) if p else b"\0\0\0\0" for p in row)
    mask_stride = ((size + 31) // 32) * 4
    mask = b""
    for row in reversed(pixels):
        bits = 0
        for x, p in enumerate(row):
            if not p:
                bits |= 1 << (mask_stride * 8 - 1 - x)
        mask += bits.to_bytes(mask_stride, "big")
    info = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, len(colour) + len(mask), 0, 0, 0, 0)
    return info + colour + mask


def icon_file(ink):
    images = [icon_image(size, ink) for size in ICON_SIZES]
    header = struct.pack("<HHH", 0, 1, len(images))
    offset = len(header) + 16 * len(images)
    entries = b""
    for size, image in zip(ICON_SIZES, images):
        entries += struct.pack("<BBBBHHII", size % 256, size % 256, 0, 0, 1, 32, len(image), offset)
        offset += len(image)
    return header + entries + b"".join(images)


def main():
    res = Path(__file__).resolve().parent.parent / "res"
    (res / "toolbar.bmp").write_bytes(bitmap_file(inked(16), BLURPLE, FACE))
    (res / "toolbar-light.ico").write_bytes(icon_file(LIGHT_ICON))
    (res / "toolbar-dark.ico").write_bytes(icon_file(DARK_ICON))


if __name__ == "__main__":
    main()
