"""Writes greyscale TIFF (tifffile) and PNG (Pillow) camera frames for the reader tests, and
what Orvanel must show of each.

Usage: make_pictures.py CASES FOLDER

Each line of CASES is "name kind dtype rows cols rowpicks colpicks", as for make_fields.py. The
kinds: tif (one strip per row band, uncompressed), tifz (zlib-compressed strips of 7 rows),
tifzp (zlib with the horizontal predictor), tift (tiles of 16 x 16), tifpages (three pages, the
first one shown), png; tifrgb, pngrgb, pngpalette and pngalpha are colour pictures. For a frame,
FOLDER/name.expected holds the bytes make_fields.py would give for the same real array.
"""

import os
import sys
import zlib

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from make_fields import expected_bytes  # noqa: E402


def make_frame(name, dtype, rows, cols):
    rng = np.random.default_rng(zlib.crc32(name.encode()))
    dtype = np.dtype(dtype)
    if dtype.kind in "iu":
        info = np.iinfo(dtype)
        frame = rng.integers(info.min, info.max, size=(rows, cols), endpoint=True, dtype=dtype)
        flat = frame.reshape(-1)
        flat[0] = 0
        flat[min(5, flat.size - 1)] = info.max
    else:
        frame = (rng.standard_normal((rows, cols)) * np.exp(rng.uniform(-3, 3, (rows, cols))))
        frame = frame.astype(dtype)
        frame.reshape(-1)[0] = 0
    return frame


def write_case(folder, name, kind, dtype, rows, cols):
    import tifffile

    frame = make_frame(name, dtype, rows, cols)
    base = f"{folder}/{name}"
    if kind == "tif":
        tifffile.imwrite(base + ".tif", frame, photometric="minisblack")
    elif kind == "tifz":
        tifffile.imwrite(base + ".tif", frame, photometric="minisblack", compression="zlib",
                         rowsperstrip=7)
    elif kind == "tifzp":
        tifffile.imwrite(base + ".tif", frame, photometric="minisblack", compression="zlib",
                         predictor=True)
    elif kind == "tift":
        tifffile.imwrite(base + ".tif", frame, photometric="minisblack", tile=(16, 16))
    elif kind == "tifpages":
        stack = np.stack([frame, frame[::-1], frame * 0])
        tifffile.imwrite(base + ".tif", stack, photometric="minisblack")
    elif kind == "tifrgb":
        rgb = np.stack([frame] * 3, axis=-1)
        tifffile.imwrite(base + ".tif", rgb, photometric="rgb")
    elif kind in ("png", "pngrgb", "pngpalette", "pngalpha"):
        from PIL import Image

        if kind == "png":
            mode = "I;16" if frame.dtype == np.uint16 else "L"
            image = Image.fromarray(frame, mode)
        elif kind == "pngrgb":
            image = Image.fromarray(np.stack([frame] * 3, axis=-1), "RGB")
        elif kind == "pngpalette":
            image = Image.fromarray(frame, "L").convert("P")
        else:
            image = Image.fromarray(frame, "L").convert("LA")
        image.save(base + ".png")
        return frame, kind == "png"
    else:
        raise SystemExit(f"unknown kind {kind}")
    return frame, kind != "tifrgb"


def main():
    cases, folder = sys.argv[1], sys.argv[2]
    with open(cases) as lines:
        for line in lines:
            if not line.strip():
                continue
            name, kind, dtype, rows, cols, row_picks, col_picks = line.split()
            frame, is_field = write_case(folder, name, kind, dtype, int(rows), int(cols))
            if not is_field:
                continue
            picks = [[int(v) for v in p.split(",")] for p in (row_picks, col_picks)]
            with open(f"{folder}/{name}.expected", "wb") as out:
                out.write(expected_bytes(frame.astype(np.float64), *picks))


if __name__ == "__main__":
    main()
