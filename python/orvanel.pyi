"""Orvanel for NumPy: pictures, vortices and files of 2-D complex optical fields, exactly as the
Orvanel window and orvanel-render make them."""

import os
import subprocess
from typing import Literal, Optional, Sequence, Tuple, Union, overload

import numpy as np
import numpy.typing as npt

# A 2-D array-like of float32, float64, complex64 or complex128 numbers, or of integers (int8 to
# int64, uint8 to uint32), which are real values.
Field = npt.ArrayLike
# A view's name, in any case ("YUV" as well).
View = Union[
    Literal["intensity", "hologram", "dynamic", "rb", "zero", "uv", "yuv", "phase", "complex"],
    str,
]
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
    scale: Literal["linear", "log", "gamma"] = "linear",
    db_range: float = 40.0,
    gamma: float = 0.5,
    size: Optional[Tuple[int, int]] = None,
    region: Optional[Tuple[int, int, int, int]] = None,
    fit: Literal["fill", "aspect"] = "fill",
    reduce: Literal["pick", "mean"] = "pick",
    frame: Optional[int] = None,
    stack_scale: bool = False,
    colour_bar: bool = False,
    scale_up: int = 1,
) -> npt.NDArray[np.uint8]:
    """The picture of the field as orvanel-render -o saves it: H x W grey levels for the
    intensity and hologram views, H x W x 3 RGB for the others and for any view with
    mark_vortices=True; H x W the displayed extent (a grey file keeps whole groups of 4).
    frame=k shows field[k] of a stack, a 3-D array (frames is the animation's frame count);
    stack_scale=True shows it on the amplitude scale of the whole stack."""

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
    scale: Literal["linear", "log", "gamma"] = "linear",
    db_range: float = 40.0,
    gamma: float = 0.5,
    size: Optional[Tuple[int, int]] = None,
    region: Optional[Tuple[int, int, int, int]] = None,
    fit: Literal["fill", "aspect"] = "fill",
    reduce: Literal["pick", "mean"] = "pick",
    frame: Optional[int] = None,
    stack_scale: bool = False,
    colour_bar: bool = False,
    scale_up: int = 1,
) -> Tuple[npt.NDArray[np.uint8], npt.NDArray[np.uint8]]:
    """The field picture and the 65 x 65 x 3 legend picture."""

def vortices(
    field: Field,
    min_amplitude: Threshold = None,
    dark: Threshold = None,
    *,
    frame: Optional[int] = None,
) -> np.ndarray:
    """The vortices of every sample of the array: a structured array of x, y (display grid),
    charge (int32), map_x, map_y (the array's own column and row), float64 to 0.001 of a
    sample, sorted by y then x. min_amplitude (or dark, its former name) drops vortices in
    faint surroundings. frame=k finds those of field[k] of a stack, a 3-D array."""

def profile(
    field: Field,
    start: Tuple[float, float],
    end: Tuple[float, float],
    width: int = 1,
    *,
    samples: Union[int, None] = None,
    nearest: bool = False,
) -> np.ndarray:
    """The profile along the line from start to end, (x, y) in the array's own column and row:
    a structured array of s, x, y, amplitude, intensity, phase, phase_unwrapped (float64),
    samples evenly spaced with both ends included (round(length) + 1 unless samples is given),
    each interpolated bilinearly from the complex field (nearest=True: the nearest sample) and
    averaged as complex values over width points across the line. Only the rows the line crosses
    are read. Raises ValueError for a line that leaves the field."""

def load(
    path: StrPath, var: Union[str, None] = None, frame: int = 0
) -> npt.NDArray[np.complex128]:
    """The displayed samples of a field file (.apm, .npy, .npz, .mat, HDF5, greyscale TIFF and
    PNG frames, .re/.im tables; var names an array, variable or dataset such as "/group/beam",
    frame the frame of a stack: a 3-D .npy array or HDF5 dataset, the pages of a TIFF):
    amplitude / 255 * exp(1j * phase * pi / 120), rows x columns of the displayed extent.
    Raises OSError when the file cannot be read, ValueError when it is refused."""

def show(field: Field, name: str = "array") -> "subprocess.Popen[bytes]":
    """Opens the Orvanel window on the field, titled with name, and returns its process once the
    window has taken the field (up to 4096 x 4096 samples whole, a larger one as the samples
    the display shows). Raises RuntimeError with the window's message when it cannot
    show it (no display, say); no temporary file is left either way."""
