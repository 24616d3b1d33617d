"""The classic outputs, byte for byte: what orvanel-render writes (pictures, legends, maps, Mathcad
copies, its console) and what orvanel.render returns, for every view and the main options, over
fields made here by orvanel-field, NumPy and SciPy. Each output's SHA-256 must be the one in
classic_outputs.sha256, which a build that drew them right wrote with --update.

Usage: classic_outputs.py --field EXE --render EXE [--module DIR] [--update]

The vortex list and the pictures with vortex marks are not among them: the finder of vortices
has its own tests.
"""

import argparse
import hashlib
import os
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
TABLE = os.path.join(HERE, "classic_outputs.sha256")

# The fields: name, orvanel-field's words for them.
FIELDS = [
    ("classic.apm", ["--lg", "1", "0", "-o", "classic.apm"]),
    ("wide.apm", ["--size", "400x300", "--vortices", "0.3,0.4,1;0.7,0.6,-1", "-o", "wide.apm"]),
    ("small.apm", ["--size", "90x61", "--vortex", "0.5", "0.5", "1", "--waist", "0.4",
                   "-o", "small.apm"]),
    ("beam.npy", ["--size", "200x120", "--lg", "2", "1", "-o", "beam.npy"]),
    ("pair.re", ["--size", "70x50", "--vortex", "0.4", "0.5", "-1", "--re", "pair.re",
                 "--im", "pair.im"]),
]

VIEWS = ["intensity", "hologram", "dynamic", "rb", "zero", "uv", "yuv"]

# The runs of orvanel-render: name, input, options. Every file a run writes is an output; so is
# what it says on its console, and its exit status.
RUNS = [(f"classic-{v}", "classic.apm", ["--view", v, "-o", "field.bmp", "--legend", "legend.bmp"])
        for v in VIEWS]
RUNS += [
    ("classic-intensity-png", "classic.apm", ["-o", "field.png", "--legend", "legend.png"]),
    ("classic-yuv-png", "classic.apm", ["--view", "yuv", "-o", "field.png"]),
    ("no-re2", "classic.apm", ["--no-re2", "-o", "field.bmp", "--legend", "legend.bmp"]),
    ("no-im2", "classic.apm", ["--no-im2", "-o", "field.bmp"]),
    ("no-re2-no-im2", "wide.apm", ["--no-re2", "--no-im2", "-o", "field.bmp"]),
    ("hol-tilted", "classic.apm", ["--view", "hologram", "--holx", "7", "--holy", "-13",
                                   "-o", "field.bmp", "--legend", "legend.bmp"]),
    ("hol-steep", "wide.apm", ["--view", "hologram", "--holx", "-50", "--holy", "50",
                               "-o", "field.bmp"]),
    ("apply-rb", "classic.apm", ["--view", "rb", "--apply", "60", "--apply", "250",
                                 "-o", "field.bmp", "--legend", "legend.bmp"]),
    ("apply-zero", "classic.apm", ["--view", "zero", "--apply", "-5", "-o", "field.bmp",
                                   "--legend", "legend.bmp"]),
    ("apply-intensity-no-im2", "wide.apm", ["--no-im2", "--apply", "37", "-o", "field.bmp"]),
    ("apply-hologram", "small.apm", ["--view", "hologram", "--apply", "120", "-o", "field.bmp"]),
    ("apply-dynamic", "classic.apm", ["--view", "dynamic", "--apply", "30", "--frames", "3",
                                      "-o", "field.bmp", "--legend", "legend.bmp"]),
    ("frames-7", "classic.apm", ["--view", "dynamic", "--frames", "7", "-o", "field.bmp",
                                 "--legend", "legend.bmp"]),
    ("frames-31", "wide.apm", ["--view", "dynamic", "--frames", "31", "-o", "field.bmp"]),
    ("save-apm", "wide.apm", ["--view", "uv", "--apply", "100", "--save-apm", "visible.apm",
                              "-o", "field.bmp"]),
    ("save-apm-small", "small.apm", ["--save-apm", "visible.apm"]),
]
RUNS += [(f"wide-{v}", "wide.apm", ["--view", v, "-o", "field.bmp"])
         for v in ["intensity", "hologram", "yuv", "zero"]]
