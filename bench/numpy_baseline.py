"""NumPy's vectorised intensity of an N x N complex array at its best: the yardstick of Orvanel's
speed figures.

The intensity is |z|^2 scaled so that its largest value is 255, as uint8 levels:
np.abs(z) ** 2, times 255 / its maximum, cast to uint8. NumPy at its best runs warm, best of
several runs, with its temporaries in memory it has used before. Written as an expression, NumPy
takes a new buffer for each temporary; the C library maps one of 128 KiB or more (here: 512 KiB
and up) as fresh pages and unmaps it on release, so every call pays the first touch of every
page again. On a virtual machine that costs 6 to 12 us a page, thirty times the arithmetic of a
256 x 256 array; a desktop pays a small part of it. Both figures are measured: "reused" with
out= arrays allocated once, "fresh" as the expression is written (also reused when the process
runs with MALLOC_MMAP_THRESHOLD_=100000000 MALLOC_TOP_PAD_=100000000, which keep freed memory).

    python3 bench/numpy_baseline.py [N]     prints: reused_seconds fresh_seconds

or, from Python, intensity_seconds(n) and best(function).
"""

import sys
import time

import numpy as np


def best(function, seconds=0.5, least=7):
    """Seconds per call, warm: the fastest of the calls made in about that many seconds (at
    least `least` of them), each timed on its own as the benchmarks of Orvanel's redraws time
    theirs, so that a busy machine shows in neither. Meant for calls of microseconds or more."""
    function()
    clock = time.perf_counter
    fastest = float("inf")
    calls = 0
    end = clock() + seconds
    while calls < least or clock() < end:
        start = clock()
        function()
        fastest = min(fastest, clock() - start)
        calls += 1
    return fastest


def gaussian_field(rows, cols, seed=7):
    """Complex Gaussian noise: both components standard normal."""
    rng = np.random.default_rng(seed)
    return rng.standard_normal((rows, cols)) + 1j * rng.standard_normal((rows, cols))


def intensity(z):
    """The intensity as it is usually written: a fresh buffer for each temporary."""
    squared = np.abs(z) ** 2
    return (squared * (255.0 / squared.max())).astype(np.uint8)


class ReusedIntensity:
    """The same levels into buffers allocated once, for arrays of z's shape."""

    def __init__(self, shape):
        self.squared = np.empty(shape, np.float64)
        self.levels = np.empty(shape, np.uint8)

    def __call__(self, z):
        squared = self.squared
        np.abs(z, out=squared)
        np.square(squared, out=squared)
        np.multiply(squared, 255.0 / squared.max(), out=squared)
        np.copyto(self.levels, squared, casting="unsafe")
        return self.levels


def intensity_seconds(n=256, z=None, seconds=0.5):
    """(reused, fresh): seconds per intensity of an n x n complex128 array (or of z)."""
    if z is None:
        z = gaussian_field(n, n)
    reused = ReusedIntensity(z.shape)
    if not np.array_equal(reused(z), intensity(z)):
        raise AssertionError("the two ways to the intensity disagree")
    return best(lambda: reused(z), seconds), best(lambda: intensity(z), seconds)


if __name__ == "__main__":
    size = int(sys.argv[1]) if len(sys.argv) > 1 else 256
    print(*intensity_seconds(size))
