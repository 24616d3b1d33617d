"""Decodes a BMP with Pillow and compares it pixel for pixel with an expected picture.

Usage: read_bmp.py <file.bmp> <expected>
The expected file holds the width and the height (32-bit little-endian each), then the red,
green and blue bytes of every pixel, rows from the top, left to right.
Exit status 0 when they match, 1 with the first difference on stderr otherwise.
"""

import struct
import sys

from PIL import Image


def main(bmp_path, expected_path):
    with open(expected_path, "rb") as f:
        expected = f.read()
    width, height = struct.unpack_from("<II", expected)
    expected = expected[8:]

    with Image.open(bmp_path) as image:
        if image.format != "BMP":
            print(f"{bmp_path}: read as {image.format}, not BMP", file=sys.stderr)
            return 1
        if image.size != (width, height):
            print(f"{bmp_path}: size {image.size}, expected {(width, height)}", file=sys.stderr)
            return 1
        actual = image.convert("RGB").tobytes()

    if actual != expected:
        index = next(i for i in range(min(len(actual), len(expected))) if actual[i] != expected[i])
        pixel = index // 3
        x, y = pixel % width, pixel // width
        print(f"{bmp_path}: pixel ({x}, {y}) is {tuple(actual[3 * pixel:3 * pixel + 3])}, "
              f"expected {tuple(expected[3 * pixel:3 * pixel + 3])}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1], sys.argv[2]))
