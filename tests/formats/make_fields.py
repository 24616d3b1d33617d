"""Writes NumPy and MATLAB field files for the reader tests, and what Orvanel must show of each.

Usage: make_fields.py CASES FOLDER

Each line of CASES is "name kind dtype order rows cols rowpicks colpicks", the picks being the
array rows and columns that the display shows, comma-separated. The array of a case is made from
its name, so it is the same in every run. For each case the script writes the file
FOLDER/name.(npy|npz|mat) and FOLDER/name.expected: for every shown row and then every shown
column, the amplitude byte and the phase byte, computed here with NumPy by the display rule:
amplitude = rint(255 * |z| / M), phase = rint(arg(z) * 120 / pi) mod 240, z = 0 at phase 0.
np.rint rounds halves to even, as Orvanel does.
"""

import sys
import zlib

import numpy as np


def make_array(name, dtype, rows, cols):
    rng = np.random.default_rng(zlib.crc32(name.encode()))
    scale = np.exp(rng.uniform(-3.0, 3.0, size=(rows, cols)))
    z = (rng.standard_normal((rows, cols)) + 1j * rng.standard_normal((rows, cols))) * scale
    # Samples on the axes and at zero, where the phase rule has its edges.
    flat = z.reshape(-1)
    for k, value in enumerate([0.0, -0.0 - 0.0j, -2.0, -3.0 - 0.0j, 1.5j, -0.25j, 4.0]):
        if k * 7 < flat.size:
            flat[k * 7] = value
    if np.dtype(dtype).kind in "fiub":
        return z.real.astype(dtype)
    return z.astype(dtype)


def expected_bytes(array, row_picks, col_picks):
    z = np.asarray(array)[np.ix_(row_picks, col_picks)].astype(np.complex128)
    magnitude = np.hypot(z.real, z.imag)
    largest = magnitude.max()
    if largest == 0:
        amplitude = np.zeros(magnitude.shape)
    else:
        amplitude = np.rint(255 * magnitude / largest)
    phase = np.rint(np.arctan2(z.imag, z.real) * 120 / np.pi) % 240
    phase[(z.real == 0) & (z.imag == 0)] = 0
    return np.stack([amplitude, phase], axis=-1).astype(np.uint8).tobytes()


def savemat(*args, **kwargs):
    import scipy.io  # only the MATLAB cases pay for importing SciPy

    scipy.io.savemat(*args, **kwargs)


def write_case(folder, name, kind, dtype, order, rows, cols):
    array = make_array(name, dtype, rows, cols)
    if order == "F":
        array = np.asfortranarray(array)
    label = np.arange(5.0)
    counts = np.ones((2, 2), dtype=np.int64)
    base = f"{folder}/{name}"
    if kind == "npy":
        np.save(base + ".npy", array)
    elif kind == "npz":
        np.savez(base + ".npz", label=label, counts=counts, field=array)
    elif kind == "npzc":
        np.savez_compressed(base + ".npz", label=label, counts=counts, field=array)
    elif kind == "npzv":  # two usable arrays; the test names the second
        np.savez_compressed(base + ".npz", first=np.ones((3, 3)), second=array)
    elif kind == "npznone":
        np.savez(base + ".npz", label=label, counts=counts)
    elif kind in ("mat", "matc"):
        savemat(
            base + ".mat",
            {"title": "beam", "cube": np.ones((2, 3, 4)), "field": array},
            do_compression=kind == "matc",
        )
    elif kind == "matnone":
        savemat(
            base + ".mat",
            {"title": "beam", "cube": np.ones((1, 3, 4)), "flags": np.eye(2, dtype=bool)},
        )
    else:
        raise SystemExit(f"unknown kind {kind}")
    return array


def main():
    cases, folder = sys.argv[1], sys.argv[2]
    with open(cases) as lines:
        for line in lines:
            if not line.strip():
                continue
            name, kind, dtype, order, rows, cols, row_picks, col_picks = line.split()
            array = write_case(folder, name, kind, dtype, order, int(rows), int(cols))
            if np.dtype(dtype).kind not in "fc" or kind.endswith("none"):
                continue
            picks = [[int(v) for v in p.split(",")] for p in (row_picks, col_picks)]
            with open(f"{folder}/{name}.expected", "wb") as out:
                out.write(expected_bytes(array, *picks))


if __name__ == "__main__":
    main()
