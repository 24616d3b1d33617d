"""Writes HDF5 files as h5py writes them for the reader tests, and what Orvanel must show of each.

Usage: make_hdf5.py CASES FOLDER

Each line of CASES is "name kind dtype rows cols rowpicks colpicks", as for make_fields.py. The
kinds: plain (the dataset /field), realimag (a compound of real and imag), gzip (chunked and
compressed), groups (the field at /b/deep/field behind datasets that are none), named (two
fields; the test names /g/second), none (no field at all). For a field, FOLDER/name.expected
holds the bytes make_fields.py computes for it.
"""

import os
import sys

import h5py
import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from make_fields import expected_bytes, make_array  # noqa: E402


def write_case(folder, name, kind, dtype, rows, cols):
    array = make_array(name, dtype, rows, cols)
    path = f"{folder}/{name}.h5"
    with h5py.File(path, "w") as f:
        if kind == "plain":
            f["field"] = array
        elif kind == "realimag":
            pair = np.dtype([("real", np.dtype(dtype).type(0).real.dtype),
                             ("imag", np.dtype(dtype).type(0).real.dtype)])
            stored = np.empty(array.shape, pair)
            stored["real"], stored["imag"] = array.real, array.imag
            f["field"] = stored
        elif kind == "gzip":
            f.create_dataset("field", data=array, chunks=(37, 23), compression="gzip")
        elif kind == "groups":
            f["a/label"] = np.arange(5.0)
            f["a/title"] = "beam"
            f["b/cube"] = np.ones((2, 3, 4))
            f["b/deep/field"] = array
            f["c/later"] = np.ones((4, 4))
        elif kind == "named":
            f["first"] = np.ones((3, 3))
            f["g/second"] = array
        elif kind == "none":
            f["label"] = np.arange(5.0)
            f["title"] = "beam"
            f["g/cube"] = np.ones((2, 1, 4))  # frames of one row: no stack of fields
            return None
        else:
            raise SystemExit(f"unknown kind {kind}")
    return array


def main():
    cases, folder = sys.argv[1], sys.argv[2]
    with open(cases) as lines:
        for line in lines:
            if not line.strip():
                continue
            name, kind, dtype, rows, cols, row_picks, col_picks = line.split()
            array = write_case(folder, name, kind, dtype, int(rows), int(cols))
            if array is None:
                continue
            picks = [[int(v) for v in p.split(",")] for p in (row_picks, col_picks)]
            with open(f"{folder}/{name}.expected", "wb") as out:
                out.write(expected_bytes(array.astype(np.complex128), *picks))


if __name__ == "__main__":
    main()
