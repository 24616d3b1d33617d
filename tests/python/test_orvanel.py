"""The Python module against the batch renderer: every picture, vortex list, refusal and loaded
field equals what orvanel-render makes of the same array saved with np.save.

Run by CTest with PYTHONPATH at the module's build folder and ORVANEL_RENDER (and, with the
window, ORVANEL_WINDOW) naming the programs of the same build.
"""

import os
import subprocess
import sys
import time

import numpy as np
import pytest

try:
    from PIL import Image
except ImportError:  # the picture comparisons need Pillow; the rest runs without it
    Image = None

import orvanel
from fields import vortex_field

RENDER = os.environ.get("ORVANEL_RENDER", "")
WINDOW = os.environ.get("ORVANEL_WINDOW", "")

needs_render = pytest.mark.skipif(not os.access(RENDER, os.X_OK),
                                  reason="ORVANEL_RENDER names no orvanel-render program")
needs_pillow = pytest.mark.skipif(Image is None, reason="Pillow (python3-pil) is not installed")
needs_window = pytest.mark.skipif(not os.access(WINDOW, os.X_OK),
                                  reason="built without the window (ORVANEL_WINDOW is not set)")


# Rows beyond the display grid (picked), and an extent that is no multiple of 4 (the grey files
# cut it).
FIELDS = {"300x200": vortex_field(300, 200), "37x50": vortex_field(37, 50)}


def run_render(*args):
    return subprocess.run([RENDER, *map(str, args)], capture_output=True, text=True)


def saved(tmp_path, array, name="field.npy"):
    path = tmp_path / name
    np.save(path, array)
    return path


def picture_file(path):
    """A BMP as the module returns pictures: H x W grey levels or H x W x 3 RGB."""
    with Image.open(path) as image:
        if image.mode in ("L", "P"):
            return np.asarray(image.convert("L"))
        return np.asarray(image.convert("RGB"))


def cli_message(stderr, path):
    prefix = f"orvanel-render: {path}: "
    assert stderr.startswith(prefix), stderr
    return stderr[len(prefix):].strip()


def module_message(error):
    text = str(error.value)
    assert text.startswith("<array>: "), text
    return text[len("<array>: "):]


# (module keywords, the same steps on the command line)
RENDER_CASES = [
    ({}, ""),
    (dict(view="intensity", re2=False), "--view intensity --no-re2"),
    (dict(im2=False, apply=[40]), "--no-im2 --apply 40"),
    (dict(view="hologram"), "--view hologram"),
    (dict(view="hologram", holx=7, holy=-13), "--view hologram --holx 7 --holy -13"),
    (dict(view="dynamic"), "--view dynamic"),
    (dict(view="dynamic", frames=7, apply=[12]), "--view dynamic --frames 7 --apply 12"),
    (dict(view="rb", apply=[30, 250, -4]), "--view rb --apply 30 --apply 250 --apply -4"),
    (dict(view="zero", apply=100), "--view zero --apply 100"),
    (dict(view="uv"), "--view uv"),
    (dict(view="yuv", apply=[60]), "--view yuv --apply 60"),
    (dict(mark_vortices=True), "--mark-vortices"),
    (dict(view="rb", mark_vortices=True, dark=(0.3, 7)), "--view rb --mark-vortices --dark 0.3,7"),
    (dict(scale="log", db_range=60), "--scale log --range 60"),
    (dict(view="complex", scale="gamma", gamma=0.3), "--view complex --scale gamma --gamma 0.3"),
    (dict(view="phase", apply=[30]), "--view phase --apply 30"),
]


@needs_render
@needs_pillow
@pytest.mark.parametrize("field_name", FIELDS)
@pytest.mark.parametrize("kwargs,args", RENDER_CASES,
                         ids=[args or "defaults" for _, args in RENDER_CASES])
