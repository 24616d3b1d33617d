// File, Save and File, Open Re, Im through the viewer.

#include <gtest/gtest.h>

#include <cmath>
#include <tuple>

#include "formats/tables/ReImImport.h"
#include "render/Views.h"
#include "support/Outcome.h"
#include "support/Viewer.h"

namespace orvanel::test {
namespace {

// Colour files keep all 62 columns; at 3 bytes a pixel that is 186 bytes a row, which BMP rows pad
// to a multiple of four.
constexpr int kMapWidth = 62;  // grey files keep 60 x 4 of it
constexpr int kMapHeight = 7;

// Each test starts with a 62 x 7 map of varied samples already loaded; Reset clears what the load
// recorded, so the host's counts and errors see only the test's own calls.
class Save : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(v->Start(WriteApm(dir, "f.apm", kMapWidth, kMapHeight, VariedSample)));
    host.Reset();
  }
  ScratchDir dir;
  RecordingHost host;
  // Members are destroyed in reverse order, so the viewer goes before the host it was given and
  // before the scratch folder it wrote into.
  std::unique_ptr<Viewer> v = std::make_unique<Viewer>(&host);
};

// With no map loaded, SavePicture returns false before calling the dialog, so the counter stays 0
// and the returned path is never used.
TEST(SaveBeforeALoad, ShowsNoDialog) {
  auto v = std::make_unique<Viewer>();
  int dialogs = 0;
  EXPECT_FALSE(v->SavePicture([&] {
    ++dialogs;
    return std::optional<std::string>("/nowhere.bmp");
  }));
  EXPECT_EQ(dialogs, 0);
}

// The Dynamic view runs the animation timer; a cancelled dialog leaves it running, reports
// nothing, and the folder still holds only f.apm.
TEST_F(Save, CancelledDialogSavesNothingAndLeavesTheTimer) {
  v->CheckView(View::Dynamic);
  EXPECT_FALSE(v->SavePicture(Cancelled));
  EXPECT_TRUE(v->Animating());
  EXPECT_TRUE(host.errors.empty());
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.File("")), {}), 1);
}

// Grey views write an 8-bit file of the 60 x 4 part whose levels are the red bytes of the raster;
// colour views write 24-bit files of all 62 x 7 pixels.
TEST_F(Save, GreyViewsSaveTheRedByteAndColourViewsThePixelAsMainRasterHoldsIt) {
  for (const ViewEntry& entry : Views()) {
    const View view = entry.view;
    const bool grey = entry.picture == PictureKind::kGrey;
    SCOPED_TRACE(entry.name);
    v->CheckView(view);
    // Two ticks put the raster ahead of the shown picture, so matching bytes prove the file is
    // taken from the raster; the save also stops the animation.
    if (entry.animated) {
      v->AnimationTick();
      v->AnimationTick();
      // The raster is one frame ahead of the screen, and the file takes the raster.
      ASSERT_FALSE(v->Rasters().field == v->FieldPicture());
    }
    const std::string path = dir.File("out.bmp");
    ASSERT_TRUE(v->SavePicture(Picks(path)));
    EXPECT_FALSE(v->Animating());

    const Bytes file = ReadFileBytes(path);
    ASSERT_GE(file.size(), 54u);
    const BmpView bmp{file};
    const FieldRaster& raster = v->Rasters().field;
    if (grey) {
      // 1078 is the 54-byte header plus a palette of 256 four-byte entries; 60-byte rows need no
      // padding, so 4 rows add 240 bytes.
      ASSERT_EQ(file.size(), 1078u + 60 * 4);
      ASSERT_EQ(bmp.Width(), 60u);
      ASSERT_EQ(bmp.Height(), 4u);
      ASSERT_EQ(bmp.Bits(), 8);
      for (int x = 0; x < 60; ++x)
        for (int y = 0; y < 4; ++y)
          ASSERT_EQ(bmp.GreyLevel(x, y), RedOf(raster.Pixel(x, y))) << x << ", " << y;
    } else {
      ASSERT_EQ(file.size(), 54u + kMapHeight * 188);  // 62 * 3 bytes padded to 188
      ASSERT_EQ(bmp.Width(), unsigned(kMapWidth));
      ASSERT_EQ(bmp.Height(), unsigned(kMapHeight));
      ASSERT_EQ(bmp.Bits(), 24);
      for (int x = 0; x < kMapWidth; ++x)
        for (int y = 0; y < kMapHeight; ++y)
          ASSERT_EQ(bmp.Colour(x, y), raster.Pixel(x, y)) << x << ", " << y;
    }
  }
}

