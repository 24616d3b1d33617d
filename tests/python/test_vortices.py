"""orvanel.vortices against an independent count: the plaquette winding of every cell of the same
samples, computed here in NumPy, and the places where the fields below were made to wind.

A cell is the square between samples (i, j), (i + 1, j), (i, j + 1) and (i + 1, j + 1), rows j
going down the screen; its charge is the winding of the phase counter-clockwise on screen.
"""

import numpy as np
import pytest

import orvanel


def plaquettes(z):
    """The charge of every cell, (rows - 1) x (cols - 1): each edge's phase difference wrapped
    into [-pi, pi), summed down the left side, along the bottom, up the right side and back."""
    theta = np.angle(np.asarray(z, np.complex128))
    across = (np.diff(theta, axis=1) + np.pi) % (2 * np.pi) - np.pi
    down = (np.diff(theta, axis=0) + np.pi) % (2 * np.pi) - np.pi
    winding = down[:, :-1] + across[1:, :] - down[:, 1:] - across[:-1, :]
    return np.rint(winding / (2 * np.pi)).astype(int)


def cell_centres(charges):
    """The charged cells of a plaquette count at their centres: rows of (x, y, charge)."""
    rows, cols = np.nonzero(charges)
    return np.column_stack([cols + 0.5, rows + 0.5, charges[rows, cols]])


def cell_zeros(z, charges):
    """The charged cells of a plaquette count, each at the zero of the least-squares planes of Re
    and Im over its corners: rows of (x, y, charge)."""
    rows, cols = np.nonzero(charges)
    tl, tr = z[rows, cols], z[rows, cols + 1]
    bl, br = z[rows + 1, cols], z[rows + 1, cols + 1]
    b = ((tr + br) - (tl + bl)) / 2
    c = ((bl + br) - (tl + tr)) / 2
    a = (tl + tr + bl + br) / 4 - b / 2 - c / 2
    det = b.real * c.imag - b.imag * c.real
    u = np.clip(-(a.real * c.imag - a.imag * c.real) / det, 0, 1)
    v = np.clip(-(b.real * a.imag - b.imag * a.real) / det, 0, 1)
    return np.column_stack([cols + u, rows + v, charges[rows, cols]])


def match(expected, found, reach, cell=False):
    """Pairs each expected (x, y, charge) with a found vortex of that charge within reach, each
    found one used once; with cell, (x, y) is a cell's centre and the reach is from the cell's
    square. Returns (matched, the largest distance matched, spurious)."""
    found_xy = np.column_stack([found["map_x"], found["map_y"]])
    used = np.zeros(len(found), bool)
    # Found vortices by the cell they lie in, to look only at those nearby.
    cells = {}
    for k, (x, y) in enumerate(found_xy):
        cells.setdefault((int(x), int(y)), []).append(k)
    matched, worst = 0, 0.0
    for x, y, charge in expected:
        best, best_d = -1, reach
        for cx in range(int(x - reach) - 1, int(x + reach) + 2):
            for cy in range(int(y - reach) - 1, int(y + reach) + 2):
                for k in cells.get((cx, cy), ()):
                    dx, dy = abs(found_xy[k, 0] - x), abs(found_xy[k, 1] - y)
                    if cell:
                        dx, dy = max(dx - 0.5, 0.0), max(dy - 0.5, 0.0)
                    d = np.hypot(dx, dy)
                    if not used[k] and found["charge"][k] == charge and d <= best_d:
                        best, best_d = k, d
        if best >= 0:
            used[best] = True
            matched += 1
            worst = max(worst, best_d)
    return matched, worst, int((~used).sum())


def laguerre(p, a, t):
    """The generalised Laguerre polynomial L_p^a(t), by its three-term recurrence."""
    previous, current = np.ones_like(t), 1 + a - t
    if p == 0:
        return previous
    for k in range(1, p):
        previous, current = current, ((2 * k + 1 + a - t) * current - (k + a) * previous) / (k + 1)
    return current


def laguerre_gauss(n, l, p, waist, centre):
    """LG(p, l) on n x n samples around centre (x, y) (waist: 1/e radius of the field, in
    samples). The azimuth grows counter-clockwise on screen, so charge l winds +l."""
    y, x = np.mgrid[0:n, 0:n].astype(float)
    x, y = x - centre[0], y - centre[1]
    rho = 2 * (x**2 + y**2) / waist**2
    return (np.sqrt(rho) ** abs(l) * laguerre(p, abs(l), rho) * np.exp(-rho / 2)
            * np.exp(1j * l * np.arctan2(-y, x)))


# Between the middle four samples, as orvanel-field centres its beams, and off the grid's symmetry.
@pytest.mark.parametrize("centre", [(127.5, 127.5), (127.21, 127.68)])
@pytest.mark.parametrize("waist", [12.8, 25.6])
@pytest.mark.parametrize("p", range(6))
def test_a_laguerre_gauss_beam_has_one_vortex_of_its_charge(waist, p, centre):
    for l in range(-10, 11):
        z = laguerre_gauss(256, l, p, waist, centre)
        found = orvanel.vortices(z)
        assert len(found) == (l != 0), (l, found)
        if l:
            assert found["charge"][0] == l
            assert np.hypot(found["map_x"][0] - centre[0], found["map_y"][0] - centre[1]) <= 0.05, found
        # The cells' own count winds l times around the core too, and many times more on the
        # rings: they are what the finder sums away.
        assert plaquettes(z).sum() == l