def test_render_equals_the_saved_picture(tmp_path, field_name, kwargs, args):
    field = FIELDS[field_name]
    out = tmp_path / "out.bmp"
    legend = tmp_path / "legend.bmp"
    result = run_render(saved(tmp_path, field), *args.split(), "-o", out, "--legend", legend)
    assert result.returncode == 0, result.stderr

    picture, legend_picture = orvanel.render(field, legend=True, **kwargs)
    assert picture.dtype == np.uint8 and legend_picture.shape == (65, 65, 3)
    assert picture.shape[:2] == tuple(min(n, 256) for n in field.shape)
    saved_picture = picture_file(out)
    # The grey file keeps whole groups of 4 pixels of the picture.
    np.testing.assert_array_equal(picture[:saved_picture.shape[0], :saved_picture.shape[1]],
                                  saved_picture)
    np.testing.assert_array_equal(legend_picture, picture_file(legend))
    np.testing.assert_array_equal(orvanel.render(field, **kwargs), picture)


def gaussian(rows, cols):
    """A tilted Gaussian beam: no vortex, so a picture with its marks drawn on is the plain one."""
    y, x = np.mgrid[0:rows, 0:cols].astype(float)
    x, y = (x - cols / 2) / cols, (y - rows / 2) / rows
    return np.exp(-4 * (x**2 + y**2)) * np.exp(2j * np.pi * (3 * x + 2 * y))


@needs_render
@needs_pillow
@pytest.mark.parametrize("shape", [(37, 50), (3, 2), (1, 1), (300, 7)])
@pytest.mark.parametrize("args", ["", "--no-im2", "--view hologram --holx 9 --holy -4"])
def test_grey_pictures_are_whole(tmp_path, shape, args):
    # The grey views' every pixel: orvanel-render saves them whole in colour when it draws the
    # (here no) vortex marks on.
    field = gaussian(*shape)
    assert len(orvanel.vortices(field)) == 0
    out = tmp_path / "out.bmp"
    result = run_render(saved(tmp_path, field), *args.split(), "--mark-vortices", "-o", out)
    assert result.returncode == 0, result.stderr
    saved_picture = picture_file(out)
    assert saved_picture.shape == (min(shape[0], 256), min(shape[1], 256), 3)

    kwargs = dict(view="hologram", holx=9, holy=-4) if "hologram" in args else {}
    picture = orvanel.render(field, im2="--no-im2" not in args, **kwargs)
    np.testing.assert_array_equal(picture, saved_picture[..., 0])


@needs_render
@pytest.mark.parametrize("field_name", FIELDS)
@pytest.mark.parametrize("kwargs,args", [
    ({}, []),
    (dict(min_amplitude=0.05), ["--min-amplitude", "0.05"]),
    (dict(dark=(0.05, 7)), ["--dark", "0.05,7"]),
    (dict(min_amplitude="0.9,15"), ["--min-amplitude", "0.9,15"]),
])
def test_vortices_are_those_of_the_csv_at_the_arrays_own_samples(tmp_path, field_name, kwargs,
                                                                   args):
    # orvanel-render lists the vortices of the displayed samples (8-bit, picked); the module
    # those of every sample of the array: the same vortices, within a displayed sample.
    field = FIELDS[field_name]
    csv = tmp_path / "vortices.csv"
    result = run_render(saved(tmp_path, field), "--vortices", csv, *args)
    assert result.returncode == 0, result.stderr
    lines = csv.read_text().splitlines()
    assert lines[0] == "x,y,charge,map_x,map_y"
    listed = np.array([[float(v) for v in line.split(",")] for line in lines[1:]]).reshape(-1, 5)

    found = orvanel.vortices(field, **kwargs)
    assert found.dtype.names == ("x", "y", "charge", "map_x", "map_y")
    assert found.dtype["charge"] == np.int32
    assert len(found) == len(listed)
    assert list(found["charge"]) == list(listed[:, 2].astype(int))
    rows, cols = field.shape
    scale_x, scale_y = (n / 255 if n > 256 else 1.0 for n in (cols, rows))
    np.testing.assert_allclose(found["map_x"], listed[:, 3], atol=scale_x)
    np.testing.assert_allclose(found["map_y"], listed[:, 4], atol=scale_y)
    # x, y: where the array's samples fall on the display grid.
    np.testing.assert_allclose(found["x"], found["map_x"] / scale_x, atol=1e-3)
    np.testing.assert_allclose(found["y"], found["map_y"] / scale_y, atol=1e-3)
    assert list(np.lexsort((found["map_x"], found["map_y"]))) == list(range(len(found)))
    if not kwargs:
        assert len(found) == 3