// A name is kept only when its last extension is bmp or png in any case, whatever format was
// chosen; otherwise the format's extension is appended, and a dot in a folder name or an earlier
// extension does not count.
TEST(PictureFileName, OnlyPictureNamesStayAsChosen) {
  const std::tuple<const char*, PictureFormat, const char*> cases[] = {
      {"pic", PictureFormat::kBmp, "pic.bmp"},
      {"pic", PictureFormat::kPng, "pic.png"},
      {"a.BMP", PictureFormat::kPng, "a.BMP"},
      {"a.Png", PictureFormat::kBmp, "a.Png"},
      {"victim.npy", PictureFormat::kPng, "victim.npy.png"},
      {"a.d/pic", PictureFormat::kBmp, "a.d/pic.bmp"},
      {"beam.bmp.apm", PictureFormat::kBmp, "beam.bmp.apm.bmp"},
  };
  for (const auto& [chosen, format, saved] : cases)
    EXPECT_EQ(PictureFileName(chosen, format), saved) << chosen;
}

// A save never replaces a file of another kind: its name gets the picture's extension.
TEST_F(Save, ANameThatIsNoPictureGetsBmp) {
  // The dotted folder and the existing victim.npy check that a save neither treats a folder's dot
  // as an extension nor overwrites a file of another kind.
  std::filesystem::create_directory(dir.File("a.d"));
  WriteText(dir.File("victim.npy"), "data");
  const std::pair<std::string, std::string> cases[] = {{"pic", "pic.bmp"},
                                                       {"pic.x", "pic.x.bmp"},
                                                       {"a.d/pic", "a.d/pic.bmp"},
                                                       {"victim.npy", "victim.npy.bmp"},
                                                       {"Shot.PNG", "Shot.PNG"}};
  for (const auto& [picked, saved] : cases) {
    ASSERT_TRUE(v->SavePicture(Picks(dir.File(picked)))) << picked;
    EXPECT_TRUE(std::filesystem::is_regular_file(dir.File(saved))) << picked;
  }
  EXPECT_FALSE(std::filesystem::exists(dir.File("pic.x")));
  EXPECT_EQ(ReadFileBytes(dir.File("victim.npy")), (Bytes{'d', 'a', 't', 'a'}));
  // Byte 1 of a PNG signature is 'P', so a name ending in .PNG is written as a PNG.
  EXPECT_EQ(ReadFileBytes(dir.File("Shot.PNG")).at(1), 'P');
}

// With the vortices marked, File, Save writes what the screen shows: the rings, in colour, as
// orvanel-render --mark-vortices writes them.
TEST_F(Save, MarkedVorticesAreSavedWithTheirRings) {
  // The phase winds once round the point (20, 15); angle * 120 / pi gives steps of the 240-step
  // turn, and adding 240 before the modulo keeps negative angles in range.
  const std::string field = WriteApm(dir, "vortex.apm", 40, 30, [](int col, int row) {
    // The half-pixel offset puts the centre on a pixel corner, so no sample has both offsets zero.
    const double angle = std::atan2(col - 20 + 0.5, row - 15 + 0.5);
    const int step = static_cast<int>(Round(angle * 120 / kPi)) + kPhaseSteps;
    return ApSample{200, std::uint8_t(step % kPhaseSteps)};
  });
  ASSERT_TRUE(v->OpenField(Picks(field)));
  v->SetMarkVortices(true);
  ASSERT_EQ(v->MarkedVortices().size(), 1u);
  std::vector<std::uint8_t> marked, plain;
  std::string error;
  // Encoding with and without rings must give different bytes, so that comparing the saved files
  // can show which setting SavePicture followed.
  ASSERT_TRUE(Done(v->EncodeFieldPicture(PictureFormat::kBmp, &marked, true), &error));
  ASSERT_TRUE(Done(v->EncodeFieldPicture(PictureFormat::kBmp, &plain, false), &error));
  ASSERT_NE(marked, plain);
  ASSERT_TRUE(v->SavePicture(Picks(dir.File("marked.bmp"))));
  EXPECT_EQ(ReadFileBytes(dir.File("marked.bmp")), marked);
  v->SetMarkVortices(false);
  ASSERT_TRUE(v->SavePicture(Picks(dir.File("plain.bmp"))));
  EXPECT_EQ(ReadFileBytes(dir.File("plain.bmp")), plain);
}

TEST_F(Save, AFileThatCannotBeCreatedIsReportedAndNothingIsReplaced) {
  // A folder where the file should go stands for a name that cannot be written.
  std::filesystem::create_directory(dir.File("taken.bmp"));
  // The file inside the folder checks that a failed save leaves the folder's content as it was.
  WriteText(dir.File("taken.bmp/keep"), "kept");
  const std::pair<std::string, std::string> targets[] = {
      {dir.File("missing/out.bmp"), "No such file or directory"},
      {dir.File("taken.bmp"), "is not a regular file"}};
  // One grey and one colour view, each expected to report exactly one error per failed target.
  for (const View view : {View::Intensity, View::YuvPalette})
    for (const auto& [target, reason] : targets) {
      SCOPED_TRACE(target);
      v->CheckView(view);
      host.Reset();
      EXPECT_FALSE(v->SavePicture(Picks(target)));
      ASSERT_EQ(host.errors.size(), 1u);
      EXPECT_EQ(host.errors[0], "Cannot create file " + target + ": " + reason);
    }
  EXPECT_FALSE(std::filesystem::exists(dir.File("missing")));
  EXPECT_EQ(ReadFileBytes(dir.File("taken.bmp/keep")), (Bytes{'k', 'e', 'p', 't'}));
}

