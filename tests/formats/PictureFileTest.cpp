// Camera frames as tifffile and Pillow write them (greyscale TIFF striped, compressed, tiled, of
// several pages; 8- and 16-bit PNG) read back sample for sample against the display rule that
// NumPy computes for the same real array, and colour pictures refused for what they are.

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <sstream>
#include <string>

#include "formats/FieldFiles.h"
#include "formats/picture/PictureFile.h"
#include "model/SampleConversion.h"
#include "support/Files.h"
#include "support/Outcome.h"
#include "support/Python.h"
#include "support/ShownSamples.h"

namespace orvanel {
namespace {

// One picture for make_pictures.py, handed over as space-separated words on one line, so name must
// be a single word; it also serves as the test name and the file's stem.
struct PictureCase {
  const char* name;
  const char* kind;  // see make_pictures.py
  const char* dtype;
  std::uint64_t rows, cols;
  const char* refusal = "";  // what the error must say after the path; "" for a field
};

// gtest prints a parameter through PrintTo when a case fails, so only the case name appears
// instead of the struct's raw bytes.
void PrintTo(const PictureCase& c, std::ostream* os) { *os << c.name; }

// In every case the row count differs from the column count.
const PictureCase kFrames[] = {
    {"uint8", "tif", "uint8", 30, 40},          {"uint16", "tif", "uint16", 41, 23},
    {"int16", "tif", "int16", 12, 9},           {"float32", "tif", "float32", 20, 33},
    {"float64", "tif", "float64", 5, 6},        {"resampled600x300", "tif", "uint16", 600, 300},
    {"zlibStrips", "tifz", "uint16", 300, 520}, {"zlibPredictor", "tifzp", "int16", 280, 270},
    {"tiled", "tift", "uint16", 70, 300},       {"tiledFloat", "tift", "float32", 400, 40},
    {"firstPage", "tifpages", "uint8", 20, 30}, {"png8", "png", "uint8", 30, 20},
    {"png16", "png", "uint16", 300, 270},
};

// Each refusal is a 4 x 4 uint8 picture; its expected text is everything the error says after the
// file's path.
const PictureCase kRefusals[] = {
    {"tiffRgb", "tifrgb", "uint8", 4, 4,
     " is a colour TIFF picture (RGB), not a field; Orvanel reads greyscale pictures"},
    {"pngRgb", "pngrgb", "uint8", 4, 4,
     " is a colour PNG picture (RGB), not a field; Orvanel reads greyscale pictures"},
    {"pngPalette", "pngpalette", "uint8", 4, 4,
     " is a colour PNG picture (a palette), not a field; Orvanel reads greyscale pictures"},
    {"pngAlpha", "pngalpha", "uint8", 4, 4,
     " is a colour PNG picture (grey with alpha), not a field; Orvanel reads greyscale pictures"},
};

// The static is set on the first call, so the probe for an interpreter with these modules runs
// once per test binary; an empty result means none was found.
const std::string& Python() {
  static const std::string python = test::PythonWith("numpy, tifffile, PIL");
  return python;
}

// A kind starting with "png" (png, pngrgb, pngpalette, pngalpha) names a .png file, any other kind
// a .tif; rfind at position 0 is a prefix test.
std::string PathOf(const test::ScratchDir& dir, const PictureCase& c) {
  return dir.File(std::string(c.name) +
                  (std::string(c.kind).rfind("png", 0) == 0 ? ".png" : ".tif"));
}

class PythonWrittenPictures : public testing::TestWithParam<PictureCase> {
 protected:
  // Every test writes its own picture into its own scratch directory before the body runs; a fatal
  // failure here keeps gtest from running the body.
  void SetUp() override {
    if (Python().empty())
      GTEST_SKIP() << "no Python 3 with NumPy, tifffile and Pillow (python3-tifffile, python3-pil)";
    ASSERT_TRUE(dir_.ok());
    const PictureCase& c = GetParam();
    // The shown rows and columns are picked here in C++ and passed to the script, so NumPy
    // computes expected values at exactly the samples the reader is checked at.
    const DisplayPicking picking = PickDisplay(c.rows, c.cols);
    // The line holds name, kind, dtype, rows, cols, then the picked row list and the picked column
    // list.
    test::WriteText(dir_.File("cases.txt"),
                    std::string(c.name) + ' ' + c.kind + ' ' + c.dtype + ' ' +
                        std::to_string(c.rows) + ' ' + std::to_string(c.cols) + ' ' +
                        test::PickList(picking.rowIndex, picking.ShownRows()) + ' ' +
                        test::PickList(picking.colIndex, picking.ShownCols()) + '\n');
    // The body later reads <name>.expected from the same directory the script is given here.
    ASSERT_EQ(test::RunShell(
                  Python() + " " + test::Quoted(ORVANEL_TEST_DATA_DIR "/formats/make_pictures.py") +
                  " " + test::Quoted(dir_.File("cases.txt")) + " " + test::Quoted(dir_.Path())),
              0)
        << "make_pictures.py failed";
  }
  test::ScratchDir dir_;
};

// Two empty subclasses of one fixture let each list be instantiated under its own test name.
class PythonWrittenFrame : public PythonWrittenPictures {};
class PythonWrittenColourPicture : public PythonWrittenPictures {};

// Read as the window opens a file: by its first bytes, then by the picture's reader.
TEST_P(PythonWrittenFrame, ShowsWhatNumPyComputes) {
  const PictureCase& c = GetParam();
  auto loaded = std::make_unique<LoadedField>();
  std::string error;
  ASSERT_TRUE(Done(ReadFieldFile(PathOf(dir_, c), "", loaded.get()), &error)) << error;

  // Compares the loaded rows x cols field with the values the script wrote for the picked samples.
  test::ExpectShownSamples(*loaded, c.rows, c.cols, dir_.File(std::string(c.name) + ".expected"));
}

TEST_P(PythonWrittenColourPicture, IsRefusedForWhatItIs) {
  const PictureCase& c = GetParam();
  auto loaded = std::make_unique<LoadedField>();
  std::string error;
  EXPECT_FALSE(Done(ReadFieldFile(PathOf(dir_, c), "", loaded.get()), &error));
  // The whole message must match: the full path first, then the refusal text, with nothing before
  // or after.
  EXPECT_EQ(error, PathOf(dir_, c) + c.refusal);
}

// Gives each instantiated test its case name, e.g.
// Pictures/PythonWrittenFrame.ShowsWhatNumPyComputes/png16; gtest takes only letters, digits and
// underscores here, and every name in both lists keeps to that.
auto CaseName = [](const testing::TestParamInfo<PictureCase>& info) {
  return std::string(info.param.name);
};
INSTANTIATE_TEST_SUITE_P(Pictures, PythonWrittenFrame, testing::ValuesIn(kFrames), CaseName);
INSTANTIATE_TEST_SUITE_P(Pictures, PythonWrittenColourPicture, testing::ValuesIn(kRefusals),
                         CaseName);

}  // namespace
}  // namespace orvanel
