"""orvanel.profile against a plain NumPy and SciPy computation: scipy.ndimage.map_coordinates of
Re and Im (order 1) at the same points, np.unwrap along them; a Gaussian's 1/e width and the
winding of a Laguerre-Gauss beam's phase around a circle; what the array may be and what is
refused."""

import numpy as np
import pytest
from scipy import ndimage

import orvanel

FIELDS = ("s", "x", "y", "amplitude", "intensity", "phase", "phase_unwrapped")


def random_field(rows, cols, seed=1):
    rng = np.random.default_rng(seed)
    return rng.normal(size=(rows, cols)) + 1j * rng.normal(size=(rows, cols))


def line_points(start, end, samples=None):
    """Evenly spaced points from start to end, both included: round(length) + 1 of them."""
    (x0, y0), (x1, y1) = start, end
    length = np.hypot(x1 - x0, y1 - y0)
    n = samples if samples is not None else int(np.rint(length)) + 1
    t = np.linspace(0.0, 1.0, n) if n > 1 else np.zeros(1)
    return x0 + (x1 - x0) * t, y0 + (y1 - y0) * t, length * t


def interpolate(z, x, y, order=1):
    """Re and Im interpolated apart, as map_coordinates does (row, column)."""
    at = np.vstack([y, x])
    return ndimage.map_coordinates(z.real, at, order=order) + 1j * ndimage.map_coordinates(
        z.imag, at, order=order
    )


def reference(z, start, end, width=1, samples=None):
    """The profile in NumPy: the mean over `width` points across the line, one sample apart,
    of those that lie in the field."""
    x, y, s = line_points(start, end, samples)
    (x0, y0), (x1, y1) = start, end
    length = np.hypot(x1 - x0, y1 - y0)
    nx, ny = (-(y1 - y0) / length, (x1 - x0) / length) if length > 0 else (0.0, 0.0)
    total = np.zeros(len(x), complex)
    count = np.zeros(len(x))
    for o in np.arange(width) - (width - 1) / 2:
        px, py = x + o * nx, y + o * ny
        inside = (px >= 0) & (py >= 0) & (px <= z.shape[1] - 1) & (py <= z.shape[0] - 1)
        total[inside] += interpolate(z, px[inside], py[inside])
        count += inside
    return s, x, y, total / count


@pytest.mark.parametrize(
    "start, end, width",
    [
        ((0, 0), (79, 59), 1),  # corner to corner, the far corner included
        ((70.5, 50.25), (3.75, 2.5), 1),  # up and to the left
        ((10, 30), (70, 30), 1),  # along a row
        ((12.5, 0), (12.5, 59), 1),  # down a column between samples
        ((5, 5), (75, 40), 3),
        ((20, 50), (60, 10), 5),
        ((0, 1), (79, 1), 4),  # wide along the edge: the points outside are left out
    ],
)
def test_profile_matches_map_coordinates_and_np_unwrap(start, end, width):
    z = random_field(60, 80)
    p = orvanel.profile(z, start, end, width)
    assert p.dtype.names == FIELDS
    s, x, y, want = reference(z, start, end, width)
    assert len(p) == len(want)
    np.testing.assert_allclose(p["x"], x, rtol=0, atol=1e-12)
    np.testing.assert_allclose(p["y"], y, rtol=0, atol=1e-12)
    np.testing.assert_allclose(p["s"], s, rtol=0, atol=1e-12)
    np.testing.assert_allclose(p["amplitude"], np.abs(want), rtol=0, atol=1e-12)
    np.testing.assert_allclose(p["intensity"], np.abs(want) ** 2, rtol=0, atol=1e-12)
    np.testing.assert_allclose(p["phase"], np.angle(want), rtol=0, atol=1e-12)
    np.testing.assert_allclose(p["phase_unwrapped"], np.unwrap(np.angle(want)), rtol=0, atol=1e-9)