def nan_at(rows, cols, row, col):
    z = np.ones((rows, cols), complex)
    z[row, col] = np.nan
    return z


# Arrays that every function taking a field refuses as orvanel-render refuses their .npy.
REFUSED = {
    "1-D": np.ones(5, complex),
    # A 3-D .npy file is a stack of fields that orvanel-render reads (frame 0); 4-D is none.
    "4-D": np.ones((2, 2, 3, 4)),
    "uint64": np.ones((4, 4), np.uint64),
    "bool": np.ones((4, 4), bool),
    "float16": np.ones((4, 4), np.float16),
    "object": np.ones((4, 4), object),
    "structured": np.zeros((4, 4), [("re", "<f8"), ("im", "<f8")]),
    "empty": np.ones((0, 4)),
    "NaN": nan_at(40, 30, 17, 3),
    "NaN picked": nan_at(600, 20, 599, 19),  # the last row is always shown
}


@needs_render
@pytest.mark.parametrize("name", REFUSED)
@pytest.mark.parametrize("function", [orvanel.render, orvanel.vortices, orvanel.show])
def test_refused_fields_raise_the_programs_message(tmp_path, monkeypatch, name, function):
    array = REFUSED[name]
    path = saved(tmp_path, array)
    result = run_render(path, "-o", tmp_path / "out.bmp")
    assert result.returncode == 1
    monkeypatch.setenv("TMPDIR", str(tmp_path))
    with pytest.raises(ValueError) as error:
        function(array)
    message, expected = module_message(error), cli_message(result.stderr, path)
    if " values; " in expected:
        # The module takes integer arrays too, which no file reader does.
        expected = expected.split("; ")[0] + "; "
        assert message.startswith(expected) and "int16" in message, message
    else:
        assert message == expected
    assert sorted(p.name for p in tmp_path.iterdir()) == ["field.npy"]  # show left nothing


def test_only_the_shown_samples_are_judged():
    z = nan_at(600, 20, 1, 5)  # row 1 falls between the picked rows 0 and 2
    assert orvanel.render(z).shape == (256, 20)


@pytest.mark.parametrize("kwargs,message", [
    (dict(view="sepia"), "unknown view 'sepia'"),
    (dict(holx=51), "holx must be from -50 to 50"),
    (dict(holy=-51), "holy must be from -50 to 50"),
    (dict(frames=3), "need view=\"dynamic\""),
    (dict(view="dynamic", frames=-1), "frames must be from 0"),
    (dict(dark=1.5), "the fraction must be a number from 0 to 1"),
    (dict(min_amplitude=-0.1), "min_amplitude \"-0.1\": the fraction must be a number"),
    (dict(dark=(0.1, 4)), "the window must be an odd number"),
    (dict(dark="0.1,x"), "the window must be an odd number"),
    (dict(scale="dB"), "unknown scale 'dB'"),
    (dict(scale="log", db_range=5), "db_range must be from 10 to 120"),
    (dict(scale="gamma", gamma=0), "gamma must be from 0.1 to 10"),
])
def test_arguments_out_of_range_raise(kwargs, message):
    with pytest.raises(ValueError, match=message):
        orvanel.render(np.ones((8, 8)), **kwargs)


