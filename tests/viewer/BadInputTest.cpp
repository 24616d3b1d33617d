// Malformed and unusable files, driven through the window's handlers the way a user meets them:
// a good field is on screen and a good picture has been saved, then the user opens or saves
// something bad. A refused file must leave everything as it was and name the file and the
// problem; an odd but readable table must load as the import defines it.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "support/Files.h"
#include "support/Maps.h"
#include "viewer/Viewer.h"

namespace orvanel {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

const fs::path kCommitted = fs::path(ORVANEL_TEST_DATA_DIR) / "bad-input";

Bytes ReadBytes(const fs::path& path) { return test::ReadFileBytes(path.string()); }
void WriteBytes(const fs::path& path, const Bytes& bytes) {
  test::WriteFileBytes(path.string(), bytes);
}
Bytes mapHeader(unsigned width, unsigned height) {
  return test::ApmHeader(int(width), int(height));
}

// A map file of the given header, made sparse by ftruncate up to `size` bytes.
void WriteSparseMap(const fs::path& path, unsigned width, unsigned height, std::uint64_t size) {
  WriteBytes(path, mapHeader(width, height));
  ASSERT_EQ(truncate(path.c_str(), static_cast<off_t>(size)), 0) << path;
}

long PeakResidentKiB() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

class RecordingHost : public ViewerHost {
 public:
  void ShowError(const std::string& message) override { errors.push_back(message); }
  std::vector<std::string> errors;
};

enum class Action { Open, OpenReIm, OpenReImMathcad, Save, SaveColour };

struct Sample {
  int col;
  int row;
  ApSample value;
};

struct BadInputCase {
  const char* name;
  Action action;
  // Puts the case's files into the folder and returns the path the dialog hands back.
  std::function<fs::path(const fs::path& folder)> prepare;
  // Refused: every text must appear in the message ("{}" stands for the path). Empty: accepted.
  std::vector<std::string> messageParts;
  // Accepted imports: the extent and some samples of the new field.
  int lastCol = -1;
  int lastRow = -1;
  std::vector<Sample> samples = {};
  bool needsNonRoot = false;
};

void PrintTo(const BadInputCase& c, std::ostream* os) { *os << c.name; }

// A committed file, with the table of the other part beside it when there is one.
std::function<fs::path(const fs::path&)> Committed(const std::string& name) {
  return [name](const fs::path& folder) {
    const fs::path source = kCommitted / name;
    fs::copy_file(source, folder / name);
    const fs::path imaginary = fs::path(source).replace_extension(".im");
    if (source.extension() == ".re" && fs::exists(imaginary))
      fs::copy_file(imaginary, folder / imaginary.filename());
    return folder / name;
  };
}

// A committed file under another name.
std::function<fs::path(const fs::path&)> CommittedAs(const std::string& name,
                                                     const std::string& as) {
  return [name, as](const fs::path& folder) {
    fs::copy_file(kCommitted / name, folder / as);
    return folder / as;
  };
}

// The first bytes of a file of the fuzzers' seeds.
std::function<fs::path(const fs::path&)> SeedCut(const std::string& name, std::size_t size) {
  return [name, size](const fs::path& folder) {
    Bytes bytes = ReadBytes(kCommitted / ".." / ".." / "fuzz" / "corpus" / "mat" / name);
    bytes.resize(size);
    WriteBytes(folder / name, bytes);
    return folder / name;
  };
}

const std::vector<BadInputCase>& Cases() {
  static const std::vector<BadInputCase> cases = {
      // Map files: every refusal names the file.
      {"EmptyMap", Action::Open, Committed("empty.apm"), {"{}", "0 bytes", "4-byte header"}},
      {"ThreeByteMap", Action::Open, Committed("three-bytes.apm"), {"{}", "3 bytes"}},
      {"ZeroWidth", Action::Open, Committed("zero-width.apm"), {"{}", "0 x 5"}},
      {"ZeroHeight", Action::Open, Committed("zero-height.apm"), {"{}", "5 x 0"}},
      {"HeaderOnly", Action::Open, Committed("header-only.apm"), {"{}", "needs 12 bytes"}},
      {"ShortMap", Action::Open, Committed("short.apm"), {"{}", "needs 36 bytes", "holds 14"}},
      // 2 * w * h is 2^32 + 65534 and 2^32 + 4: a size check in 32 bits would pass these.
      {"SizeWrapsTo65534",
       Action::Open,
       Committed("wrap-65535x32769.apm"),
       {"{}", "needs 4295032834 bytes", "holds 6"}},
      {"SizeWrapsTo4",
       Action::Open,
       Committed("wrap-33025x65026.apm"),
       {"{}", "needs 4294967304 bytes", "holds 8"}},
      {"LargestHeaderCutShort",
       Action::Open,
       [](const fs::path& folder) {
         WriteSparseMap(folder / "cut.apm", 65535, 65535, std::uint64_t(1) << 32);
         return folder / "cut.apm";
       },
       {"{}", "needs 8589672454 bytes"}},
      {"MissingMap", Action::Open, [](const fs::path& f) { return f / "none.apm"; }, {"{}"}},
      {"FolderAsMap",
       Action::Open,
       [](const fs::path& folder) {
         fs::create_directory(folder / "dir.apm");
         return folder / "dir.apm";
       },
       {"{}", "folder"}},
      // A named pipe with no writer would block an open that waits for one.
      {"PipeAsMap",
       Action::Open,
       [](const fs::path& folder) {
         EXPECT_EQ(mkfifo((folder / "pipe.apm").c_str(), 0600), 0);
         return folder / "pipe.apm";
       },
       {"{}", "not a regular file"}},
      {"UnreadableMap",
       Action::Open,
       [](const fs::path& folder) {
         WriteBytes(folder / "locked.apm", {1, 0, 1, 0, 255, 0});
         fs::permissions(folder / "locked.apm", fs::perms::none);
         return folder / "locked.apm";
       },
       {"{}", "Permission denied"},
       -1,
       -1,
       {},
       true},

      // Files that are no field are refused by what they are, whatever their name.
      {"Picture",
       Action::Open,
       Committed("picture.png"),
       {"{} is a colour PNG picture (RGB), not a field; Orvanel reads greyscale pictures"}},
      {"PictureUnderAMapName",
       Action::Open,
       CommittedAs("picture.png", "picture.apm"),
       {"{} is a colour PNG picture (RGB), not a field; Orvanel reads greyscale pictures"}},
      {"PictureUnderATableName",
       Action::Open,
       CommittedAs("picture.png", "picture.re"),
       {"{} is a colour PNG picture (RGB), not a field; Orvanel reads greyscale pictures"}},
      // Camera frames that are damaged: a striped TIFF cut short in its rows, a PNG whose
      // compressed picture data is no deflate stream.
      {"FrameCutShort",
       Action::Open,
       Committed("frame-cut.tif"),
       {"{}: libtiff could not read row"}},
      {"FrameWithDamagedData",
       Action::Open,
       Committed("frame-bad-data.png"),
       {"{}: it is damaged: "}},
      // HDF5 files, whatever their name, are read in a child process that a damaged one cannot
      // take further than a refusal.
      {"Hdf5CutShort",
       Action::Open,
       Committed("hdf5-cut.h5"),
       {"{}: the file is cut short: its HDF5 data ends at byte 2144, the file holds 1200 bytes"}},
      {"Hdf5CutShortUnderAMatlabName",
       Action::Open,
       CommittedAs("hdf5-cut.h5", "cut.mat"),
       {"{}: the file is cut short"}},
      {"Hdf5WithoutAField",
       Action::Open,
       Committed("hdf5-no-field.h5"),
       {"{} holds no field, no 2-D numeric dataset of at least 2 x 2 samples (it holds /stack: "
        "float32 2 x 1 x 2, /title: string scalar, /wavelength: float64 1)"}},
      // The member's rows that are shown are sound; its end is not.
      {"CompressedMemberWithAWrongCrc",
       Action::Open,
       Committed("bad-crc-deflated.npz"),
       {"{}: field: it is damaged: CRC error"}},
      {"MatlabV73CutShort",
       Action::Open,
       SeedCut("v73.mat", 3000),
       {"{}: the file is cut short: its HDF5 data ends at byte 3560, the file holds 3000 bytes"}},

      // Tables: overflows are refused with the platform's texts, nothing changes.
      {"HugeExponent",
       Action::OpenReIm,
       Committed("huge-exponent.re"),
       {"Floating point overflow"}},
      {"QuotientOverflow",
       Action::OpenReIm,
       Committed("quotient-overflow.re"),
       {"Floating point overflow"}},
      {"OverflowAfterGoodSamples",
       Action::OpenReIm,
       Committed("late-overflow.re"),
       {"Floating point overflow"}},
      {"AmplitudeBeyond32Bits",
       Action::OpenReIm,
       Committed("amplitude-overflow.re"),
       {"Invalid floating point operation"}},
      // 8421504.5 * 255 = 2^31 - 0.5, which rounds to the even 2^31.
      {"AmplitudeAtTheLimit",
       Action::OpenReIm,
       Committed("amplitude-limit.re"),
       {"Invalid floating point operation"}},
      {"MathcadSplitsIntoAnOverflow",
       Action::OpenReImMathcad,
       Committed("mathcad-minus.re"),
       {"Floating point overflow"}},

      // Odd tables that read by the rules: accepted. A missing .im gives zero imaginary parts.
      {"MathcadOffReadsOneMalformedToken",
       Action::OpenReIm,
       Committed("mathcad-minus.re"),
       {},
       0,
       0,
       {{0, 0, {0, 0}}}},
      {"TokenCutAfter64Bytes",
       Action::OpenReIm,
       Committed("long-token.re"),
       {},
       1,
       0,
       {{0, 0, {0, 0}}, {1, 0, {255, 0}}}},
      {"NulBytesSeparate",
       Action::OpenReIm,
       Committed("nul-bytes.re"),
       {},
       1,
       0,
       {{0, 0, {255, 0}}, {1, 0, {255, 120}}}},
      {"Byte26EndsTheTable",
       Action::OpenReIm,
       Committed("eof-byte.re"),
       {},
       1,
       1,
       {{0, 0, {255, 0}}, {1, 0, {255, 0}}, {0, 1, {255, 0}}}},
      // 1e-5000 is below the smallest long double and reads as 0: the phase of +i.
      {"TinyExponentIsZero",
       Action::OpenReIm,
       Committed("tiny-exponent.re"),
       {},
       0,
       0,
       {{0, 0, {255, 60}}}},
      {"EmptyTable", Action::OpenReIm, Committed("empty.re"), {}, 0, 0, {{0, 0, {0, 0}}}},
      {"MissingTables",
       Action::OpenReIm,
       [](const fs::path& f) { return f / "none.re"; },
       {},
       0,
       0,
       {{0, 0, {0, 0}}}},
      {"FolderAsTable",
       Action::OpenReIm,
       [](const fs::path& folder) {
         fs::create_directory(folder / "dir.re");
         return folder / "dir.re";
       },
       {},
       0,
       0,
       {{0, 0, {0, 0}}}},
      {"PipeAsTable",
       Action::OpenReIm,
       [](const fs::path& folder) {
         EXPECT_EQ(mkfifo((folder / "pipe.re").c_str(), 0600), 0);
         return folder / "pipe.re";
       },
       {},
       0,
       0,
       {{0, 0, {0, 0}}}},
      {"PipeUnderTheConvertedName",
       Action::OpenReImMathcad,
       [](const fs::path& folder) {
         std::ofstream(folder / "p.re") << "1 0\r";
         EXPECT_EQ(mkfifo((folder / "p.re1").c_str(), 0600), 0);
         return folder / "p.re";
       },
       {"Cannot create file {}1", "is not a regular file"}},

      // Saves that cannot create the file.
      {"SaveUnderARegularFile",
       Action::Save,
       [](const fs::path& folder) { return folder / "good.bmp" / "x.bmp"; },
       {"Cannot create file {}"}},
      {"SaveIntoAMissingFolder",
       Action::SaveColour,
       [](const fs::path& folder) { return folder / "no-such-folder" / "x.bmp"; },
       {"Cannot create file {}"}},
      {"SaveOverAFolder",
       Action::Save,
       [](const fs::path& folder) {
         fs::create_directory(folder / "taken.bmp");
         return folder / "taken.bmp";
       },
       {"Cannot create file {}"}},
      {"SaveOverAFolderInColour",
       Action::SaveColour,
       [](const fs::path& folder) {
         fs::create_directory(folder / "taken.bmp");
         return folder / "taken.bmp";
       },
       {"Cannot create file {}"}},
      {"SaveOverAReadOnlyFile",
       Action::Save,
       [](const fs::path& folder) {
         fs::copy_file(folder / "good.bmp", folder / "kept.bmp");
         fs::permissions(folder / "kept.bmp", fs::perms::owner_read);
         return folder / "kept.bmp";
       },
       {"Cannot create file {}"},
       -1,
       -1,
       {},
       true},
      {"SaveIntoAReadOnlyFolder",
       Action::Save,
       [](const fs::path& folder) {
         fs::create_directory(folder / "ro");
         fs::permissions(folder / "ro", fs::perms::owner_read | fs::perms::owner_exec);
         return folder / "ro" / "x.bmp";
       },
       {"Cannot create file {}"},
       -1,
       -1,
       {},
       true},
  };
  return cases;
}

std::string Expand(const std::string& part, const std::string& path) {
  const std::size_t at = part.find("{}");
  return at == std::string::npos ? part : part.substr(0, at) + path + part.substr(at + 2);
}

// Every file under folder, with its bytes: a refused save must not leave a temporary behind.
std::vector<std::pair<std::string, Bytes>> Contents(const fs::path& folder) {
  std::vector<std::pair<std::string, Bytes>> files;
  for (const auto& entry :
       fs::recursive_directory_iterator(folder, fs::directory_options::skip_permission_denied)) {
    if (entry.is_regular_file() && entry.file_size() < (1u << 20))
      files.emplace_back(entry.path().string(), ReadBytes(entry.path()));
    else
      files.emplace_back(entry.path().string(), Bytes{});
  }
  std::sort(files.begin(), files.end());
  return files;
}

class BadInput : public testing::TestWithParam<BadInputCase> {
 protected:
  void SetUp() override {
    std::string pattern = (fs::path(testing::TempDir()) / "orvanel-bad-input-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    folder_ = pattern;
    // The good field: 100 x 50, so that the margins are in the picture as well.
    Bytes map = mapHeader(100, 50);
    for (int row = 0; row < 50; ++row)
      for (int col = 0; col < 100; ++col) {
        map.push_back(std::uint8_t(2 * col + row));
        map.push_back(std::uint8_t((col + 3 * row) % kPhaseSteps));
      }
    WriteBytes(folder_ / "good.apm", map);
    viewer_.SetHost(&host_);
    ASSERT_TRUE(viewer_.OpenField([&] { return (folder_ / "good.apm").string(); }));
    ASSERT_TRUE(viewer_.SavePicture([&] { return (folder_ / "good.bmp").string(); }));
    ASSERT_TRUE(host_.errors.empty());
  }
  void TearDown() override {
    std::error_code ignored;
    for (const auto& entry : fs::recursive_directory_iterator(folder_, ignored))
      fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add, ignored);
    fs::remove_all(folder_, ignored);
  }

