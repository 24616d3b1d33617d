"""orvanel.render's size, region, fit and reduce against orvanel-render's --grid, --region, --fit
and --reduce on the same array saved with np.save: the same pictures, pixel for pixel.

Run by CTest with PYTHONPATH at the module's build folder and ORVANEL_RENDER naming the program.
"""

import os
import subprocess

import numpy as np
import pytest

try:
    from PIL import Image
except ImportError:
    Image = None

import orvanel

RENDER = os.environ.get("ORVANEL_RENDER", "")
needs_render = pytest.mark.skipif(not os.access(RENDER, os.X_OK),
                                  reason="ORVANEL_RENDER names no orvanel-render program")
needs_pillow = pytest.mark.skipif(Image is None, reason="Pillow (python3-pil) is not installed")


def tilted_beam(rows, cols):
    y, x = np.mgrid[0:rows, 0:cols].astype(float)
    x, y = (x - cols / 2) / cols, (y - rows / 2) / rows
    return np.exp(-3 * (x**2 + y**2)) * np.exp(2j * np.pi * (40 * x + 9 * y)) * (x + 0.1j * y + 0.05)


# (module keywords, the same on the command line, the picture's shape)
CASES = [
    (dict(size=(300, 500)), "--grid 500x300", (300, 500)),
    (dict(region=(100, 40, 300, 200)), "--region 100,40,300,200", (200, 256)),
    (dict(size=(128, 128), fit="aspect"), "--grid 128x128 --fit aspect", (75, 128)),
    (dict(size=(128, 128), fit="aspect", reduce="mean"), "--grid 128x128 --fit aspect --reduce mean",
     (75, 128)),
    (dict(size=(64, 400), region=(10, 20, 50, 8), fit="aspect", view="yuv"),
     "--grid 400x64 --region 10,20,50,8 --fit aspect", (64, 400)),
]


@needs_render
@needs_pillow
@pytest.mark.parametrize("kwargs,args,shape", CASES, ids=[args for _, args, _ in CASES])
def test_the_module_and_the_program_show_the_same(tmp_path, kwargs, args, shape):
    field = tilted_beam(300, 512)
    path = tmp_path / "field.npy"
    np.save(path, field)
    out = tmp_path / "out.bmp"
    result = subprocess.run([RENDER, str(path), *args.split(), "--view", kwargs.get("view", "intensity"),
                             "-o", str(out)], capture_output=True, text=True)
    assert result.returncode == 0, result.stderr
    picture = orvanel.render(field, **kwargs)
    assert picture.shape[:2] == shape
    with Image.open(out) as image:
        saved = np.asarray(image.convert("L" if image.mode in ("L", "P") else "RGB"))
    np.testing.assert_array_equal(picture[:saved.shape[0], :saved.shape[1]], saved)


def test_the_classic_viewport_is_the_default():
    field = tilted_beam(300, 512)
    classic = orvanel.render(field)
    np.testing.assert_array_equal(
        orvanel.render(field, size=(256, 256), region=(0, 0, 512, 300), fit="fill", reduce="pick"),
        classic)


@pytest.mark.parametrize("kwargs,message", [
    (dict(size=(3, 256)), "size must be"),
    (dict(size=(256,)), "size must be"),
    (dict(region=(0, 0, 0, 5)), "region must be"),
    (dict(region=(500, 0, 20, 5)), "the region 500,0,20,5 lies outside the 512 x 300 field"),
    (dict(fit="stretch"), "fit must be"),
    (dict(reduce="max"), "reduce must be"),
])
def test_bad_viewports_are_refused(kwargs, message):
    with pytest.raises(ValueError, match=message):
        orvanel.render(tilted_beam(300, 512), **kwargs)


# colour_bar and scale_up against orvanel-render's --colour-bar and --scale-up of the same
# array: the same picture, bar and blocks.
@needs_render
@needs_pillow
@pytest.mark.parametrize("view,scale", [("intensity", "log"), ("complex", "gamma")])
def test_colour_bar_and_scale_up_as_the_program_saves_them(tmp_path, view, scale):
    field = tilted_beam(200, 256)
    path = tmp_path / "field.npy"
    np.save(path, field)
    out = tmp_path / "out.bmp"
    result = subprocess.run([RENDER, str(path), "--view", view, "--scale", scale, "--colour-bar",
                             "--scale-up", "3", "-o", str(out)], capture_output=True, text=True)
    assert result.returncode == 0, result.stderr
    picture = orvanel.render(field, view, scale=scale, colour_bar=True, scale_up=3)
    plain = orvanel.render(field, view, scale=scale)
    assert picture.shape[:2] == (200 * 3, (256 + 64) * 3)
    blocks = np.repeat(np.repeat(plain, 3, axis=0), 3, axis=1)
    np.testing.assert_array_equal(picture[:, :256 * 3], blocks)
    with Image.open(out) as image:
        saved = np.asarray(image.convert("L" if image.mode in ("L", "P") else "RGB"))
    np.testing.assert_array_equal(picture, saved)
    with pytest.raises(ValueError):
        orvanel.render(field, view, scale_up=0)
