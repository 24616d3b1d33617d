"""The module's calls as a Python user meets them: Ctrl+C during a long call, the pictures' exact
extent, view names in any case, and integer arrays as a camera writes them.

Run by CTest with PYTHONPATH at the module's build folder.
"""

import os
import signal
import subprocess
import sys

import numpy as np
import pytest

import orvanel
from fields import vortex_field

# Calls that take minutes when they are not interrupted: a few hundred microseconds a step.
LONG_CALLS = {
    "applies": "orvanel.render(z, apply=[1] * 1000000)",
    "frames": "orvanel.render(z, 'dynamic', frames=1000000)",
}


@pytest.mark.parametrize("call", LONG_CALLS)
def test_ctrl_c_interrupts_a_long_call(call):
    script = ("import numpy as np, orvanel, sys\n"
              "z = np.ones((256, 256), complex)\n"
              "print('calling', flush=True)\n"
              f"{LONG_CALLS[call]}\n"
              "print('completed', flush=True)\n")
    child = subprocess.Popen([sys.executable, "-c", script], stdout=subprocess.PIPE,
                             stderr=subprocess.PIPE, text=True, env=dict(os.environ))
    try:
        assert child.stdout.readline() == "calling\n"
        # Well inside the call: it has been running for a while when Ctrl+C comes.
        try:
            child.wait(timeout=0.5)
        except subprocess.TimeoutExpired:
            pass
        child.send_signal(signal.SIGINT)
        # A generous bound, far below the minutes the call would take to complete.
        out, err = child.communicate(timeout=20)
    finally:
        if child.poll() is None:
            child.kill()
            child.wait()
    assert "completed" not in out
    assert err.rstrip().endswith("KeyboardInterrupt"), err
    # Python ends by SIGINT itself after an uncaught KeyboardInterrupt, as a shell expects.
    assert child.returncode in (1, -signal.SIGINT)


def test_a_call_after_an_interrupt_renders_as_before():
    # The interrupted call leaves its viewer half-way: the next call must not see it.
    z = vortex_field(300, 200)
    before = orvanel.render(z, "rb", apply=[30])

    def interrupt(signum, frame):
        raise KeyboardInterrupt
    previous = signal.signal(signal.SIGALRM, interrupt)
    try:
        signal.setitimer(signal.ITIMER_REAL, 0.2)
        with pytest.raises(KeyboardInterrupt):
            orvanel.render(z, "dynamic", frames=1000000)
    finally:
        signal.setitimer(signal.ITIMER_REAL, 0)
        signal.signal(signal.SIGALRM, previous)
    np.testing.assert_array_equal(orvanel.render(z, "rb", apply=[30]), before)


def test_view_names_are_taken_in_any_case():
    z = vortex_field(40, 30)
    for name in ("Intensity", "HOLOGRAM", "Dynamic", "RB", "Zero", "uV", "YUV"):
        np.testing.assert_array_equal(orvanel.render(z, name), orvanel.render(z, name.lower()))
    with pytest.raises(ValueError, match="unknown view 'Sepia'"):
        orvanel.render(z, "Sepia")


def integer_arrays():
    rng = np.random.default_rng(3)
    arrays = {}
    for dtype in ("u1", "u2", "u4", "i1", "i2", "i4", "i8"):
        info = np.iinfo(dtype)
        # Beyond the display grid, so that the shown samples are picked; negative values have
        # phase pi.
        a = rng.integers(info.min, info.max, (300, 280), dtype=dtype, endpoint=True)
        arrays[dtype] = a
    arrays["i8 beyond 2^53"] = arrays["i8"] | np.int64(1)  # odd values far past a double's 53 bits
    arrays["i8 extremes"] = np.array([[-2**63, 2**63 - 1], [0, -1]], np.int64)
    arrays["big-endian i4, strided"] = arrays["i4"].astype(">i4")[::-2, 1::3]
    arrays["u2 transposed"] = arrays["u2"].T
    arrays["small i2"] = np.array([[-3, 5, 0], [7, -7, 1]], np.int16)
    return arrays


@pytest.mark.parametrize("name", integer_arrays())
def test_integer_arrays_are_real_fields(name):
    array = integer_arrays()[name]
    as_real = array.astype(np.float64)
    for view in ("intensity", "rb", "yuv"):
        np.testing.assert_array_equal(orvanel.render(array, view), orvanel.render(as_real, view))
    found = orvanel.vortices(array, dark=0.0)
    # A real field's phase only jumps by half turns across its zero lines: it winds nowhere.
    assert found.tolist() == orvanel.vortices(as_real, dark=0.0).tolist() == []
