"""orvanel.render of a 256 x 256 complex array against NumPy's vectorised intensity of it.

    PYTHONPATH=build/dev/python /usr/bin/python3 bench/bench_python.py

(without PYTHONPATH the newest module under build/*/python is taken). Every figure is the
best of several runs of a loop, per call. Besides the comparison it prints what a render is made
of, to show where the time goes: the fixed cost of a call (a fresh viewer: its legend and about
a megabyte of state), NumPy's own time for the amplitude and phase of every sample that Orvanel
converts, and the picture's colour and legend. A large array shows what picking saves.
"""

import glob
import os
import sys
import timeit

import numpy as np


def import_orvanel():
    try:
        import orvanel
        return orvanel
    except ImportError:
        root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
        builds = glob.glob(os.path.join(root, "build", "*", "python", "orvanel*.so"))
        if not builds:
            sys.exit("bench_python: no orvanel module; build one (cmake --build build/dev "
                     "--target orvanel_python) or set PYTHONPATH")
        sys.path.insert(0, os.path.dirname(max(builds, key=os.path.getmtime)))
        import orvanel
        return orvanel


orvanel = import_orvanel()


def best(function, seconds=0.5):
    """Seconds per call: the best of 7 loops of about seconds / 7 each."""
    loops = max(1, int(seconds / 7 / max(timeit.timeit(function, number=1), 1e-7)))
    return min(timeit.repeat(function, number=loops, repeat=7)) / loops


def numpy_intensity(z):
    intensity = np.abs(z) ** 2
    return (intensity * (255.0 / intensity.max())).astype(np.uint8)


def field(rows, cols):
    rng = np.random.default_rng(7)
    return rng.standard_normal((rows, cols)) + 1j * rng.standard_normal((rows, cols))


def main():
    z = field(256, 256)
    tiny = np.ones((4, 4), complex)

    t_numpy = best(lambda: numpy_intensity(z))
    t_orvanel = best(lambda: orvanel.render(z))
    ratio = t_numpy / t_orvanel
    print("256 x 256 complex128, intensity")
    print(f"  NumPy  np.abs(z)**2 -> uint8   {t_numpy * 1e6:10.1f} us")
    print(f"  orvanel.render(z)              {t_orvanel * 1e6:10.1f} us")
    verdict = "faster" if ratio >= 1 else "slower"
    print(f"  ratio NumPy / Orvanel          {ratio:10.2f}"
          f"  (Orvanel {max(ratio, 1 / ratio):.1f} times {verdict})")

    print("where a render's time goes")
    t_fixed = best(lambda: orvanel.render(tiny))
    rows = [
        ("every call: a 4 x 4 field (new viewer and legend)", t_fixed),
        ("the 256 x 256 samples: render(z) - the above", t_orvanel - t_fixed),
        ("  NumPy alone for |z| and arg(z) of them", best(lambda: (np.abs(z), np.angle(z)))),
        ("render(z, 'yuv'): a colour picture", best(lambda: orvanel.render(z, "yuv"))),
        ("render(z, legend=True): the legend picture too",
         best(lambda: orvanel.render(z, legend=True))),
        ("vortices(z): no picture, the finder", best(lambda: orvanel.vortices(z))),
    ]
    for name, seconds in rows:
        print(f"  {name:52s} {seconds * 1e6:10.1f} us")

    big = field(2048, 2048)
    t_numpy_big = best(lambda: numpy_intensity(big), seconds=2)
    t_orvanel_big = best(lambda: orvanel.render(big), seconds=2)
    print("2048 x 2048 complex128, intensity (Orvanel picks the 256 x 256 it shows)")
    print(f"  NumPy  np.abs(z)**2 -> uint8   {t_numpy_big * 1e6:10.1f} us")
    print(f"  orvanel.render(z)              {t_orvanel_big * 1e6:10.1f} us")
    print(f"  ratio NumPy / Orvanel          {t_numpy_big / t_orvanel_big:10.2f}")


if __name__ == "__main__":
    main()
