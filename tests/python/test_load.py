"""orvanel.load as a user meets it: a file is read for what it holds whatever its name, a file
that is no field is refused by name, and Ctrl+C stops a read that would otherwise go on for many
seconds (a v7.3 file on which HDF5 works on and on).

Run by CTest with PYTHONPATH at the module's build folder.
"""

import os
import re
import signal
import subprocess
import sys
import time
from pathlib import Path

import numpy as np
import pytest

import orvanel

BAD_INPUT = Path(__file__).resolve().parent.parent / "bad-input"


def test_a_file_is_read_for_what_it_holds(tmp_path):
    field = np.arange(12, dtype=np.complex128).reshape(3, 4) * (1 + 0.5j)
    np.save(tmp_path / "beam.npy", field)
    want = orvanel.load(tmp_path / "beam.npy")
    for name in ("beam.dat", "beam.apm", "beam"):
        (tmp_path / name).write_bytes((tmp_path / "beam.npy").read_bytes())
        np.testing.assert_array_equal(orvanel.load(tmp_path / name), want, err_msg=name)

    for name in ("x.png", "x.npy", "x.re"):
        (tmp_path / name).write_bytes((BAD_INPUT / "picture.png").read_bytes())
        with pytest.raises(ValueError) as error:
            orvanel.load(tmp_path / name)
        assert str(error.value) == f"{tmp_path / name} is a colour PNG picture (RGB), not a field; Orvanel reads greyscale pictures"


def test_hdf5_datasets_and_frames_load_as_their_arrays(tmp_path):
    h5py = pytest.importorskip("h5py")
    tifffile = pytest.importorskip("tifffile")
    field = (np.arange(20.0).reshape(4, 5) - 7) * np.exp(0.3j * np.arange(20).reshape(4, 5))
    field = field.astype(np.complex64)
    np.save(tmp_path / "beam.npy", field)
    with h5py.File(tmp_path / "beam.h5", "w") as f:
        f["first"] = np.ones((3, 3))
        f["g/beam"] = field
    want = orvanel.load(tmp_path / "beam.npy")
    np.testing.assert_array_equal(orvanel.load(tmp_path / "beam.h5", var="/g/beam"), want)
    np.testing.assert_array_equal(orvanel.load(tmp_path / "beam.h5"), np.ones((3, 3)))

    stack = np.stack([field, field * 2j, field[::-1]])
    np.save(tmp_path / "stack.npy", stack)
    np.save(tmp_path / "last.npy", stack[2])
    np.testing.assert_array_equal(
        orvanel.load(tmp_path / "stack.npy", frame=2), orvanel.load(tmp_path / "last.npy")
    )
    with pytest.raises(ValueError, match="there is no frame 3"):
        orvanel.load(tmp_path / "stack.npy", frame=3)

    frame = (np.arange(20).reshape(4, 5) * 3000).astype(np.uint16)
    tifffile.imwrite(tmp_path / "frame.tif", frame)
    np.save(tmp_path / "frame.npy", frame.astype(np.float64))
    np.testing.assert_array_equal(
        orvanel.load(tmp_path / "frame.tif"), orvanel.load(tmp_path / "frame.npy")
    )


def children(pid):
    found = []
    for task in Path(f"/proc/{pid}/task").iterdir():
        found += [int(p) for p in (task / "children").read_text().split()]
    return found


# The file holds a 16777216 x 1048576 variable in 1 x 1 chunks of which one is written: HDF5
# visits every chunk of each block read, and the read would end only at its time limit.
def test_ctrl_c_stops_a_long_load_at_once(tmp_path):
    script = (
        "import sys, orvanel\n"
        "print('reading', flush=True)\n"
        "try:\n"
        "    orvanel.load(sys.argv[1])\n"
        "    print('loaded')\n"
        "except KeyboardInterrupt:\n"
        "    print('interrupted')\n"
        "except ValueError as error:\n"
        "    print('refused:', error)\n")
    program = subprocess.Popen([sys.executable, "-c", script, str(BAD_INPUT / "v73-endless.mat")],
                               stdout=subprocess.PIPE, text=True)
    try:
        assert program.stdout.readline() == "reading\n"
        # The read is under way once its child process exists.
        deadline = time.monotonic() + 10
        while not children(program.pid):
            assert time.monotonic() < deadline, "no reader process"
            time.sleep(0.02)
        reader = children(program.pid)[0]
        os.kill(program.pid, signal.SIGINT)
        # Far less than the read's own limit of 10 s, after which it would be refused instead.
        out, _ = program.communicate(timeout=5)
    finally:
        program.kill()
        program.wait()
    assert out == "interrupted\n"
    assert not Path(f"/proc/{reader}").exists()


def test_render_and_vortices_take_a_frame_of_a_stack(tmp_path):
    # frame= is the stack's frame, frames= the animation's frame count: both in one call.
    y, x = np.mgrid[-20:20, -30:30]
    stack = np.stack([(x - 5 * k + 1j * y) * np.exp(-(x * x + y * y) / 400.0) for k in range(3)])
    np.save(tmp_path / "stack.npy", stack)
    memmap = np.load(tmp_path / "stack.npy", mmap_mode="r")
    for k in range(3):
        np.testing.assert_array_equal(
            orvanel.render(memmap, "dynamic", frame=k, frames=2),
            orvanel.render(stack[k], "dynamic", frames=2),
        )
        np.testing.assert_array_equal(orvanel.vortices(stack, frame=k), orvanel.vortices(stack[k]))
    assert orvanel.vortices(stack, frame=2)["map_x"][0] == pytest.approx(30 + 10, abs=0.01)
    for field, frame, message in (
        (stack, 3, "the stack holds 3 frames (0..2); there is no frame 3"),
        (stack, -1, "there is no frame -1"),
        (stack[0], 0, "the array is 2-D"),
    ):
        with pytest.raises(ValueError, match=re.escape(message)):
            orvanel.render(field, frame=frame)
        with pytest.raises(ValueError, match=re.escape(message)):
            orvanel.vortices(field, frame=frame)