def test_given_samples_and_nearest():
    z = random_field(40, 50, seed=2)
    p = orvanel.profile(z, (3.3, 4.4), (45.1, 30.7), samples=17)
    _, _, _, want = reference(z, (3.3, 4.4), (45.1, 30.7), samples=17)
    assert len(p) == 17
    np.testing.assert_allclose(p["amplitude"], np.abs(want), rtol=0, atol=1e-12)

    q = orvanel.profile(z, (3.3, 4.4), (45.1, 30.7), nearest=True)
    x, y, _ = line_points((3.3, 4.4), (45.1, 30.7))
    nearest = z[np.rint(y).astype(int), np.rint(x).astype(int)]
    # The samples themselves: equal but for the last bit of the two libraries' hypot and atan2.
    np.testing.assert_allclose(q["amplitude"], np.abs(nearest), rtol=1e-15, atol=0)
    np.testing.assert_allclose(q["phase"], np.angle(nearest), rtol=1e-15, atol=0)


def one_over_e_width(s, amplitude):
    """The distance between the two places where the amplitude falls to 1/e of its largest
    value, each found by linear interpolation between the samples around it."""
    level = amplitude.max() / np.e
    above = np.nonzero(amplitude >= level)[0]
    first, last = above[0], above[-1]
    left = np.interp(level, [amplitude[first - 1], amplitude[first]], [s[first - 1], s[first]])
    right = np.interp(level, [amplitude[last + 1], amplitude[last]], [s[last + 1], s[last]])
    return right - left


@pytest.mark.parametrize(
    "waist, centre, start, end",
    [
        (20.0, (100.0, 80.0), (5, 80), (195, 80)),  # across the middle, on a row
        (15.3, (97.4, 71.8), (10, 10), (190, 140)),  # slanted, off-centre between samples
        (8.5, (60.2, 90.7), (60.2, 2), (60.2, 158)),  # down a column between samples
    ],
)
def test_gaussian_one_over_e_width(waist, centre, start, end):
    rows, cols = np.mgrid[0:160, 0:200]
    r2 = (cols - centre[0]) ** 2 + (rows - centre[1]) ** 2
    z = np.exp(-r2 / waist**2) * np.exp(0.3j * cols)  # a tilt: the width is of the amplitude
    p = orvanel.profile(z, start, end)
    # The line passes the centre at a distance d: the amplitude along it is a Gaussian of the
    # same waist, exp(-d^2 / w^2) lower.
    (x0, y0), (x1, y1) = start, end
    d = abs((x1 - x0) * (y0 - centre[1]) - (y1 - y0) * (x0 - centre[0])) / np.hypot(
        x1 - x0, y1 - y0
    )
    assert d < waist / 2
    measured = one_over_e_width(p["s"], p["amplitude"]) / 2
    assert abs(measured / waist - 1) < 0.005, measured
    s, _, _, want = reference(z, start, end)
    assert abs(one_over_e_width(s, np.abs(want)) / 2 / waist - 1) < 0.005


def laguerre_gauss(l, waist, centre, shape):
    rows, cols = np.mgrid[0 : shape[0], 0 : shape[1]]
    dx, dy = cols - centre[0], rows - centre[1]
    r = np.hypot(dx, dy)
    return (r / waist) ** abs(l) * np.exp(-(r**2) / waist**2) * np.exp(1j * l * np.arctan2(dy, dx))


@pytest.mark.parametrize("l", [1, 2, 3, -1, -4])
def test_laguerre_gauss_circle_unwraps_to_2_pi_l(l):
    centre = (64.3, 60.6)
    z = laguerre_gauss(l, 24.0, centre, (128, 128))
    radius = 24.0 * np.sqrt(max(abs(l), 1) / 2)  # the bright ring
    corners = 24
    t = np.linspace(0, 2 * np.pi, corners + 1)
    points = [(centre[0] + radius * np.cos(a), centre[1] + radius * np.sin(a)) for a in t]
    total = 0.0
    wrapped, scipy_phase = [], []
    for a, b in zip(points[:-1], points[1:]):
        p = orvanel.profile(z, a, b)
        total += p["phase_unwrapped"][-1] - p["phase_unwrapped"][0]
        wrapped.append(p["phase"][:-1])
        scipy_phase.append(np.angle(reference(z, a, b)[3])[:-1])
    assert total == pytest.approx(2 * np.pi * l, abs=1e-9)
    # The same winding from SciPy's values and np.unwrap around the whole polygon.
    around = np.unwrap(np.concatenate(scipy_phase + [scipy_phase[0][:1]]))
    assert around[-1] - around[0] == pytest.approx(2 * np.pi * l, abs=1e-9)
    np.testing.assert_allclose(np.concatenate(wrapped), np.concatenate(scipy_phase[:]), atol=1e-9)


