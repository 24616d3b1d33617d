"""Fields that the Python tests share."""

import numpy as np


def vortex_field(rows, cols):
    """A tilted Gaussian beam with three vortices of charges +1, -1, +1 (in array coordinates)."""
    y, x = np.mgrid[0:rows, 0:cols].astype(float)
    x = (x - cols / 2) / cols
    y = (y - rows / 2) / rows
    z = np.exp(-4 * (x**2 + y**2)) * np.exp(2j * np.pi * (3 * x + 2 * y))
    for cx, cy, sense in [(-0.2, -0.1, 1), (0.15, 0.2, -1), (0.1, -0.25, 1)]:
        z = z * ((x - cx) + 1j * sense * (y - cy))
    return z