// ---------------------------------------------------------------------------------------------
// File, Open Re, Im

TEST(ReImThroughTheViewer, ImportsSetsTheCaptionAndRedrawsTheCheckedView) {
  ScratchDir dir;
  // Picking f.re reads f.im with it; the imaginary table is one line that fills both rows in
  // order.
  WriteText(dir.File("f.re"), "1 0\r\n-1 0\r\n");
  WriteText(dir.File("f.im"), "0 1 0 0");
  RecordingHost host;
  auto v = std::make_unique<Viewer>(&host);
  v->CheckView(View::RbPalette);
  host.Reset();

  ASSERT_TRUE(v->OpenTables(Picks(dir.File("f.re"))));
  EXPECT_EQ(v->Caption(), "Orvanel " + dir.File("f.re"));
  EXPECT_TRUE(v->Store().mapLoaded);
  // fieldMap is indexed [column][row]: 1 + 0i gives phase 0, 0 + 1i gives 60 (pi/2) and -1 + 0i
  // gives 120 (pi), all at full amplitude 255.
  EXPECT_EQ(v->Store().fieldMap[0][0], (ApSample{255, 0}));
  EXPECT_EQ(v->Store().fieldMap[1][0], (ApSample{255, 60}));
  EXPECT_EQ(v->Store().fieldMap[0][1], (ApSample{255, 120}));
  // One redraw of the field, equal to drawing the checked RbPalette view afresh.
  EXPECT_EQ(host.Shown(PictureControl::Field), 1);
  const auto want = DrawnCopy(*v, View::RbPalette);
  EXPECT_TRUE(SameRaster(v->FieldPicture(), want->field));
}

TEST(ReImThroughTheViewer, AnOverflowIsReportedAndChangesNothing) {
  ScratchDir dir;
  // 1e5000 is beyond the range of double, so the import fails with one of the two floating-point
  // errors.
  WriteText(dir.File("f.re"), "0.5 1e5000\r\n");
  WriteText(dir.File("f.im"), "0.5 0");
  RecordingHost host;
  auto v = std::make_unique<Viewer>(&host);
  // The store is copied before the import so the failed import can be shown to leave map, lastCol,
  // caption and shown pictures as they were.
  const auto before = std::make_unique<FieldStore>(v->Store());

  EXPECT_FALSE(v->OpenTables(Picks(dir.File("f.re"))));
  ASSERT_EQ(host.errors.size(), 1u);
  EXPECT_TRUE(host.errors[0] == "Floating point overflow" ||
              host.errors[0] == "Invalid floating point operation")
      << host.errors[0];
  EXPECT_EQ(v->Caption(), " Orvanel");
  EXPECT_FALSE(v->Store().mapLoaded);
  EXPECT_TRUE(v->Store().fieldMap == before->fieldMap);
  EXPECT_EQ(v->Store().lastCol, before->lastCol);
  EXPECT_TRUE(host.shown.empty());
}

// Tables as NumPy writes them on Linux are normal: their note alone is routine; any other finding
// makes the note one to heed.
TEST(ReImThroughTheViewer, OnlyTheNoteOfLfLineEndsAloneIsRoutine) {
  // LF line ends alone give a routine note; unequal table sizes, with either kind of line end,
  // make the note one to heed.
  const std::tuple<const char*, const char*, bool> cases[] = {
      {"1 2\n3 4\n", "0 0\n0 0\n", true},
      {"1 2\n3 4\n", "0 0 0\n", false},  // unequal tables besides
      {"1 2\r\n3 4\r\n", "0 0 0\n", false},
  };
  for (const auto& [re, im, routine] : cases) {
    ScratchDir dir;
    WriteText(dir.File("t.re"), re);
    WriteText(dir.File("t.im"), im);
    auto v = std::make_unique<Viewer>();
    ASSERT_TRUE(v->OpenTables(Picks(dir.File("t.re"))));
    ASSERT_FALSE(v->LastNote().empty()) << re;
    EXPECT_EQ(IsRoutineNote(v->LastNote()), routine) << v->LastNote();
  }
  // An empty note is never routine.
  EXPECT_FALSE(IsRoutineNote(""));
}

}  // namespace
}  // namespace orvanel::test
