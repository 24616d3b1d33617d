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
