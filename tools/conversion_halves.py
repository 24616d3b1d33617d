#!/usr/bin/env python3
"""How the conversion of complex samples rounds next to a rounding half.

Orvanel rounds 255 |z| / M and arg(z) * 120 / pi from the double-precision results of hypot and
atan2. This places samples as close as each precision allows to a rounding half of either (the
representable components nearest to the point of the half, and, with SPREAD > 0, the best of
their neighbours up to SPREAD ulps away), has orvanel-render convert them (--save-apm), and
compares every byte with the same rule computed exactly (60 decimal digits, no floating point).

    /usr/bin/python3 tools/conversion_halves.py build/dev/cli/orvanel-render [SPREAD]

Prints per element type the samples, the one-level differences and the largest relative
distance from its half of a sample that differs.
"""

import os
import subprocess
import sys
import tempfile
from decimal import ROUND_FLOOR, ROUND_HALF_EVEN, Decimal as D, getcontext

import numpy as np

getcontext().prec = 60
TINY = D(10) ** -70


def atan(x):
    x, halvings = D(x), 0
    while abs(x) > D("0.01"):  # atan x = 2 atan(x / (1 + sqrt(1 + x^2)))
        x, halvings = x / (1 + (1 + x * x).sqrt()), halvings + 1
    total, term, n = D(0), x, 1
    while abs(term / n) > TINY:
        total, term, n = total + term / n, -term * x * x, n + 2
    return total * 2**halvings


PI = 16 * atan(D(1) / 5) - 4 * atan(D(1) / 239)


def atan2(y, x):
    y, x = D(y), D(x)
    if x > 0:
        return atan(y / x)
    if x < 0:
        return atan(y / x) + (PI if y >= 0 else -PI)
    return PI / 2 if y > 0 else -PI / 2


def cos_sin(t):
    cos, sin, term, n = D(0), D(0), D(1), 0
    while n < 4 or abs(term) > TINY:
        if n % 4 == 0:
            cos += term
        elif n % 4 == 1:
            sin += term
        elif n % 4 == 2:
            cos -= term
        else:
            sin -= term
        n += 1
        term = term * t / n
    return cos, sin


def magnitude(z):
    return (D(float(z[0])) ** 2 + D(float(z[1])) ** 2).sqrt()


def near(value, ftype, spread):
    """The representable value nearest to value and its neighbours up to spread ulps away."""
    centre = ftype(float(value))
    below = above = centre
    found = [centre]
    for _ in range(spread):
        below, above = np.nextafter(below, ftype(-np.inf)), np.nextafter(above, ftype(np.inf))
        found += [below, above]
    return found


def adversarial(ftype, is_complex, spread):
    samples = [(ftype(1), ftype(0))]
    pairs = lambda re, im: [(a, b) for a in near(re, ftype, spread) for b in near(im, ftype, spread)]
    if is_complex:
        for radius in (D(1), D("0.5"), D("0.1")):
            for step in range(-120, 120):  # the phase halves
                t = (step + D("0.5")) * PI / 120
                cos, sin = cos_sin(t)
                samples.append(min(pairs(radius * cos, radius * sin),
                                   key=lambda z: abs(atan2(float(z[1]), float(z[0])) - t)))
        directions = np.random.default_rng(11).uniform(-np.pi, np.pi, 2 * 255)
        for level in range(255):  # the amplitude halves, M = 1
            target = (level + D("0.5")) / 255
            for angle in directions[2 * level:2 * level + 2]:
                cos, sin = cos_sin(D(float(angle)))
                samples.append(min(pairs(target * cos, target * sin),
                                   key=lambda z: abs(magnitude(z) - target)))
    else:
        for level in range(255):
            target = (level + D("0.5")) / 255
            x = min(near(target, ftype, spread), key=lambda v: abs(D(float(v)) - target))
            samples += [(x, ftype(0)), (-x, ftype(0))]
    return samples


def from_half(value):
    return abs(value - value.to_integral_value(rounding=ROUND_FLOOR) - D("0.5")) / abs(value)


def compare(render, folder, dtype, spread):
    ftype = np.float32 if dtype in ("float32", "complex64") else np.float64
    is_complex = dtype.startswith("complex")
    samples = adversarial(ftype, is_complex, spread)
    array = np.zeros((len(samples) + 255) // 256 * 256, dtype)
    for i, (re, im) in enumerate(samples):
        array[i] = re + 1j * im if is_complex else re
    path = os.path.join(folder, dtype + ".npy")
    np.save(path, array.reshape(-1, 256))
    apm = path + ".apm"
    done = subprocess.run([render, path, "--save-apm", apm], capture_output=True, text=True)
    if done.returncode != 0:
        sys.exit(done.stderr)
    shown = np.frombuffer(open(apm, "rb").read()[4:], np.uint8).reshape(-1, 2)

    largest = max(magnitude(z) for z in samples)
    differences, farthest = 0, D(0)
    for z, (amplitude, phase) in zip(samples, shown):
        exact_amplitude = 255 * magnitude(z) / largest
        exact_phase = atan2(float(z[1]), float(z[0])) * 120 / PI
        for got, exact, wrap in ((amplitude, exact_amplitude, 256), (phase, exact_phase, 240)):
            if int(got) != int(exact.quantize(D(1), rounding=ROUND_HALF_EVEN)) % wrap:
                differences += 1
                farthest = max(farthest, from_half(exact))
    print(f"{dtype:10s} {len(samples) - 1:5d} samples, {differences:4d} one-level differences"
          + (f", the farthest {float(farthest):.2g} from its half" if differences else ""))


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    spread = int(sys.argv[2]) if len(sys.argv) > 2 else 0
    with tempfile.TemporaryDirectory() as folder:
        for dtype in ("complex128", "float64", "complex64", "float32"):
            compare(sys.argv[1], folder, dtype, spread)


if __name__ == "__main__":
    main()