RUNS += [(f"small-{v}", "small.apm", ["--view", v, "-o", "field.bmp", "--legend", "legend.bmp"])
         for v in ["intensity", "rb", "zero"]]
RUNS += [(f"npy-{v}", "beam.npy", ["--view", v, "-o", "field.bmp"])
         for v in ["intensity", "hologram", "uv"]]
RUNS += [
    ("tables-intensity", "pair.re", ["-o", "field.bmp"]),
    ("tables-rb", "pair.im", ["--view", "rb", "-o", "field.bmp", "--save-apm", "visible.apm"]),
    ("tables-mathcad", "pair.re", ["--mathcad", "--view", "yuv", "-o", "field.bmp"]),
    ("tables-lf", "lf.re", ["--view", "zero", "-o", "field.bmp"]),
    ("refused-cut", "cut.apm", ["-o", "field.bmp"]),
    ("refused-missing", "missing.apm", ["-o", "field.bmp"]),
    ("refused-usage", "classic.apm", ["--view", "sepia", "-o", "field.bmp"]),
]
NUMPY_RUNS = [
    ("npz-first", "arrays.npz", ["--view", "yuv", "-o", "field.bmp"]),
    ("npz-var", "arrays.npz", ["--var", "second", "-o", "field.bmp"]),
    ("mat-intensity", "field.mat", ["-o", "field.bmp"]),
    ("mat-zero", "field.mat", ["--view", "zero", "--var", "E", "-o", "field.bmp"]),
    ("mat-compressed", "packed.mat", ["--view", "hologram", "-o", "field.bmp"]),
]


def digest(data):
    return hashlib.sha256(data).hexdigest()


def make_fields(field_exe, folder):
    """Writes the fields; orvanel-field's own outputs, its files, come back."""
    outputs = {}
    for name, words in FIELDS:
        subprocess.run([field_exe] + words, cwd=folder, check=True)
    for written in sorted(os.listdir(folder)):
        with open(os.path.join(folder, written), "rb") as f:
            outputs[f"field/{written}"] = digest(f.read())
    # Inputs that read with a note, or not at all.
    for name in ["pair.re", "pair.im"]:
        with open(os.path.join(folder, name), "rb") as f:
            lines = f.read().replace(b"\r\n", b"\n")
        with open(os.path.join(folder, "lf" + name[4:]), "wb") as f:
            f.write(lines)
    with open(os.path.join(folder, "wide.apm"), "rb") as f:
        cut = f.read()[:1000]
    with open(os.path.join(folder, "cut.apm"), "wb") as f:
        f.write(cut)
    return outputs


def make_numpy_fields(folder):
    import numpy as np
    import scipy.io

    beam = np.load(os.path.join(folder, "beam.npy")).astype(np.complex128)
    y, x = np.mgrid[0:90, 0:130]
    second = np.cos(x / 7.0) * np.exp(1j * y / 11.0) * (1.0 + x * y / 5000.0)
    np.savez_compressed(os.path.join(folder, "arrays.npz"), line=np.arange(5.0), first=beam,
                        second=second)
    scipy.io.savemat(os.path.join(folder, "field.mat"), {"E": second.T.copy()})
    scipy.io.savemat(os.path.join(folder, "packed.mat"), {"P": beam.astype(np.complex64)},
                     do_compression=True)


def render_outputs(render_exe, folder, runs):
    outputs = {}
    for name, source, words in runs:
        work = os.path.join(folder, name)
        os.mkdir(work)
        before = set(os.listdir(folder))
        done = subprocess.run([render_exe, os.path.join("..", source)] + words, cwd=work,
                              capture_output=True)
        console = b"status %d\n" % done.returncode + done.stdout + b"\n--\n" + done.stderr
        outputs[f"{name}/console"] = digest(console.replace(os.fsencode(folder), b"FOLDER"))
        for written in sorted(os.listdir(work)):
            with open(os.path.join(work, written), "rb") as f:
                outputs[f"{name}/{written}"] = digest(f.read())
        # Copies beside the input (the Mathcad mode's .re1 and .im1) are outputs too.
        for written in sorted(set(os.listdir(folder)) - before):
            path = os.path.join(folder, written)
            if os.path.isfile(path):
                with open(path, "rb") as f:
                    outputs[f"{name}/{written}"] = digest(f.read())
                os.remove(path)
    return outputs