def layouts():
    base = vortex_field(600, 500)
    return {
        "strided": base[::2, ::3],
        "negative strides": base[::-1, ::-2],
        "transposed": base.T,
        "Fortran order": np.asfortranarray(base),
        "big-endian complex128": base.astype(">c16"),
        "big-endian complex64, reversed": base.astype(">c8")[::-1],
        "float32 column slice": base.real.astype(np.float32)[:, 100:400:5],
        "big-endian float64": base.imag.astype(">f8"),
        "unaligned": np.frombuffer(b"\0" + base.astype("<c8").tobytes(), "<c8", offset=1)
                       .reshape(600, 500),
    }


@pytest.mark.parametrize("name", layouts())
def test_every_layout_gives_the_pictures_of_its_contiguous_copy(name):
    array = layouts()[name]
    copy = np.ascontiguousarray(array, dtype=array.dtype.newbyteorder("="))
    assert copy.flags.c_contiguous and copy.dtype.isnative
    for view in ("intensity", "yuv"):
        np.testing.assert_array_equal(orvanel.render(array, view), orvanel.render(copy, view))
    assert orvanel.vortices(array).tolist() == orvanel.vortices(copy).tolist()


def test_array_likes_are_read_as_numpy_reads_them():
    rows = [[1, 2j, -1], [0.5, 1 + 1j, 0], [1, 1, 1], [2, 2, 2]]
    np.testing.assert_array_equal(orvanel.render(rows, "uv"), orvanel.render(np.array(rows), "uv"))


