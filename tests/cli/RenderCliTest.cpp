// orvanel-render as a user runs it: usage, errors, and pictures equal to what the window saves
// when the same steps are taken in it.

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>

#include "export/Bmp.h"
#include "formats/map/MapFile.h"
#include "formats/tables/ReImImport.h"
#include "support/Outcome.h"
#include "support/Process.h"
#include "support/Stores.h"
#include "support/Viewer.h"

namespace orvanel::test {
namespace {

// Runs orvanel-render as a user would and compares its output with a Viewer driven through the
// same steps. Usage errors must exit 2 with the usage text and create no picture. Unreadable
// inputs and unwritable outputs must exit 1 with one line naming the file. Each Pictures case
// builds a command line from a Steps value, runs it, then replays the same settings, phase offsets
// and animation ticks on a Viewer; the picture, legend and saved map must equal the viewer's. The
// last tests feed orvanel-field's maps and Re/Im tables to the readers and to the program.
Outcome Render(const ScratchDir& dir, const std::vector<std::string>& args) {
  return RunProgram(dir, ORVANEL_RENDER_EXE, args);
}

// What File, Save writes after the same steps in the viewer.
Bytes SavedPicture(Viewer& v, const ScratchDir& dir) {
  const std::string path = dir.File("viewer-saved.bmp");
  // An empty result on a failed save makes the comparison with the program's picture fail.
  if (!v.SavePicture(Picks(path))) return {};
  return ReadFileBytes(path);
}

TEST(RenderCli, HelpPrintsTheUsage) {
  ScratchDir dir;
  const Outcome o = Render(dir, {"--help"});
  EXPECT_EQ(o.status, 0);
  // Help exits 0 and prints to standard output, and the text must mention --save-apm.
  EXPECT_TRUE(Contains(o.out, "usage: orvanel-render [OPTIONS] INPUT")) << o.out;
  EXPECT_TRUE(Contains(o.out, "--save-apm")) << o.out;
}

TEST(RenderCli, UsageErrorsExitTwoWithTheUsageAndWriteNothing) {
  ScratchDir dir;
  const std::string map = WriteApm(dir, "in.apm", 4, 4, VariedSample);
  const std::string out = dir.File("out.bmp");
  // The cases include hologram offsets of ±51, --frames with the default view and with rb, a
  // non-integer --apply, a missing INPUT, two inputs, an option name given as output, and an empty
  // legend name. They also include a folder given as --save-apm, an unknown scale, --range with
  // log, gamma 0, --scale-up 0 and 65, and a dpi of 0 or 300.5.
  const std::vector<std::vector<std::string>> cases = {
      {map, "--bogus"},
      {map, "--view", "sideways"},
      {map, "--holx", "51"},
      {map, "--holy", "-51"},
      {map, "--holy"},
      {map, "--frames", "3"},
      {map, "--view", "rb", "--frames", "2"},
      {map, "--apply", "x"},
      {map, "--apply", "1.5"},
      {"--view", "rb"},
      {map, map},
      {map, "-o", "-h"},            // an option is no file name
      {map, "-o", out, "-o", out},  // a second -o does not silently win
      {map, "--", "--view"},        // after --, everything is INPUT
      {map, "--legend", ""},
      {map, "--save-apm", dir.Path() + "/"},
      {map, "--scale", "db"},
      {map, "--scale", "log", "--range", "5"},
      {map, "--scale", "gamma", "--gamma", "0"},
      {map, "--scale-up", "0"},
      {map, "--scale-up", "65"},
      {map, "--dpi", "0"},
      {map, "--dpi", "300.5"},
  };
  for (std::vector<std::string> args : cases) {
    // -o out goes first, so a case's own -o in the repeated-output case names the same file, and
    // the check below covers every case.
    args.insert(args.begin(), {"-o", out});
    const Outcome o = Render(dir, args);
    std::string line;
    for (const std::string& a : args) line += a + ' ';
    EXPECT_EQ(o.status, 2) << line;
    EXPECT_TRUE(Contains(o.err, "usage: orvanel-render")) << line << "\n" << o.err;
    // The picture must not exist, so each error has to be found before any output is opened.
    EXPECT_FALSE(std::filesystem::exists(out)) << line;
  }
}

TEST(RenderCli, AnUnreadableInputOrOutputExitsOneNamingTheFile) {
  ScratchDir dir;
  const std::string map = WriteApm(dir, "in.apm", 4, 4, VariedSample);
  const std::string shortMap = dir.File("short.apm");
  // The header claims 10 x 10 pixels, which needs 4 + 200 bytes, but only six sample bytes follow.
  WriteFileBytes(shortMap, {10, 0, 10, 0, 1, 2, 3, 4, 5, 6});
  // A path in a folder that does not exist, used in turn for the picture, a uv picture, the legend
  // and the saved map.
  const std::string nowhere = dir.File("no-such-folder/out");
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
      {{dir.File("missing.apm")}, dir.File("missing.apm")},
      {{shortMap}, shortMap},
      {{dir.File("missing.re")}, dir.File("missing.re")},
      {{map, "-o", nowhere + ".bmp"}, nowhere + ".bmp"},
      {{map, "--view", "uv", "-o", nowhere + ".bmp"}, nowhere + ".bmp"},
      {{map, "--legend", nowhere + ".bmp"}, nowhere + ".bmp"},
      {{map, "--save-apm", nowhere + ".apm"}, nowhere + ".apm"},
  };
  for (const auto& [args, named] : cases) {
    const Outcome o = Render(dir, args);
    EXPECT_EQ(o.status, 1) << named;
    // The error text must be one line, and it must contain the path.
    EXPECT_EQ(Lines(o.err), 1) << o.err;
    EXPECT_TRUE(Contains(o.err, named)) << o.err;
  }
}

// ---------------------------------------------------------------------------------------------
// Pictures: the program against the viewer driven by the same steps

struct Steps {
  // The --view name and the View the viewer checks for it. applies holds the --apply values in
  // order, and frames the --frames count, where 0 leaves the option out.
  const char* view;
  View button;
  // --scale, --range and --gamma also appear in this list; they are replayed into an
  // IntensityScale.
  std::vector<std::string> flags;  // --no-re2, --no-im2, --holx N, --holy N
  std::vector<int> applies;
  int frames;
};

class Pictures : public ::testing::TestWithParam<Steps> {};

TEST_P(Pictures, AreWhatTheWindowSavesAfterTheSameSteps) {
  const Steps& s = GetParam();
  ScratchDir dir;
  const std::string map = WriteApm(dir, "in.apm", 70, 45, VariedSample);
  std::vector<std::string> args = {map, "--view", s.view};
  args.insert(args.end(), s.flags.begin(), s.flags.end());
  for (int n : s.applies) args.insert(args.end(), {"--apply", std::to_string(n)});
  // Zero leaves --frames off the command line entirely.
  if (s.frames) args.insert(args.end(), {"--frames", std::to_string(s.frames)});
  args.insert(args.end(), {"-o", dir.File("out.bmp"), "--legend", dir.File("legend.bmp"),
                           "--save-apm", dir.File("out.apm")});
  const Outcome o = Render(dir, args);
  ASSERT_EQ(o.status, 0) << o.err;

  auto v = std::make_unique<Viewer>();
  IntensityScale scale;
  // Options that take a value advance i past it, so the value is never matched as a flag. The
  // scale options fill one IntensityScale, which is set on the viewer before Start like the other
  // settings.
  for (std::size_t i = 0; i < s.flags.size(); ++i) {
    if (s.flags[i] == "--scale") scale.kind = *ScaleFromName(s.flags[++i]);
    if (s.flags[i] == "--range") scale.dbRange = std::stod(s.flags[++i]);
    if (s.flags[i] == "--gamma") scale.gamma = std::stod(s.flags[++i]);
    if (s.flags[i] == "--no-re2") v->SetRe2(false);
    if (s.flags[i] == "--no-im2") v->SetIm2(false);
    if (s.flags[i] == "--holx") v->SetHolX(std::stoi(s.flags[++i]));
    if (s.flags[i] == "--holy") v->SetHolY(std::stoi(s.flags[++i]));
  }
  v->SetScale(scale);
  v->SetPhaseUnit(PhaseUnit::kSteps);  // --apply takes steps, the box's legacy unit
  // The map opens only after the settings are in place. Then the view is checked, each offset is
  // applied in --apply order, and one animation tick is run per frame.
  ASSERT_TRUE(v->Start(map));
  v->CheckView(s.button);
  for (int n : s.applies) {
    v->SetPhaseBoxValue(n);
    v->ApplyPhaseOffset();
  }
  for (int i = 0; i < s.frames; ++i) v->AnimationTick();

  // Byte equality of the program's BMP and the viewer's saved BMP.
  EXPECT_TRUE(ReadFileBytes(dir.File("out.bmp")) == SavedPicture(*v, dir));
  const Bytes legend = ReadFileBytes(dir.File("legend.bmp"));
  EXPECT_TRUE(legend == EncodeColourBmp(v->Rasters().legend, kLegendSize, kLegendSize));
  // 54 bytes is the BMP file header plus the info header, so the width, height and bit depth read
  // below are present.
  ASSERT_GE(legend.size(), 54u);
  EXPECT_EQ(BmpView{legend}.Width(), 65u);
  EXPECT_EQ(BmpView{legend}.Height(), 65u);
  EXPECT_EQ(BmpView{legend}.Bits(), 24);

  // The map saved with --save-apm must reload to the viewer's store: the same size and the same
  // samples.
  auto reloaded = std::make_unique<Scene>();
  std::string error;
  ASSERT_TRUE(Done(LoadMapInto(*reloaded, dir.File("out.apm")), &error)) << error;
  EXPECT_EQ(reloaded->lastCol, v->Store().lastCol);
  EXPECT_EQ(reloaded->lastRow, v->Store().lastRow);
  EXPECT_TRUE(reloaded->fieldMap == v->Store().fieldMap);
}

INSTANTIATE_TEST_SUITE_P(
    Views, Pictures,
    ::testing::Values(Steps{"intensity", View::Intensity, {"--no-re2"}, {}, 0},
                      Steps{"hologram", View::Hologram, {"--holx", "3", "--holy", "-7"}, {30}, 0},
                      Steps{"dynamic", View::Dynamic, {}, {}, 5},
                      Steps{"dynamic", View::Dynamic, {"--no-im2"}, {60, 200}, 3},
                      Steps{"rb", View::RbPalette, {}, {100, 300}, 0},
                      Steps{"zero", View::ZeroLines, {}, {-1}, 0},
                      Steps{"uv", View::UvPalette, {}, {}, 0},
                      Steps{"yuv", View::YuvPalette, {"--no-re2"}, {239}, 0},
                      Steps{
                          "intensity", View::Intensity, {"--scale", "log", "--range", "25"}, {}, 0},
                      Steps{"yuv", View::YuvPalette, {"--scale", "gamma", "--gamma", "2"}, {}, 0},
                      Steps{"phase", View::Phase, {}, {45}, 0},
                      Steps{"complex", View::Complex, {"--scale", "log"}, {}, 0}),
    [](const ::testing::TestParamInfo<Steps>& info) {
      // The same view can appear more than once, so the index keeps test names unique.
      return std::string(info.param.view) + std::to_string(info.index);
    });

// ---------------------------------------------------------------------------------------------
// With orvanel-field

TEST(RenderCli, ReadsTheMapsOfOrvanelField) {
  ScratchDir dir;
  const std::string map = dir.File("lg.apm");
  // 300 x 200 is wider than the display.
  ASSERT_EQ(
      RunProgram(dir, ORVANEL_FIELD_EXE, {"--size", "300x200", "--lg", "2", "1", "-o", map}).status,
      0);
  const Outcome o = Render(dir, {map, "--view", "yuv", "--save-apm", dir.File("shown.apm")});
  ASSERT_EQ(o.status, 0) << o.err;

  auto loaded = std::make_unique<Scene>();
  auto shown = std::make_unique<Scene>();
  std::string error;
  ASSERT_TRUE(Done(LoadMapInto(*loaded, map), &error)) << error;
  ASSERT_TRUE(Done(LoadMapInto(*shown, dir.File("shown.apm")), &error)) << error;
  EXPECT_EQ(shown->lastCol, 255);  // resampled to the display width
  EXPECT_EQ(shown->lastRow, 199);
  // The map the program saved equals the generated map as loading reads it.
  EXPECT_TRUE(shown->fieldMap == loaded->fieldMap);
}

struct TableRoundTrip {
  const char* name;
  int width, height;
  std::vector<std::string> field;  // the orvanel-field options that choose the beam
};

void PrintTo(const TableRoundTrip& c, std::ostream* os) { *os << c.name; }

class TablesOfOrvanelField : public ::testing::TestWithParam<TableRoundTrip> {};

// orvanel-field writes one field as a map and as Re/Im tables of 17-digit numbers, which give
// back the same doubles; read as tables, by the import and through orvanel-render, they are the
// map, sample for sample, with nothing left over after the last line break.
TEST_P(TablesOfOrvanelField, ImportAsItsMap) {
  const TableRoundTrip& c = GetParam();
  ScratchDir dir;
  const std::string map = dir.File("f.apm");
  // One run writes the map and both tables for the same field.
  std::vector<std::string> args = {
      "--size", std::to_string(c.width) + "x" + std::to_string(c.height),
      "-o",     map,
      "--re",   dir.File("f.re"),
      "--im",   dir.File("f.im")};
  args.insert(args.end(), c.field.begin(), c.field.end());
  const Outcome field = RunProgram(dir, ORVANEL_FIELD_EXE, args);
  ASSERT_EQ(field.status, 0) << field.err;

  auto direct = std::make_unique<LoadedField>();
  auto imported = std::make_unique<LoadedField>();
  std::string error;
  ASSERT_TRUE(Done(ReadMapFile(map, direct.get()), &error)) << error;
  // The import is given only the .re path, and it must leave its note empty.
  ASSERT_TRUE(Done(ReadReImFiles(dir.File("f.re"), imported.get()), &error)) << error;
  EXPECT_EQ(imported->note, "");
  ASSERT_EQ(imported->lastCol, c.width - 1);
  ASSERT_EQ(imported->lastRow, c.height - 1);
  std::ostringstream diff;
  // Every differing sample is counted, but only the first five are listed, so a wholesale mismatch
  // stays readable.
  int differing = 0;
  for (int y = 0; y < c.height; ++y)
    for (int x = 0; x < c.width; ++x) {
      const ApSample want = direct->samples[x][y];
      const ApSample got = imported->samples[x][y];
      if (got != want && ++differing <= 5)
        diff << " [" << x << "][" << y << "]: (" << int(got.amplitude) << ", " << int(got.phase)
             << ") not (" << int(want.amplitude) << ", " << int(want.phase) << ")";
    }
  EXPECT_EQ(differing, 0) << "first:" << diff.str();

  // orvanel-render, reading the .re table and saving it as a map, must reproduce the generated map
  // file byte for byte.
  const Outcome o = Render(dir, {dir.File("f.re"), "--save-apm", dir.File("imported.apm")});
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_TRUE(ReadFileBytes(dir.File("imported.apm")) == ReadFileBytes(map));
}

// The sizes run from a single sample up to 256 x 256, the largest table orvanel-field writes. The
// Full case places three vortices, separated by ';'.
INSTANTIATE_TEST_SUITE_P(
    Sizes, TablesOfOrvanelField,
    ::testing::Values(TableRoundTrip{"OneSample", 1, 1, {"--gauss"}},
                      TableRoundTrip{"SevenByThree", 7, 3, {"--vortex", "0.3", "0.4", "1"}},
                      TableRoundTrip{"FortyByThirty", 40, 30, {"--lg", "1", "1"}},
                      TableRoundTrip{
                          "Full", 256, 256, {"--vortices", "0.3,0.3,1;0.7,0.6,-1;0.5,0.8,1"}}),
    [](const ::testing::TestParamInfo<TableRoundTrip>& info) { return info.param.name; });

}  // namespace
}  // namespace orvanel::test
