"""Orvanel for NumPy: pictures, vortices and files of 2-D complex optical fields, exactly as the
Orvanel window and orvanel-render make them."""

import os
import subprocess
from typing import Literal, Sequence, Tuple, Union, overload

import numpy as np
import numpy.typing as npt

# A 2-D array-like of float32, float64, complex64 or complex128 numbers.
Field = npt.ArrayLike
View = Literal["intensity", "hologram", "dynamic", "rb", "zero", "uv", "yuv"]
# A vortex threshold: a fraction (window 11), a pair (fraction, odd window), or "F[,W]".
Threshold = Union[None, float, Tuple[float, int], str]
StrPath = Union[str, bytes, "os.PathLike[str]", "os.PathLike[bytes]"]

@overload
def render(
    field: Field,
    view: View = "intensity",
    *,
    re2: bool = True,
    im2: bool = True,
    holx: int = 0,
    holy: int = 20,
    apply: Union[int, Sequence[int]] = (),
    frames: int = 0,
    legend: Literal[False] = False,
    mark_vortices: bool = False,
    dark: Threshold = None,
    min_amplitude: Threshold = None,
) -> npt.NDArray[np.uint8]:
    """The picture of the field as orvanel-render -o saves it: H x W grey levels for the
    intensity and hologram views (sides rounded down to multiples of 4), H x W x 3 RGB for the
    others and for any view with mark_vortices=True."""

@overload
def render(
    field: Field,
    view: View = "intensity",
    *,
    re2: bool = True,
    im2: bool = True,
    holx: int = 0,
    holy: int = 20,
    apply: Union[int, Sequence[int]] = (),
    frames: int = 0,
    legend: Literal[True],
    mark_vortices: bool = False,
    dark: Threshold = None,
    min_amplitude: Threshold = None,
) -> Tuple[npt.NDArray[np.uint8], npt.NDArray[np.uint8]]:
    """The field picture and the 65 x 65 x 3 legend picture."""

def vortices(
    field: Field, min_amplitude: Threshold = None, dark: Threshold = None
) -> np.ndarray:
    """The vortices of every sample of the array: a structured array of x, y (display grid),
    charge (int32), map_x, map_y (the array's own column and row), float64 to 0.001 of a
    sample, sorted by y then x. min_amplitude (or dark, its former name) drops vortices in
    faint surroundings."""

def load(path: StrPath, var: Union[str, None] = None) -> npt.NDArray[np.complex128]:
    """The displayed samples of a field file (.apm, .npy, .npz, .mat, .re/.im tables):
    amplitude / 255 * exp(1j * phase * pi / 120), rows x columns of the displayed extent.
    Raises OSError when the file cannot be read, ValueError when it is refused."""

def show(field: Field) -> "subprocess.Popen[bytes]":
    """Opens the Orvanel window on the field without waiting for it; returns its process."""
