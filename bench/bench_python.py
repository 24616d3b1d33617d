"""orvanel.render of a 256 x 256 complex array against NumPy's vectorised intensity of it.

    PYTHONPATH=build/dev/python /usr/bin/python3 bench/bench_python.py [--figures]

(without PYTHONPATH the newest module under build/*/python is taken). Every figure is the
fastest of many warm calls, each timed on its own. NumPy is measured at its best, its temporaries in
buffers allocated once (bench/numpy_baseline.py), and as the expression is usually written,
whose temporaries are fresh pages on every call; the ratios are against the best. Besides the
comparison it prints what a render is made of, to show where the time goes: the fixed cost of a
call (its viewer and legend), NumPy's own time for the amplitude and phase of every sample that
Orvanel converts, and the picture's colour and legend. A large array shows what picking saves.
"""

import glob
import os
import sys

import numpy as np

from numpy_baseline import best, gaussian_field, intensity_seconds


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


def compare(title, z, seconds):
    numpy_reused, numpy_fresh = intensity_seconds(z=z, seconds=seconds)
    t_orvanel = best(lambda: orvanel.render(z), seconds)
    ratio = numpy_reused / t_orvanel
    verdict = "faster" if ratio >= 1 else "slower"
    print(title)
    print(f"  NumPy |z|**2 -> uint8, at its best   {numpy_reused * 1e6:10.1f} us")
    print(f"    (its temporaries fresh pages)      {numpy_fresh * 1e6:10.1f} us")
    print(f"  orvanel.render(z)                    {t_orvanel * 1e6:10.1f} us")
    print(f"  ratio NumPy at its best / Orvanel    {ratio:10.2f}"
          f"  (Orvanel {max(ratio, 1 / ratio):.1f} times {verdict})")
    print(f"  ratio NumPy, fresh pages / Orvanel   {numpy_fresh / t_orvanel:10.2f}")
    return t_orvanel


def main():
    if sys.argv[1:] == ["--figures"]:
        # For scripts/bench: orvanel.render and NumPy (at its best, fresh pages), 256 x 256, in us.
        z = gaussian_field(256, 256)
        numpy_reused, numpy_fresh = intensity_seconds(z=z)
        print(best(lambda: orvanel.render(z)) * 1e6, numpy_reused * 1e6, numpy_fresh * 1e6)
        return
    z = gaussian_field(256, 256)
    tiny = np.ones((4, 4), complex)
    magnitude, angle = np.empty(z.shape), np.empty(z.shape)
    t_orvanel = compare("256 x 256 complex128, intensity", z, 0.5)

    print("where a render's time goes")
    t_fixed = best(lambda: orvanel.render(tiny))
    rows = [
        ("every call: a 4 x 4 field (new viewer and legend)", t_fixed),
        ("the 256 x 256 samples: render(z) - the above", t_orvanel - t_fixed),
        ("  NumPy alone for |z| and arg(z) of them, at its best",
         best(lambda: (np.abs(z, out=magnitude), np.arctan2(z.imag, z.real, out=angle)))),
        ("render(z, 'yuv'): a colour picture", best(lambda: orvanel.render(z, "yuv"))),
        ("render(z, legend=True): the legend picture too",
         best(lambda: orvanel.render(z, legend=True))),
        ("vortices(z): no picture, the finder", best(lambda: orvanel.vortices(z))),
    ]
    for name, seconds in rows:
        print(f"  {name:52s} {seconds * 1e6:10.1f} us")

    compare("2048 x 2048 complex128, intensity (Orvanel picks the 256 x 256 it shows)",
            gaussian_field(2048, 2048), 2)


if __name__ == "__main__":
    main()