@needs_render
@needs_pillow
def test_a_memmap_of_a_large_sparse_file_renders(tmp_path):
    n = 32768
    path = tmp_path / "large.npy"
    # 8 GiB of complex64 as a sparse .npy; rows 0 and n - 1 are always shown.
    mm = np.lib.format.open_memmap(path, mode="w+", dtype=np.complex64, shape=(n, n))
    ramp = np.exp(2j * np.pi * np.arange(n) / 4096).astype(np.complex64)
    for row in (0, 1, 2, n // 2, n - 1):
        mm[row] = ramp * (1 + row / n)
    mm.flush()
    out = tmp_path / "out.bmp"
    result = run_render(path, "--view", "rb", "-o", out)
    assert result.returncode == 0, result.stderr

    picture = orvanel.render(mm, "rb")
    assert picture.shape == (256, 256, 3)
    np.testing.assert_array_equal(picture, picture_file(out))


def write_apm(path, amplitude, phase):
    rows, cols = amplitude.shape
    header = np.array([cols, rows], "<u2").tobytes()
    samples = np.stack([amplitude, phase], axis=-1).astype(np.uint8).tobytes()
    path.write_bytes(header + samples)


def read_apm_as_samples(path):
    data = path.read_bytes()
    cols, rows = np.frombuffer(data[:4], "<u2")
    pairs = np.frombuffer(data[4:], np.uint8).reshape(rows, cols, 2).astype(float)
    return pairs[..., 0] / 255 * np.exp(1j * pairs[..., 1] * np.pi / 120)


def load_cases(tmp_path):
    """Each format Orvanel opens: (the name to load, var, the name orvanel-render takes)."""
    field = vortex_field(70, 90)
    np.save(tmp_path / "a.npy", field)
    np.savez(tmp_path / "b.npz", first=np.ones((3, 3)), second=field.astype(np.complex64))
    rng = np.random.default_rng(5)
    write_apm(tmp_path / "c.apm", rng.integers(0, 256, (30, 40)), rng.integers(0, 240, (30, 40)))
    small = field[::7, ::9]
    for part, ext in ((small.real, "re"), (small.imag, "im")):
        text = "\r\n".join(" ".join(f"{v:.6f}" for v in row) for row in part) + "\r\n"
        (tmp_path / f"d.{ext}").write_text(text)
    cases = [("a.npy", None, "a.npy"), ("b.npz", "second", "b.npz"), ("c.apm", None, "c.apm"),
             ("d.re", None, "d.re"), ("d.im", None, "d.re")]
    try:
        import scipy.io
        scipy.io.savemat(tmp_path / "e.mat", {"beam": field.T.copy(), "other": np.ones(3)})
        cases.append(("e.mat", "beam", "e.mat"))
    except ImportError:
        pass
    return cases


@needs_render
def test_load_gives_the_samples_the_program_displays(tmp_path):
    for name, var, cli_name in load_cases(tmp_path):
        apm = tmp_path / (name + ".saved.apm")
        args = ["--var", var] if var else []
        result = run_render(tmp_path / cli_name, *args, "--save-apm", apm)
        assert result.returncode == 0, (name, result.stderr)
        loaded = orvanel.load(tmp_path / name, var)
        assert loaded.dtype == np.complex128
        # NumPy's exp and the C library's cosine and sine may round the last bit differently.
        np.testing.assert_allclose(loaded, read_apm_as_samples(apm), rtol=0, atol=1e-15,
                                   err_msg=name)


@needs_render
def test_load_raises_os_errors_and_refusals(tmp_path):
    with pytest.raises(FileNotFoundError, match="missing.npy"):
        orvanel.load(tmp_path / "missing.npy")
    with pytest.raises(FileNotFoundError, match="missing.re"):
        orvanel.load(str(tmp_path / "missing.im"))
    (tmp_path / "folder.apm").mkdir()
    with pytest.raises(IsADirectoryError, match="it is a folder"):
        orvanel.load(tmp_path / "folder.apm")

    refused = [("short.apm", np.array([4, 4, 1, 2], "<u2").tobytes(), None),
               ("int.npy", None, np.ones((3, 3), int)),
               ("cut.npy", None, np.ones((30, 30)))]
    for name, data, array in refused:
        path = tmp_path / name
        if array is not None:
            np.save(path, array)
            data = path.read_bytes()[: -8 if name == "cut.npy" else None]
        path.write_bytes(data)
        result = run_render(path)
        with pytest.raises(ValueError) as error:
            orvanel.load(path)
        assert str(error.value) + "\n" == result.stderr[len("orvanel-render: "):], name


def wait_for(condition, seconds=30):
    deadline = time.monotonic() + seconds
    while not condition():
        if time.monotonic() > deadline:
            return False
        time.sleep(0.05)
    return True


def handed_over(folder):
    # Qt keeps its own runtime folder in TMPDIR when XDG_RUNTIME_DIR is not set: not ours.
    return list(folder.glob("orvanel-show-*"))


@needs_window
def test_show_hands_the_field_over_and_leaves_nothing(tmp_path, monkeypatch):
    handover = tmp_path / "tmp"
    handover.mkdir()
    monkeypatch.setenv("TMPDIR", str(handover))
    monkeypatch.delenv("ORVANEL_PROGRAM", raising=False)
    window = orvanel.show(vortex_field(300, 200), name="beam")
    try:
        # show() returns once the window has taken the field.
        assert not handed_over(handover), "the window left the field behind"
        assert window.poll() is None, "the window did not stay open"
        assert window.args[window.args.index("--name") + 1] == "beam"
    finally:
        window.terminate()
        window.wait(timeout=30)


def stand_in(tmp_path, body):
    program = tmp_path / "stand-in"
    program.write_text("#!/bin/sh\n" + body + "\n")
    program.chmod(0o755)
    return str(program)


@needs_window
@pytest.mark.parametrize("case", ["no display", "ends at once", "killed"])
def test_a_window_that_cannot_show_the_field_raises_and_leaves_nothing(tmp_path, monkeypatch, case):
    handover = tmp_path / "tmp"
    handover.mkdir()
    monkeypatch.setenv("TMPDIR", str(handover))
    if case == "no display":
        monkeypatch.delenv("ORVANEL_PROGRAM", raising=False)
        monkeypatch.delenv("DISPLAY", raising=False)
        monkeypatch.delenv("WAYLAND_DISPLAY", raising=False)
        monkeypatch.setenv("QT_QPA_PLATFORM", "xcb")
        message = "(?s)the Orvanel window cannot start: .*platform plugin"
    elif case == "ends at once":
        monkeypatch.setenv("ORVANEL_PROGRAM", stand_in(tmp_path, "exit 3"))
        message = r"ended \(status 3\) before it took the field"
    else:
        monkeypatch.setenv("ORVANEL_PROGRAM", stand_in(tmp_path, "kill -KILL $$"))
        message = r"ended \(signal 9\) before it took the field"
    with pytest.raises(RuntimeError, match=message):
        orvanel.show(vortex_field(30, 20))
    assert not handed_over(handover)


@needs_window
@needs_pillow
def test_the_window_shows_the_field_handed_over(tmp_path, monkeypatch):
    # The window run through --grab: its picture after the hand-over equals its picture of the
    # same array opened by name (the caption, which holds the file name, is not in it).
    field = vortex_field(300, 200)
    handed, opened = tmp_path / "handed.png", tmp_path / "opened.png"
    wrapper = tmp_path / "grab-window"
    wrapper.write_text(f'#!/bin/sh\nexec "{WINDOW}" --grab "{handed}" "$@"\n')
    wrapper.chmod(0o755)
    handover = tmp_path / "tmp"
    handover.mkdir()
    monkeypatch.setenv("TMPDIR", str(handover))
    monkeypatch.setenv("ORVANEL_PROGRAM", str(wrapper))
    assert orvanel.show(field).wait(timeout=60) == 0
    assert not handed_over(handover)

    assert subprocess.run([WINDOW, "--grab", opened, saved(tmp_path, field)]).returncode == 0
    other = tmp_path / "other.png"
    other_field = saved(tmp_path, field.conj(), "other.npy")
    assert subprocess.run([WINDOW, "--grab", other, other_field]).returncode == 0
    with Image.open(handed) as a, Image.open(opened) as b, Image.open(other) as c:
        # The whole window, the line under the controls too: the array went over whole, so the
        # window tells the array's own size and region as it does for the file.
        handed_pixels = np.asarray(a.convert("RGB"))
        opened_pixels = np.asarray(b.convert("RGB"))
        np.testing.assert_array_equal(handed_pixels, opened_pixels)
        assert not np.array_equal(np.asarray(c.convert("RGB")), opened_pixels)


if __name__ == "__main__":
    sys.exit(pytest.main([__file__, *sys.argv[1:]]))


@needs_render
@needs_pillow
def test_stack_scale_is_that_of_the_command_line(tmp_path):
    # frame k on the whole stack's amplitude scale, as orvanel-render --stack-scale shows it: the
    # frame of the peak as it is alone, a dimmer one darker; a field of its own is unchanged.
    y, x = np.mgrid[-20:20, -30:30]
    stack = np.stack([(x - 5 * k + 1j * y) * np.exp(-(x * x + y * y) / 400.0) * gain
                      for k, gain in enumerate((0.4, 1.0, 0.1))])
    path = saved(tmp_path, stack, "stack.npy")
    for k in range(3):
        for view in ("intensity", "complex"):
            out = tmp_path / f"{k}-{view}.bmp"
            done = run_render(path, "--frame", k, "--stack-scale", "--view", view, "-o", out)
            assert done.returncode == 0, done.stderr
            np.testing.assert_array_equal(
                orvanel.render(stack, view, frame=k, stack_scale=True), picture_file(out),
                err_msg=f"frame {k}, {view}")
    np.testing.assert_array_equal(orvanel.render(stack, frame=1, stack_scale=True),
                                  orvanel.render(stack[1]))
    assert orvanel.render(stack, frame=2, stack_scale=True).max() < orvanel.render(stack[2]).max()
    np.testing.assert_array_equal(orvanel.render(stack[2], stack_scale=True),
                                  orvanel.render(stack[2]))
