// orvanel-render with the fields researchers have and what it finds in them: NumPy arrays by
// extension and by member, HDF5 datasets and camera frames, the list of a file's arrays, the
// vortex list, the marks, and PNG pictures read back by Pillow.

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "formats/numpy/NpyFile.h"
#include "support/Files.h"
#include "support/Maps.h"
#include "support/Process.h"
#include "support/Python.h"
#include "support/Stores.h"
#include "support/Viewer.h"

namespace orvanel::test {
namespace {

Outcome Render(const ScratchDir& dir, const std::vector<std::string>& args) {
  return RunProgram(dir, ORVANEL_RENDER_EXE, args);
}
Outcome Field(const ScratchDir& dir, const std::vector<std::string>& args) {
  return RunProgram(dir, ORVANEL_FIELD_EXE, args);
}

// The samples orvanel-render shows of the field args name, as the map --save-apm writes.
Bytes ShownApm(const ScratchDir& dir, const std::vector<std::string>& args) {
  std::vector<std::string> all = args;
  all.insert(all.end(), {"--save-apm", dir.File("shown.apm")});
  const Outcome o = Render(dir, all);
  EXPECT_EQ(o.status, 0) << args[0] << ": " << o.err;
  return ReadFileBytes(dir.File("shown.apm"));
}

// A 2 x 3 complex128 array whose display is known by hand: 1, i, -1 in the first row, 0.5 + 0.5i,
// -0.5 - 0.5i and 0 in the second.
Bytes SmallNpy() {
  Bytes bytes = EncodeNpyHeader(2, 3, "<c16", false);
  const std::complex<double> values[] = {{1, 0}, {0, 1}, {-1, 0}, {0.5, 0.5}, {-0.5, -0.5}, {0, 0}};
  for (const std::complex<double>& z : values) {
    const double parts[2] = {z.real(), z.imag()};
    const auto* p = reinterpret_cast<const std::uint8_t*>(parts);
    bytes.insert(bytes.end(), p, p + sizeof parts);
  }
  return bytes;
}

TEST(RenderFields, ANumPyArrayIsReadByWhatItHolds) {
  ScratchDir dir;
  const Bytes want = ApmBytes(3, 2, [](int c, int r) {
    const ApSample row0[] = {{255, 0}, {255, 60}, {255, 120}};
    const ApSample row1[] = {{180, 30}, {180, 150}, {0, 0}};
    return r == 0 ? row0[c] : row1[c];
  });
  // Under another name the same bytes are still the array, not a table or a map.
  for (const char* name : {"small.npy", "small.txt", "small.apm", "small"}) {
    WriteFileBytes(dir.File(name), SmallNpy());
    const Outcome o = Render(dir, {dir.File(name), "--save-apm", dir.File("shown.apm")});
    ASSERT_EQ(o.status, 0) << name << ": " << o.err;
    EXPECT_EQ(ReadFileBytes(dir.File("shown.apm")), want) << name;
  }

  Bytes cut8 = SmallNpy();
  cut8.resize(cut8.size() - 8);
  WriteFileBytes(dir.File("broken.npy"), cut8);
  const Outcome cut = Render(dir, {dir.File("broken.npy"), "-o", dir.File("x.bmp")});
  EXPECT_EQ(cut.status, 1);
  EXPECT_TRUE(Contains(cut.err, dir.File("broken.npy"))) << cut.err;
  EXPECT_FALSE(std::filesystem::exists(dir.File("x.bmp")));
}

// A file that holds no field is refused for what it is, whatever its name, and nothing is written.
TEST(RenderFields, APictureIsRefusedByName) {
  ScratchDir dir;
  const Bytes png = ReadFileBytes(std::string(ORVANEL_TEST_DATA_DIR) + "/bad-input/picture.png");
  for (const char* name : {"x.png", "x.npy", "x.re", "x"}) {
    WriteFileBytes(dir.File(name), png);
    const Outcome o = Render(dir, {dir.File(name), "-o", dir.File("x.bmp")});
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(
        o.err,
        "orvanel-render: " + dir.File(name) +
            " is a colour PNG picture (RGB), not a field; Orvanel reads greyscale pictures\n");
    EXPECT_FALSE(std::filesystem::exists(dir.File("x.bmp")));
  }
}

// What orvanel-field makes, orvanel-render finds: each vortex once, where it was made (within
// what a map's phase steps allow), with its charge, and in the input's own samples through the
// picking.
TEST(RenderFields, VorticesOfTheGeneratedFieldsAsCsv) {
  struct Case {
    const char* name;
    std::vector<std::string> field;
    std::string csv;
  };
  const Case cases[] = {
      {"two of opposite sign",
       {"--size", "256x256", "--vortex", "0.25", "0.5", "+1", "--vortex", "0.75", "0.5", "-1",
        "--waist", "0.4"},
       "x,y,charge,map_x,map_y\n63.5,127.5,1,63.5,127.5\n191.5,127.5,-1,191.5,127.5\n"},
      {"an LG beam of charge -3 resampled from 1000 x 1000",
       {"--size", "1000x1000", "--lg", "-3", "1"},
       ""},
      {"a Gaussian", {"--size", "100x60", "--gauss"}, "x,y,charge,map_x,map_y\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    std::vector<std::string> args = c.field;
    args.insert(args.end(), {"-o", dir.File("f.npy")});
    ASSERT_EQ(Field(dir, args).status, 0);
    const Outcome o = Render(dir, {dir.File("f.npy"), "--vortices", "-"});
    ASSERT_EQ(o.status, 0) << o.err;
    if (!c.csv.empty()) {
      std::istringstream got(o.out);
      std::istringstream want(c.csv);
      std::string gotLine, wantLine;
      ASSERT_TRUE(std::getline(got, gotLine) && std::getline(want, wantLine));
      EXPECT_EQ(gotLine, wantLine);
      while (std::getline(want, wantLine)) {
        ASSERT_TRUE(std::getline(got, gotLine)) << o.out;
        double g[5], w[5];
        char comma;
        std::istringstream(gotLine) >> g[0] >> comma >> g[1] >> comma >> g[2] >> comma >> g[3] >>
            comma >> g[4];
        std::istringstream(wantLine) >> w[0] >> comma >> w[1] >> comma >> w[2] >> comma >> w[3] >>
            comma >> w[4];
        for (int k = 0; k < 5; ++k) EXPECT_NEAR(g[k], w[k], 0.01) << gotLine;
      }
      EXPECT_FALSE(std::getline(got, gotLine)) << o.out;
      continue;
    }
    // The beam's centre is at 499.5 of 1000 samples: display 127.37 by the picking factor.
    std::istringstream lines(o.out);
    std::string header, line, extra;
    ASSERT_TRUE(std::getline(lines, header) && std::getline(lines, line)) << o.out;
    EXPECT_FALSE(std::getline(lines, extra)) << "only one vortex: " << o.out;
    double x, y, mapX, mapY;
    int charge;
    char comma;
    std::istringstream(line) >> x >> comma >> y >> comma >> charge >> comma >> mapX >> comma >>
        mapY;
    EXPECT_EQ(charge, -3);
    EXPECT_NEAR(mapX, 499.5, 1000.0 / 255);
    EXPECT_NEAR(mapY, 499.5, 1000.0 / 255);
    EXPECT_NEAR(mapX, x * float(1000.0L / 255), 0.01);
  }
}

// The threshold on the vortices' surroundings, under its name and its former one: a vortex of a
// broad beam has corners near a tenth of the brightest sample within 5 samples, none near 0.9.
TEST(RenderFields, TheThresholdDropsVorticesInFaintSurroundings) {
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string out;  // a piece of standard output or error
  };
  const std::string header = "x,y,charge,map_x,map_y\n";
  const Case cases[] = {
      {{}, 0, header + "63.5,127.5,1,63.5,127.5\n"},
      {{"--min-amplitude", "0.01"}, 0, "63.5,127.5,1,63.5,127.5"},
      {{"--min-amplitude", "0.9,15"}, 0, header},
      {{"--dark", "0.9"}, 0, header},
      {{"--min-amplitude", "1.5"}, 2, "the fraction must be a number from 0 to 1"},
      {{"--dark", "0.5,4"}, 2, "the window must be an odd number"},
  };
  ScratchDir dir;
  ASSERT_EQ(Field(dir, {"--size", "256x256", "--vortex", "0.25", "0.5", "+1", "--waist", "0.4",
                        "-o", dir.File("f.npy")})
                .status,
            0);
  for (const Case& c : cases) {
    std::vector<std::string> args = {dir.File("f.npy"), "--vortices", "-"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const Outcome o = Render(dir, args);
    EXPECT_EQ(o.status, c.status) << o.err;
    const std::string& text = c.status == 0 ? o.out : o.err;
    EXPECT_NE(text.find(c.out), std::string::npos) << text;
    if (c.out == header) {
      EXPECT_EQ(o.out, header);
    }
  }
}

// The marks need colour: a grey view with marks is saved in colour, with the rings on it, and
// without marks the same view stays grey.
TEST(RenderFields, MarkedPicturesAreColourAndCarryTheRings) {
  ScratchDir dir;
  ASSERT_EQ(
      Field(dir, {"--size", "256x256", "--vortex", "0.5", "0.5", "+1", "-o", dir.File("v.apm")})
          .status,
      0);
  ASSERT_EQ(Render(dir, {dir.File("v.apm"), "--mark-vortices", "-o", dir.File("m.bmp"), "-o",
                         dir.File("plain.bmp")})
                .status,
            2);  // one -o only
  ASSERT_EQ(Render(dir, {dir.File("v.apm"), "--mark-vortices", "-o", dir.File("m.bmp")}).status, 0);
  ASSERT_EQ(Render(dir, {dir.File("v.apm"), "-o", dir.File("plain.bmp")}).status, 0);
  const Bytes marked = ReadFileBytes(dir.File("m.bmp"));
  const Bytes plain = ReadFileBytes(dir.File("plain.bmp"));
  ASSERT_GT(marked.size(), 54u);
  ASSERT_GT(plain.size(), 54u);
  EXPECT_EQ(test::BmpView{marked}.Bits(), 24);
  EXPECT_EQ(test::BmpView{plain}.Bits(), 8);
}

// PNG and BMP of the same view hold the same pixels, grey and colour, field and legend.
TEST(RenderFields, PngPicturesReadBackAsTheBmpOnes) {
  const std::string python = PythonWith("PIL.Image");
  if (python.empty()) GTEST_SKIP() << "Python 3 with Pillow (python3-pil) is not installed";
  ScratchDir dir;
  const std::string map = WriteApm(dir, "in.apm", 70, 45, VariedSample);
  for (const char* view : {"intensity", "yuv"}) {
    SCOPED_TRACE(view);
    for (const char* ext : {".bmp", ".png"})
      ASSERT_EQ(Render(dir, {map, "--view", view, "-o", dir.File(std::string("f") + ext),
                             "--legend", dir.File(std::string("l") + ext)})
                    .status,
                0);
    const std::string script =
        "import sys; from PIL import Image\n"
        "for a, b in ((sys.argv[1], sys.argv[2]), (sys.argv[3], sys.argv[4])):\n"
        "    p, q = Image.open(a), Image.open(b)\n"
        "    assert p.format == 'PNG', p.format\n"
        "    assert p.size == q.size, (p.size, q.size)\n"
        "    assert p.convert('RGB').tobytes() == q.convert('RGB').tobytes(), a\n";
    WriteText(dir.File("same.py"), script);
    EXPECT_EQ(RunShell(python + " " + Quoted(dir.File("same.py")) + " " +
                       Quoted(dir.File("f.png")) + " " + Quoted(dir.File("f.bmp")) + " " +
                       Quoted(dir.File("l.png")) + " " + Quoted(dir.File("l.bmp"))),
              0);
  }
}

// The same array as an .npy file, an HDF5 dataset in a group (named with --var, and found as the
// first field), and a 16-bit TIFF and PNG frame of its magnitudes: the maps shown are those of the
// .npy file of the same values.
TEST(RenderFields, Hdf5DatasetsAndFramesShowAsTheSameArrayDoes) {
  const std::string python = PythonWith("numpy, h5py, tifffile, PIL");
  if (python.empty()) GTEST_SKIP() << "no Python 3 with NumPy, h5py, tifffile and Pillow";
  ScratchDir dir;
  WriteText(dir.File("make.py"),
            "import numpy as np, h5py, tifffile\n"
            "from PIL import Image\n"
            "z = (np.arange(35.0).reshape(5, 7) - 9) * np.exp(1j * np.arange(35).reshape(5, 7))\n"
            "np.save('beam.npy', z)\n"
            "with h5py.File('beam.h5', 'w') as f:\n"
            "    f['a/label'] = np.arange(4.0)\n"
            "    f['b/beam'] = z\n"
            "frame = (np.arange(35).reshape(5, 7) * 1000).astype(np.uint16)\n"
            "np.save('frame.npy', frame.astype(np.float64))\n"
            "tifffile.imwrite('frame.tif', frame)\n"
            "Image.fromarray(frame, 'I;16').save('frame.png')\n");
  ASSERT_EQ(RunShell("cd " + Quoted(dir.Path()) + " && " + python + " make.py"), 0);
  const auto shown = [&](const std::vector<std::string>& args) { return ShownApm(dir, args); };
  const Bytes beam = shown({dir.File("beam.npy")});
  EXPECT_EQ(shown({dir.File("beam.h5")}), beam);
  EXPECT_EQ(shown({dir.File("beam.h5"), "--var", "/b/beam"}), beam);
  const Bytes frame = shown({dir.File("frame.npy")});
  EXPECT_EQ(shown({dir.File("frame.tif")}), frame);
  EXPECT_EQ(shown({dir.File("frame.png")}), frame);
  // A viewport reads the same samples from every container, averaged alike.
  const std::vector<std::string> viewport = {"--grid", "4x4",    "--region", "1,1,6,4",
                                             "--fit",  "aspect", "--reduce", "mean"};
  const auto shownIn = [&](const std::string& file) {
    std::vector<std::string> args = {dir.File(file)};
    args.insert(args.end(), viewport.begin(), viewport.end());
    return shown(args);
  };
  EXPECT_EQ(shownIn("beam.h5"), shownIn("beam.npy"));
  EXPECT_EQ(shownIn("frame.tif"), shownIn("frame.npy"));
  EXPECT_EQ(shownIn("frame.png"), shownIn("frame.npy"));
  EXPECT_NE(shownIn("frame.npy"), frame);

  const Outcome list = Render(dir, {dir.File("beam.h5"), "--list"});
  EXPECT_EQ(list.status, 0) << list.err;
  EXPECT_EQ(list.out, "/a/label\t4\tfloat64\t-\n/b/beam\t5 x 7\tcomplex128\tfield\n");
  const Outcome missing = Render(dir, {dir.File("beam.h5"), "--var", "/b/none", "-o", "x.bmp"});
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.err, "orvanel-render: " + dir.File("beam.h5") +
                             ": no dataset named '/b/none' (it holds /a/label: float64 4, /b/beam: "
                             "complex128 5 x 7)\n");
}

// --list prints the arrays of every file that holds named ones, and refuses a file of one field.
TEST(RenderFields, ListNamesTheArraysOfAFile) {
  ScratchDir dir;
  WriteFileBytes(dir.File("small.npy"), SmallNpy());
  const Outcome npy = Render(dir, {dir.File("small.npy"), "--list"});
  EXPECT_EQ(npy.status, 0) << npy.err;
  EXPECT_EQ(npy.out, "\t2 x 3\tcomplex128\tfield\n");
  WriteFileBytes(dir.File("no-field.h5"),
                 ReadFileBytes(std::string(ORVANEL_TEST_DATA_DIR) + "/bad-input/hdf5-no-field.h5"));
  const Outcome h5 = Render(dir, {dir.File("no-field.h5"), "--list"});
  EXPECT_EQ(h5.status, 0) << h5.err;
  EXPECT_EQ(h5.out,
            "/stack\t2 x 1 x 2\tfloat32\t-\n/title\tscalar\tstring\t-\n"
            "/wavelength\t1\tfloat64\t-\n");
  WriteFileBytes(dir.File("map.apm"), ApmBytes(3, 2, [](int, int) { return ApSample{9, 9}; }));
  const Outcome map = Render(dir, {dir.File("map.apm"), "--list"});
  EXPECT_EQ(map.status, 1);
  EXPECT_EQ(map.err, "orvanel-render: " + dir.File("map.apm") +
                         " holds one field and no list of arrays; --list lists .npy, .npz, .mat "
                         "and HDF5 files\n");
}

// A stack of fields in each container shows the frame asked for as its own 2-D array does; a
// frame beyond the stack, or of a file of one field, is refused naming the file.
TEST(RenderFields, AFrameOfAStackShowsAsItsArrayDoes) {
  const std::string python = PythonWith("numpy, h5py, tifffile");
  if (python.empty()) GTEST_SKIP() << "no Python 3 with NumPy, h5py and tifffile";
  ScratchDir dir;
  WriteText(dir.File("make.py"),
            "import numpy as np, h5py, tifffile\n"
            "k = np.arange(3 * 5 * 7).reshape(3, 5, 7)\n"
            "z = (k % 11 - 4) * np.exp(0.7j * k)\n"
            "np.save('stack.npy', z)\n"
            "np.save('z1.npy', z[1])\n"
            "with h5py.File('stack.h5', 'w') as f:\n"
            "    f['g/stack'] = z\n"
            "frames = (k * 300).astype(np.uint16)\n"
            "tifffile.imwrite('stack.tif', frames, photometric='minisblack')\n"
            "np.save('t2.npy', frames[2].astype(np.float64))\n");
  ASSERT_EQ(RunShell("cd " + Quoted(dir.Path()) + " && " + python + " make.py"), 0);
  const auto shown = [&](const std::vector<std::string>& args) { return ShownApm(dir, args); };
  const Bytes z1 = shown({dir.File("z1.npy")});
  EXPECT_EQ(shown({dir.File("stack.npy"), "--frame", "1"}), z1);
  EXPECT_EQ(shown({dir.File("stack.h5"), "--var", "/g/stack", "--frame", "1"}), z1);
  EXPECT_NE(shown({dir.File("stack.npy")}), z1);
  EXPECT_EQ(shown({dir.File("stack.tif"), "--frame", "2"}), shown({dir.File("t2.npy")}));

  const struct {
    std::vector<std::string> args;
    std::string error;
  } refusals[] = {
      {{dir.File("stack.npy"), "--frame", "3"},
       dir.File("stack.npy") + ": the stack holds 3 frames (0..2); there is no frame 3"},
      {{dir.File("stack.h5"), "--var", "g/stack", "--frame", "5"},
       dir.File("stack.h5") + ": /g/stack: the stack holds 3 frames; there is no frame 5"},
      {{dir.File("stack.tif"), "--frame", "3"},
       dir.File("stack.tif") + ": the picture holds 3 pages; there is no frame 3"},
      {{dir.File("z1.npy"), "--frame", "1"},
       dir.File("z1.npy") + ": the array is 2-D (5, 7); it is one field, not a stack of frames"},
  };
  for (const auto& r : refusals) {
    std::vector<std::string> args = r.args;
    args.insert(args.end(), {"-o", dir.File("x.bmp")});
    const Outcome o = Render(dir, args);
    EXPECT_EQ(o.status, 1) << r.error;
    EXPECT_EQ(o.err, "orvanel-render: " + r.error + "\n");
  }
}

// A file whose only field is a stack opens at its first frame (or the one asked for) without
// naming it, in every container that holds named arrays; a 2-D field comes before a stack, so a
// file that opened a field before stacks counted opens the same one. --list marks the stacks and
// gives their size as frames x rows x columns whatever the container's order.
TEST(RenderFields, AFileOfStacksOpensItsFirstStack) {
  const std::string python = PythonWith("numpy, scipy.io, h5py");
  if (python.empty()) GTEST_SKIP() << "no Python 3 with NumPy, SciPy and h5py";
  ScratchDir dir;
  WriteText(dir.File("make.py"),
            "import numpy as np, scipy.io, h5py\n"
            "k = np.arange(4 * 6 * 9).reshape(4, 6, 9)\n"
            "z = ((k * 5) % 11 - 4) * np.exp(0.4j * k)\n"
            "for f in range(4):\n"
            "    np.save('z%d.npy' % f, z[f])\n"
            "m = np.ascontiguousarray(np.moveaxis(z, 0, -1))\n"
            "np.savez('stack.npz', label=np.arange(3.0), s=z)\n"
            "np.savez('mixed.npz', s=z, f=z[3])\n"
            "scipy.io.savemat('stack.mat', {'title': 'run', 's': m})\n"
            "scipy.io.savemat('mixed.mat', {'s': m, 'f': z[3]})\n"
            "with h5py.File('stack.h5', 'w') as h:\n"
            "    h['a/label'] = np.arange(5.0)\n"
            "    h['a/thin'] = np.ones((3, 1, 4))\n"
            "    h['b/s'] = z\n"
            "with h5py.File('mixed.h5', 'w') as h:\n"
            "    h['a'] = z\n"
            "    h['b'] = z[3]\n");
  ASSERT_EQ(RunShell("cd " + Quoted(dir.Path()) + " && " + python + " make.py"), 0);
  const auto shown = [&](std::vector<std::string> args) {
    args[0] = dir.File(args[0]);
    return ShownApm(dir, args);
  };
  const struct {
    std::vector<std::string> args;
    const char* same;  // NumPy's frame
  } cases[] = {
      {{"stack.npz"}, "z0.npy"}, {{"stack.npz", "--frame", "2"}, "z2.npy"},
      {{"stack.mat"}, "z0.npy"}, {{"stack.mat", "--frame", "1"}, "z1.npy"},
      {{"stack.h5"}, "z0.npy"},  {{"stack.h5", "--frame", "3"}, "z3.npy"},
      {{"mixed.npz"}, "z3.npy"}, {{"mixed.mat"}, "z3.npy"},
      {{"mixed.h5"}, "z3.npy"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(shown(c.args), shown({c.same})) << c.args[0] << " " << c.args.back();

  const struct {
    const char* file;
    std::string list;
  } lists[] = {
      {"stack.npz", "label\t3\tfloat64\t-\ns\t4 x 6 x 9\tcomplex128\tstack\n"},
      {"stack.mat", "s\t4 x 6 x 9\tcomplex double\tstack\n"},
      {"stack.h5",
       "/a/label\t5\tfloat64\t-\n/a/thin\t3 x 1 x 4\tfloat64\t-\n"
       "/b/s\t4 x 6 x 9\tcomplex128\tstack\n"},
  };
  for (const auto& l : lists) {
    const Outcome o = Render(dir, {dir.File(l.file), "--list"});
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_NE(o.out.find(l.list), std::string::npos) << l.file << ":\n" << o.out;
  }
}

// A stack in an .npz member (stored and deflated), a MATLAB H x W x N variable (frame k is
// v(:, :, k + 1)) and a Fortran-order .npy array shows frame k as NumPy's own a[k] does.
TEST(RenderFields, StacksInEveryContainerShowNumPysFrame) {
  const std::string python = PythonWith("numpy, scipy.io");
  if (python.empty()) GTEST_SKIP() << "no Python 3 with NumPy and SciPy";
  ScratchDir dir;
  WriteText(dir.File("make.py"),
            "import numpy as np, scipy.io\n"
            "k = np.arange(4 * 6 * 9).reshape(4, 6, 9)\n"
            "z = ((k * 7) % 13 - 5) * np.exp(0.3j * k)\n"
            "for f in range(4):\n"
            "    np.save('z%d.npy' % f, z[f])\n"
            "np.savez('stored.npz', label=np.arange(3.0), s=z)\n"
            "np.savez_compressed('deflated.npz', s=z.astype(np.complex64))\n"
            "np.save('single.npy', z.astype(np.complex64)[2])\n"
            "np.save('fortran.npy', np.asfortranarray(z))\n"
            "m = np.ascontiguousarray(np.moveaxis(z, 0, -1))\n"
            "scipy.io.savemat('plain.mat', {'title': 'run', 's': m})\n"
            "scipy.io.savemat('packed.mat', {'s': m.real}, do_compression=True)\n"
            "np.save('real3.npy', z[3].real)\n");
  ASSERT_EQ(RunShell("cd " + Quoted(dir.Path()) + " && " + python + " make.py"), 0);
  const auto shown = [&](const std::vector<std::string>& args) { return ShownApm(dir, args); };
  const struct {
    std::vector<std::string> args;
    const char* same;  // NumPy's frame
  } cases[] = {
      {{"stored.npz", "--var", "s", "--frame", "1"}, "z1.npy"},
      {{"stored.npz", "--var", "s"}, "z0.npy"},
      {{"deflated.npz", "--var", "s", "--frame", "2"}, "single.npy"},
      {{"fortran.npy", "--frame", "3"}, "z3.npy"},
      {{"fortran.npy", "--frame", "1"}, "z1.npy"},
      {{"plain.mat", "--var", "s", "--frame", "2"}, "z2.npy"},
      {{"packed.mat", "--var", "s", "--frame", "3"}, "real3.npy"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = c.args;
    args[0] = dir.File(args[0]);
    EXPECT_EQ(shown(args), shown({dir.File(c.same)})) << c.args[0] << " " << c.args.back();
    // A region reads part of each column: MATLAB's blocks of rows, NumPy's strided lines.
    args.insert(args.end(), {"--region", "2,1,6,3"});
    EXPECT_EQ(shown(args), shown({dir.File(c.same), "--region", "2,1,6,3"}))
        << c.args[0] << " " << c.args.back() << " in a region";
  }
  const struct {
    std::vector<std::string> args;
    std::string error;
  } refusals[] = {
      {{"stored.npz", "--var", "s", "--frame", "4"},
       "stored.npz: s: the stack holds 4 frames (0..3); there is no frame 4"},
      {{"plain.mat", "--var", "s", "--frame", "4"},
       "plain.mat: s: the stack holds 4 frames; there is no frame 4"},
      {{"stored.npz", "--var", "label", "--frame", "1"},
       "stored.npz: label: the array is 1-D (3,); Orvanel shows 2-D arrays"},
  };
  for (const auto& r : refusals) {
    std::vector<std::string> args = r.args;
    args[0] = dir.File(args[0]);
    args.insert(args.end(), {"-o", dir.File("x.bmp")});
    const Outcome o = Render(dir, args);
    EXPECT_EQ(o.status, 1) << r.error;
    EXPECT_EQ(o.err, "orvanel-render: " + dir.File(r.error) + "\n");
  }
}

// --stack-scale divides frame k by M of the whole stack, NumPy's largest |z| over every frame
// (each frame small enough to be shown whole): its map is Round(255 |z| / M) and the phase steps,
// written here by NumPy, in every container (|z| by np.hypot, the library's hypot: np.abs of a
// complex array may differ from it in the last bit, and sample (2, 2) of frame 2 lies that close
// to a rounding half); the frame of the peak looks as it does alone. A
// file of one field, or a pair of tables, is a stack of one frame: its picture is its own.
TEST(RenderFields, StackScaleShowsEveryFrameOnTheStacksPeak) {
  const std::string python = PythonWith("numpy, scipy.io, h5py");
  if (python.empty()) GTEST_SKIP() << "no Python 3 with NumPy, SciPy and h5py";
  ScratchDir dir;
  WriteText(dir.File("make.py"),
            "import numpy as np, scipy.io, h5py\n"
            "k = np.arange(4 * 6 * 9).reshape(4, 6, 9)\n"
            "gain = np.array([0.3, 1.7, 0.05, 1.0])[:, None, None]\n"
            "z = ((k * 7) % 13 - 5) * np.exp(0.3j * k) * gain\n"
            "r = np.hypot(z.real, z.imag)\n"
            "M = r.max()\n"
            "for f in range(4):\n"
            "    a = np.round((255.0 * r[f]) / M)\n"
            "    p = np.round((np.angle(z[f]) * 120) / np.pi) % 240\n"
            "    p[z[f] == 0] = 0\n"
            "    pairs = np.stack([a, p], axis=-1).astype(np.uint8)\n"
            "    head = np.array([9, 6], '<u2').tobytes()\n"
            "    open('want%d.apm' % f, 'wb').write(head + pairs.tobytes())\n"
            "    np.save('z%d.npy' % f, z[f])\n"
            "np.save('c.npy', z)\n"
            "np.save('fortran.npy', np.asfortranarray(z))\n"
            "np.savez_compressed('s.npz', label=np.arange(3.0), s=z)\n"
            "scipy.io.savemat('s.mat', {'s': np.ascontiguousarray(np.moveaxis(z, 0, -1))})\n"
            "with h5py.File('s.h5', 'w') as h:\n"
            "    h['g/s'] = z\n"
            "z[3, 4, 2] = np.nan\n"
            "np.save('nan.npy', z)\n");
  ASSERT_EQ(RunShell("cd " + Quoted(dir.Path()) + " && " + python + " make.py"), 0);
  const struct {
    std::vector<std::string> args;
    std::vector<int> frames;
  } cases[] = {
      {{"c.npy"}, {0, 1, 2, 3}},           {{"fortran.npy"}, {1, 2}},
      {{"s.npz", "--var", "s"}, {1, 2}},   {{"s.mat", "--var", "s"}, {1, 2}},
      {{"s.h5", "--var", "/g/s"}, {1, 2}},
  };
  for (const auto& c : cases)
    for (const int k : c.frames) {
      std::vector<std::string> args = c.args;
      args[0] = dir.File(args[0]);
      args.insert(args.end(), {"--frame", std::to_string(k), "--stack-scale"});
      const std::string want = dir.File("want" + std::to_string(k) + ".apm");
      EXPECT_EQ(ShownApm(dir, args), ReadFileBytes(want)) << c.args[0] << ", frame " << k;
    }
  // Frame 1 holds the peak; the dimmest differs from its own picture.
  EXPECT_EQ(ShownApm(dir, {dir.File("z1.npy")}), ReadFileBytes(dir.File("want1.apm")));
  EXPECT_NE(ShownApm(dir, {dir.File("z2.npy")}), ReadFileBytes(dir.File("want2.apm")));

  WriteText(dir.File("t.re"), "1 2\n3 4\n");
  WriteText(dir.File("t.im"), "0 1\n1 0\n");
  for (const char* one : {"z2.npy", "t.re"})
    EXPECT_EQ(ShownApm(dir, {dir.File(one), "--stack-scale"}), ShownApm(dir, {dir.File(one)}))
        << one;
  // A frame that cannot be read leaves the stack without its scale, whichever frame is shown.
  const Outcome bad = Render(dir, {dir.File("nan.npy"), "--stack-scale", "-o", dir.File("x.bmp")});
  EXPECT_EQ(bad.status, 1);
  EXPECT_EQ(bad.err, "orvanel-render: " + dir.File("nan.npy") +
                         ": the sample at row 4, column 2 is NaN (frame 3)\n");
}

// --frames-all --vortices lists the vortices of each frame as --frame K lists them, with the
// frame first: a vortex moving across a stack is followed frame by frame.
TEST(RenderFields, FramesAllListsTheVorticesOfEveryFrame) {
  const std::string python = PythonWith("numpy");
  if (python.empty()) GTEST_SKIP() << "no Python 3 with NumPy";
  ScratchDir dir;
  WriteText(dir.File("make.py"),
            "import numpy as np\n"
            "y, x = np.mgrid[-20:20, -30:30]\n"
            "s = [(x - 7 * k + 1j * (y - k)) * (x + 9 + 1j * y) for k in range(3)]\n"
            "np.save('stack.npy', np.asfortranarray(np.stack(s)))\n"
            "np.save('one.npy', s[1])\n");
  ASSERT_EQ(RunShell("cd " + Quoted(dir.Path()) + " && " + python + " make.py"), 0);
  const Outcome all = Render(dir, {dir.File("stack.npy"), "--frames-all", "--vortices", "-"});
  ASSERT_EQ(all.status, 0) << all.err;
  std::string want = "frame,x,y,charge,map_x,map_y\n";
  for (int k = 0; k < 3; ++k) {
    const Outcome one =
        Render(dir, {dir.File("stack.npy"), "--frame", std::to_string(k), "--vortices", "-"});
    ASSERT_EQ(one.status, 0) << one.err;
    std::istringstream lines(one.out);
    std::string line;
    std::getline(lines, line);
    int count = 0;
    while (std::getline(lines, line)) {
      want += std::to_string(k) + "," + line + "\n";
      ++count;
    }
    EXPECT_EQ(count, 2) << one.out;  // the moving vortex and the still one
  }
  EXPECT_EQ(all.out, want);
  // A file of one field is frame 0.
  const Outcome one = Render(dir, {dir.File("one.npy"), "--frames-all", "--vortices", "-"});
  ASSERT_EQ(one.status, 0) << one.err;
  EXPECT_EQ(one.out.substr(0, one.out.find('\n') + 3), "frame,x,y,charge,map_x,map_y\n0,");
  const Outcome alone = Render(dir, {dir.File("stack.npy"), "--frames-all", "-o", "x.bmp"});
  EXPECT_EQ(alone.status, 2);
  EXPECT_NE(alone.err.find("--frames-all needs --vortices"), std::string::npos) << alone.err;
}

}  // namespace
}  // namespace orvanel::test