@pytest.mark.parametrize(
    "make",
    [
        lambda z: z[::-1, ::2],  # negative and wide strides
        lambda z: np.asfortranarray(z),
        lambda z: z.astype(">c8"),
        lambda z: z.real.astype(np.float32),
        lambda z: np.rint(z.real * 100).astype(np.int16),
        lambda z: np.rint(np.abs(z) * 100).astype(">u4"),
    ],
)
def test_any_layout_and_type_is_read_where_it_lies(make):
    a = make(random_field(40, 60, seed=3))
    p = orvanel.profile(a, (1.5, 2.5), (25.25, 37.75), 3)
    _, _, _, want = reference(np.asarray(a, np.complex128), (1.5, 2.5), (25.25, 37.75), 3)
    # The reference reads the same values, widened to complex128 as the module widens them.
    np.testing.assert_allclose(p["amplitude"], np.abs(want), rtol=1e-12, atol=1e-12)
    np.testing.assert_allclose(p["phase"], np.angle(want), rtol=0, atol=1e-12)


def test_only_the_rows_and_columns_the_line_crosses_are_read():
    # NaN everywhere but around the line: a read of any other sample would refuse the field.
    z = np.full((300, 400), np.nan, complex)
    z[120:122, 30:351] = random_field(2, 321, seed=4)
    p = orvanel.profile(z, (30, 120.5), (350, 120.5))
    assert len(p) == 321 and np.isfinite(p["amplitude"]).all()
    with pytest.raises(ValueError, match=r"<array>: the sample at row 120, column 29 is NaN"):
        orvanel.profile(z, (29.5, 120.5), (350, 120.5))


def test_zero_length_line_is_one_sample():
    z = random_field(10, 10)
    p = orvanel.profile(z, (3.5, 4.25), (3.5, 4.25))
    assert len(p) == 1 and p["s"][0] == 0
    assert p["amplitude"][0] == pytest.approx(abs(interpolate(z, [3.5], [4.25])[0]), abs=1e-12)


@pytest.mark.parametrize(
    "args, kwargs, error, message",
    [
        (((0, 0), (10, 3)), {}, ValueError, r"the line from \(0, 0\) to \(10, 3\) leaves the field: "
         r"its ends must lie within x 0\.\.9 and y 0\.\.7"),
        (((0, -1), (5, 3)), {}, ValueError, r"leaves the field"),
        (((0, 0), (5, 3), 0), {}, ValueError, r"the width must be a whole number of samples from 1 "
         r"to 1001"),
        (((2, 2), (2, 2), 3), {}, ValueError, r"a line of length 0 has no direction"),
        (((0, 0), (5, 3)), {"samples": 0}, ValueError, r"samples must be from 1 to 16777216, not 0"),
        (((0, 0, 0), (5, 3)), {}, TypeError, r"start: a point is a pair of numbers \(x, y\)"),
        (((0, 0), "53"), {}, TypeError, r"end: a point is a pair"),
        (((0, 0), (5, float("nan"))), {}, ValueError, r"the line's ends must be finite numbers"),
    ],
)
def test_refused_lines(args, kwargs, error, message):
    with pytest.raises(error, match=message):
        orvanel.profile(random_field(8, 10), *args, **kwargs)


def test_refused_arrays():
    with pytest.raises(ValueError, match=r"3-D"):
        orvanel.profile(np.zeros((2, 3, 4)), (0, 0), (1, 1))
    with pytest.raises(ValueError, match=r"bool"):
        orvanel.profile(np.zeros((4, 4), bool), (0, 0), (1, 1))
