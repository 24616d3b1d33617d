"""Calls of the module share their viewers: every call must still start from a new viewer's
state. Each result of a run of calls with different fields and options equals the result of
the same call made first thing in a new interpreter, in either order of the run, and from
several threads at once.

Run by CTest with PYTHONPATH at the module's build folder.
"""

import os
import subprocess
import sys
import threading

import numpy as np
import pytest

import orvanel
from fields import vortex_field


FIELDS = {
    "large": vortex_field(300, 200),
    "small": vortex_field(37, 50),
    "tiny": vortex_field(6, 5) * 1e-3,
}

# (field, function, keywords): whatever one call leaves behind (the extent, the phase offset
# and the legend it turned, the animation step, the boxes, the vortex rule) would show in the next.
CALLS = [
    ("large", "render", dict(view="rb", apply=[30, 250])),
    ("small", "render", dict()),
    ("large", "render", dict(view="dynamic", frames=7, apply=[12], legend=True)),
    ("small", "render", dict(view="hologram", holx=7, holy=-13, legend=True)),
    ("tiny", "render", dict(re2=False)),
    ("large", "render", dict(view="yuv", mark_vortices=True, dark=(0.3, 7))),
    ("small", "vortices", dict(dark=0.2)),
    ("large", "vortices", dict()),
    ("small", "render", dict(view="zero", apply=100, legend=True)),
]


def call(field, function, kwargs):
    result = getattr(orvanel, function)(FIELDS[field], **kwargs)
    return list(result) if isinstance(result, tuple) else [result]


def expect_equal(got, expected, what):
    assert len(got) == len(expected), what
    for g, e in zip(got, expected):
        assert g.dtype == e.dtype and g.shape == e.shape, what
        np.testing.assert_array_equal(g, e, err_msg=what)


@pytest.fixture(scope="module")
def first_calls(tmp_path_factory):
    """Each call's result when it is the first of a new interpreter."""
    folder = tmp_path_factory.mktemp("first_calls")
    script = (
        "import sys, numpy as np, orvanel\n"
        "folder, field, function, kwargs = sys.argv[1], sys.argv[2], sys.argv[3], eval(sys.argv[4])\n"
        "result = getattr(orvanel, function)(np.load(f'{folder}/{field}.npy'), **kwargs)\n"
        "result = list(result) if isinstance(result, tuple) else [result]\n"
        "for i, part in enumerate(result):\n"
        "    np.save(f'{folder}/result{i}.npy', part)\n")
    for name, field in FIELDS.items():
        np.save(folder / f"{name}.npy", field)
    results = []
    for field, function, kwargs in CALLS:
        for old in folder.glob("result*.npy"):
            old.unlink()
        run = subprocess.run([sys.executable, "-c", script, str(folder), field, function,
                              repr(kwargs)], capture_output=True, text=True, env=os.environ)
        assert run.returncode == 0, run.stderr
        parts = sorted(folder.glob("result*.npy"))
        results.append([np.load(part) for part in parts])
    return results


@pytest.mark.parametrize("order", ["forward", "backward"])
def test_every_call_starts_from_a_new_viewer(first_calls, order):
    indices = list(range(len(CALLS)))
    if order == "backward":
        indices.reverse()
    for i in indices:
        expect_equal(call(*CALLS[i]), first_calls[i], f"call {i}: {CALLS[i]}")


def test_calls_from_several_threads_at_once(first_calls):
    failures = []

    def work(start):
        try:
            for k in range(2 * len(CALLS)):
                i = (start + k) % len(CALLS)
                expect_equal(call(*CALLS[i]), first_calls[i], f"call {i}: {CALLS[i]}")
        except AssertionError as error:
            failures.append(error)

    threads = [threading.Thread(target=work, args=(start,)) for start in range(4)]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()
    assert not failures, failures[0]


def test_a_refused_call_leaves_nothing_behind(first_calls):
    bad = FIELDS["small"].copy()
    bad[3, 4] = np.nan
    with pytest.raises(ValueError, match="row 3, column 4 is NaN"):
        orvanel.render(bad, view="rb", apply=[30])
    expect_equal(call(*CALLS[1]), first_calls[1], "after a refusal")


def test_a_grey_picture_keeps_every_pixel():
    # Whole groups of 4 pixels are what a grey file keeps; the picture itself keeps every one,
    # however small the field.
    assert orvanel.render(np.ones((3, 8))).shape == (3, 8)
    assert orvanel.render(np.ones((3, 8)), "uv").shape == (3, 8, 3)
    assert orvanel.render(np.ones((5, 9))).shape == (5, 9)