  fs::path folder_;
  RecordingHost host_;
  Viewer viewer_;
};

TEST_P(BadInput, IsRefusedCleanlyOrReadByTheRules) {
  const BadInputCase& c = GetParam();
  if (c.needsNonRoot && geteuid() == 0) GTEST_SKIP() << "root reads and writes past permissions";

  const bool saving = c.action == Action::Save || c.action == Action::SaveColour;
  if (c.action == Action::SaveColour) viewer_.CheckView(View::RbPalette);
  if (c.action == Action::OpenReImMathcad) viewer_.SetMathcadMode(true);
  const fs::path path = c.prepare(folder_);
  host_.errors.clear();

  const auto before = std::make_unique<const FieldStore>(viewer_.Store());
  const auto rastersBefore = std::make_unique<const RasterSet>(viewer_.Rasters());
  const std::string captionBefore = viewer_.Caption();
  const auto image1Before = std::make_unique<const FieldRaster>(viewer_.FieldPicture());
  const LegendRaster image2Before = viewer_.LegendPicture();
  const bool timerBefore = viewer_.Animating();
  const auto filesBefore = saving ? Contents(folder_) : decltype(Contents(folder_)){};
  const Bytes goodOutput = ReadBytes(folder_ / "good.bmp");

  const auto dialog = [&] { return std::optional<std::string>(path.string()); };
  bool succeeded = false;
  // A handler that blocks (on a pipe, say) ends the test program instead of hanging the run.
  alarm(30);
  switch (c.action) {
    case Action::Open:
      succeeded = viewer_.OpenField(dialog);
      break;
    case Action::OpenReIm:
    case Action::OpenReImMathcad:
      succeeded = viewer_.OpenTables(dialog);
      break;
    case Action::Save:
    case Action::SaveColour:
      succeeded = viewer_.SavePicture(dialog);
      break;
  }
  alarm(0);

  EXPECT_EQ(ReadBytes(folder_ / "good.bmp"), goodOutput);
  if (c.messageParts.empty()) {
    ASSERT_TRUE(succeeded) << viewer_.LastError();
    EXPECT_TRUE(host_.errors.empty());
    EXPECT_TRUE(viewer_.Store().mapLoaded);
    EXPECT_EQ(viewer_.Caption(), "Orvanel " + path.string());
    EXPECT_EQ(viewer_.Store().lastCol, c.lastCol);
    EXPECT_EQ(viewer_.Store().lastRow, c.lastRow);
    for (const Sample& s : c.samples) {
      const ApSample got = viewer_.Store().fieldMap[s.col][s.row];
      EXPECT_EQ(got, s.value) << "fieldMap[" << s.col << "][" << s.row << "] is ("
                              << int(got.amplitude) << ", " << int(got.phase) << ")";
    }
    EXPECT_TRUE(viewer_.Store().legendMap == before->legendMap);
    return;
  }

  EXPECT_FALSE(succeeded);
  ASSERT_EQ(host_.errors.size(), 1u);
  EXPECT_EQ(host_.errors[0], viewer_.LastError());
  for (const std::string& part : c.messageParts)
    EXPECT_NE(viewer_.LastError().find(Expand(part, path.string())), std::string::npos)
        << "message: " << viewer_.LastError()
        << "\nexpected in it: " << Expand(part, path.string());

  const FieldStore& after = viewer_.Store();
  EXPECT_TRUE(after.fieldMap == before->fieldMap);
  EXPECT_TRUE(after.legendMap == before->legendMap);
  EXPECT_EQ(after.lastCol, before->lastCol);
  EXPECT_EQ(after.lastRow, before->lastRow);
  EXPECT_EQ(after.mapHeader, before->mapHeader);
  EXPECT_EQ(after.mapLoaded, before->mapLoaded);
  EXPECT_TRUE(viewer_.Rasters().field == rastersBefore->field);
  EXPECT_EQ(viewer_.Caption(), captionBefore);
  EXPECT_TRUE(viewer_.FieldPicture() == *image1Before);
  EXPECT_TRUE(viewer_.LegendPicture() == image2Before);
  if (saving) {
    EXPECT_EQ(Contents(folder_), filesBefore);
  } else {
    EXPECT_EQ(viewer_.Animating(), timerBefore);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, BadInput, testing::ValuesIn(Cases()),
                         [](const testing::TestParamInfo<BadInputCase>& info) {
                           return std::string(info.param.name);
                         });

// The largest header the format allows, as a sparse file: every sample is read from disk only
// where the resampling picks it, so the load takes one row buffer and not 8 GiB.
TEST_F(BadInput, LargestMapLoadsWithoutTakingItsSizeInMemory) {
  const fs::path path = folder_ / "largest.apm";
  WriteSparseMap(path, 65535, 65535, 4 + 2ull * 65535 * 65535);
  const long peakBefore = PeakResidentKiB();
  ASSERT_TRUE(viewer_.OpenField([&] { return path.string(); })) << viewer_.LastError();
  EXPECT_LT(PeakResidentKiB() - peakBefore, 256 * 1024) << "KiB more at the peak";
  EXPECT_EQ(viewer_.Store().lastCol, kFieldSize - 1);
  EXPECT_EQ(viewer_.Store().lastRow, kFieldSize - 1);
  EXPECT_EQ(viewer_.Store().mapHeader, (MapSize{65535, 65535}));
  for (int x = 0; x < kFieldSize; ++x)
    for (int y = 0; y < kFieldSize; ++y)
      ASSERT_EQ(viewer_.Store().fieldMap[x][y], (ApSample{0, 0}));
}

}  // namespace
}  // namespace orvanel