def gauss_with_vortices(n, places, charges):
    """A Gaussian beam times (x - x0) - i q (y - y0) for each place and charge q: rows go down
    the screen, so each factor winds q times counter-clockwise on screen."""
    y, x = np.mgrid[0:n, 0:n].astype(float)
    z = np.exp(-((x - n / 2) ** 2 + (y - n / 2) ** 2) / (0.4 * n) ** 2).astype(complex)
    for (x0, y0), q in zip(places, charges):
        z *= (x - x0) - 1j * q * (y - y0)
    return z


@pytest.mark.parametrize("seed", range(12))
def test_plain_vortices_at_least_three_samples_apart_are_each_found(seed):
    rng = np.random.default_rng(seed)
    n, count = 128, int(rng.integers(2, 11))
    places = []
    while len(places) < count:
        place = rng.uniform(3, n - 4, 2)
        if all(np.hypot(*(place - other)) >= 3 for other in places):
            places.append(place)
    charges = rng.choice([-1, 1], count)
    z = gauss_with_vortices(n, places, charges)
    found = orvanel.vortices(z)
    expected = [(x, y, q) for (x, y), q in zip(places, charges)]
    matched, worst, spurious = match(expected, found, 0.05)
    assert (matched, spurious) == (count, 0), (found, expected, worst)
    # The independent count sees the same cells wind.
    assert sorted(map(tuple, cell_zeros(z, plaquettes(z))[:, 2:])) == sorted((q,) for q in charges)


@pytest.mark.parametrize("angle", [0, 30, 45, 60, 90, 135])
@pytest.mark.parametrize("offset", [(0.5, 0.5), (0.1, 0.8), (0.95, 0.05)])
def test_a_dipole_two_samples_apart_is_two_vortices(angle, offset):
    centre = np.array([60.0, 61.0]) + offset
    step = np.array([np.cos(np.radians(angle)), np.sin(np.radians(angle))])
    places = [centre - step, centre + step]
    found = orvanel.vortices(gauss_with_vortices(120, places, [1, -1]))
    matched, worst, spurious = match([(*places[0], 1), (*places[1], -1)], found, 0.1)
    assert (matched, spurious) == (2, 0), found


def speckle(n, grain, seed):
    """Random phases through a circular pupil: grains of about `grain` samples."""
    rng = np.random.default_rng(seed)
    f = np.fft.fftfreq(n) * n
    pupil = (f[None, :] ** 2 + f[:, None] ** 2) <= (n / grain / 2) ** 2
    return np.fft.ifft2(pupil * np.exp(2j * np.pi * rng.random((n, n))))


def with_noise(z, snr_db, seed):
    """Complex Gaussian noise, its mean power snr_db below the field's."""
    rng = np.random.default_rng(seed)
    power = np.mean(np.abs(z) ** 2) / 10 ** (snr_db / 10)
    return z + np.sqrt(power / 2) * (rng.standard_normal(z.shape) + 1j * rng.standard_normal(z.shape))


# (grain in samples, SNR in dB or None, min_amplitude, least found, most spurious), both as
# fractions of the vortices of the noise-free field by the plaquette count. Found means with the
# charge of a cell of that count, within half a sample of the cell.
SPECKLE_CASES = [
    (2, None, None, 0.98, 0.02),
    (3, None, None, 0.98, 0.02),
    (2, 40, None, 0.98, 0.02),
    (3, 40, None, 0.98, 0.02),
    (2, 20, 0.15, 0.9, 0.10),
    (3, 20, 0.15, 0.9, 0.10),
]


@pytest.mark.parametrize("grain,snr_db,min_amplitude,least_found,most_spurious", SPECKLE_CASES)
def test_speckle_vortices_are_those_of_the_plaquette_count(grain, snr_db, min_amplitude,
                                                           least_found, most_spurious):
    clean = speckle(512, grain, seed=7)
    expected = cell_centres(plaquettes(clean))
    z = clean if snr_db is None else with_noise(clean, snr_db, seed=8)
    found = orvanel.vortices(z, min_amplitude=min_amplitude)
    matched, _, spurious = match(expected, found, 0.5, cell=True)
    assert matched >= least_found * len(expected), (matched, len(expected))
    assert spurious <= most_spurious * len(expected), (spurious, len(expected))


def test_every_vortex_of_a_large_speckle_field_is_counted():
    z = speckle(1024, 6, seed=3).astype(np.complex64)
    charges = plaquettes(z)
    found = orvanel.vortices(z)
    assert len(found) == np.count_nonzero(charges)
    assert found["charge"].sum() == charges.sum()
    # Each in its cell.
    matched, _, spurious = match(cell_centres(charges), found, 0.0, cell=True)
    assert (matched, spurious) == (len(found), 0)