def module_outputs(module_dir, folder):
    import numpy as np

    sys.path.insert(0, module_dir)
    import orvanel

    beam = np.load(os.path.join(folder, "beam.npy"))
    y, x = np.mgrid[0:300, 0:280]
    real = (np.sin(x / 13.0) * np.cos(y / 17.0)).astype(np.float32)
    counts = ((x * 7 + y * 3) % 200 - 100).astype(np.int16)
    calls = [
        ("beam-intensity", lambda: orvanel.render(beam)),
        ("beam-hologram", lambda: orvanel.render(beam, "Hologram", holx=5, holy=-9)),
        ("beam-yuv-legend", lambda: orvanel.render(beam, "yuv", legend=True)),
        ("beam-dynamic", lambda: orvanel.render(beam, "dynamic", apply=(10, 300), frames=4)),
        ("real-zero", lambda: orvanel.render(real, "zero", legend=True)),
        ("real-intensity-no-re2", lambda: orvanel.render(real, re2=False)),
        ("counts-rb", lambda: orvanel.render(counts, "rb", apply=45)),
        ("counts-uv-transposed", lambda: orvanel.render(counts.T, "uv")),
        ("load-classic", lambda: orvanel.load(os.path.join(folder, "classic.apm"))),
    ]
    outputs = {}
    for name, call in calls:
        result = call()
        parts = result if isinstance(result, tuple) else (result,)
        h = hashlib.sha256()
        for part in parts:
            h.update(f"{part.dtype.str} {part.shape}\n".encode())
            h.update(np.ascontiguousarray(part).tobytes())
        outputs[f"python/{name}"] = h.hexdigest()
    return outputs


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--field", required=True)
    parser.add_argument("--render", required=True)
    parser.add_argument("--module")
    parser.add_argument("--update", action="store_true")
    args = parser.parse_args()

    try:
        import numpy  # noqa: F401
        import scipy.io  # noqa: F401
        have_numpy = True
    except ImportError:
        have_numpy = False

    with tempfile.TemporaryDirectory(prefix="orvanel-classic-") as folder:
        outputs = make_fields(os.path.abspath(args.field), folder)
        runs = RUNS
        if have_numpy:
            make_numpy_fields(folder)
            runs = RUNS + NUMPY_RUNS
        outputs.update(render_outputs(os.path.abspath(args.render), folder, runs))
        if have_numpy and args.module:
            outputs.update(module_outputs(os.path.abspath(args.module), folder))

    if args.update:
        with open(TABLE, "w") as f:
            for name in sorted(outputs):
                f.write(f"{outputs[name]}  {name}\n")
        print(f"wrote {len(outputs)} digests to {TABLE}")
        return 0

    expected = {}
    with open(TABLE) as f:
        for line in f:
            value, name = line.rstrip("\n").split("  ", 1)
            expected[name] = value
    # Without NumPy or the module, their outputs cannot be made here: only those made count.
    if not have_numpy:
        expected = {k: v for k, v in expected.items()
                    if not k.startswith(tuple(n for n, _, _ in NUMPY_RUNS)) and
                    not k.startswith("python/")}
    elif not args.module:
        expected = {k: v for k, v in expected.items() if not k.startswith("python/")}
    changed = sorted(k for k in expected if k in outputs and outputs[k] != expected[k])
    missing = sorted(k for k in expected if k not in outputs)
    extra = sorted(k for k in outputs if k not in expected)
    for name in changed:
        print(f"changed: {name}")
    for name in missing:
        print(f"no longer written: {name}")
    for name in extra:
        print(f"new output: {name}")
    if changed or missing or extra:
        print(f"{len(changed) + len(missing) + len(extra)} of {len(expected)} outputs differ")
        return 1
    print(f"{len(outputs)} outputs as before" + ("" if have_numpy else " (no NumPy: none of it)"))
    return 0


if __name__ == "__main__":
    sys.exit(main())
