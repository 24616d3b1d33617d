// Saving through a temporary file: what lands on disk, and what a failed save leaves behind.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "export/Bmp.h"
#include "support/Files.h"
#include "support/Outcome.h"

namespace orvanel {
namespace {

using test::ReadFileBytes;
using test::ScratchDir;
using test::WriteFileBytes;

// The names are sorted so comparisons do not depend on directory order, and tests compare them to
// show that a save leaves no stray temporary file.
std::vector<std::string> FolderEntries(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

mode_t PermissionsOf(const std::string& path) {
  // st starts zeroed, so a path that stat cannot read gives 0. The mask keeps the permission and
  // special bits and drops the file type.
  struct stat st {};
  stat(path.c_str(), &st);
  return st.st_mode & 07777;
}

// These five bytes are shorter than the nine of kOldBytes, so a replaced file that kept stale
// trailing bytes would compare unequal.
const std::vector<std::uint8_t> kNewBytes = {'B', 'M', 1, 2, 3};
const std::vector<std::uint8_t> kOldBytes = {'o', 'l', 'd', ' ', 'f', 'i', 'l', 'e', '!'};

TEST(SaveFileAtomically, NewFileGetsTheBytesAndPlainPermissions) {
  ScratchDir folder;
  ASSERT_TRUE(folder.ok());
  // With umask 022 the expected plain mode is 0644, which is 0666 less 022. The old mask is
  // restored before any assertion can return early.
  const mode_t oldMask = umask(022);
  std::string error;
  const bool saved = Done(SaveFileAtomically(folder.File("out.bmp"), kNewBytes), &error);
  umask(oldMask);

  ASSERT_TRUE(saved) << error;
  EXPECT_EQ(ReadFileBytes(folder.File("out.bmp")), kNewBytes);
  EXPECT_EQ(PermissionsOf(folder.File("out.bmp")), mode_t(0644));
  // Only the target remains, so the temporary file did not outlive the save.
  EXPECT_EQ(FolderEntries(folder.Path()), std::vector<std::string>{"out.bmp"});
}

TEST(SaveFileAtomically, ReplacesAnExistingFileKeepingItsPermissions) {
  ScratchDir folder;
  ASSERT_TRUE(folder.ok());
  WriteFileBytes(folder.File("out.bmp"), kOldBytes);  // longer than the new content
  // 0640 is not the 0644 a plain new file gets, so finding it afterwards shows the old permissions
  // were carried over.
  chmod(folder.File("out.bmp").c_str(), 0640);

  std::string error;
  ASSERT_TRUE(Done(SaveFileAtomically(folder.File("out.bmp"), kNewBytes), &error)) << error;
  EXPECT_EQ(ReadFileBytes(folder.File("out.bmp")), kNewBytes);
  EXPECT_EQ(PermissionsOf(folder.File("out.bmp")), mode_t(0640));
  EXPECT_EQ(FolderEntries(folder.Path()), std::vector<std::string>{"out.bmp"});
}

// Each case makes the save fail at a different step: the temporary file cannot be made, or the
// rename over the target cannot happen.
struct FailingTarget {
  // Used only as the test-name suffix; PrintTo shows the target instead.
  const char* name;
  const char* target;  // relative to the scratch folder
  const char* reason;
};

void PrintTo(const FailingTarget& c, std::ostream* os) { *os << c.target; }

class SaveFailure : public ::testing::TestWithParam<FailingTarget> {};

TEST_P(SaveFailure, ReportsTheFileAndLeavesTheFolderAsItWas) {
  ScratchDir folder;
  ASSERT_TRUE(folder.ok());
  WriteFileBytes(folder.File("plain"), kOldBytes);
  std::filesystem::create_directory(folder.File("sub"));
  // Taken after the plain file and the sub folder exist, so a failed save must leave exactly these
  // two entries.
  const std::vector<std::string> before = FolderEntries(folder.Path());

  const std::string target = folder.File(GetParam().target);
  std::string error;
  EXPECT_FALSE(Done(SaveFileAtomically(target, kNewBytes), &error));
  EXPECT_EQ(error, "Cannot create file " + target + ": " + GetParam().reason);
  EXPECT_EQ(FolderEntries(folder.Path()), before);
  // No temporary file may be left inside sub either, which covers the targets that point into it.
  EXPECT_TRUE(FolderEntries(folder.File("sub")).empty());
  EXPECT_EQ(ReadFileBytes(folder.File("plain")), kOldBytes);
}

// Three of the reasons match the system's error texts; the folder target expects a message of the
// save's own.
INSTANTIATE_TEST_SUITE_P(
    Targets, SaveFailure,
    ::testing::Values(FailingTarget{"MissingFolder", "missing/out.bmp",
                                    "No such file or directory"},
                      FailingTarget{"ParentIsAFile", "plain/out.bmp", "Not a directory"},
                      FailingTarget{"TargetIsAFolder", "sub", "is not a regular file"},
                      FailingTarget{"NoFileName", "sub/", "No such file or directory"}),
    [](const auto& info) { return std::string(info.param.name); });

// A write that stops half-way (here the file-size limit, which holds for root too) must not touch
// the file being replaced.
TEST(SaveFileAtomically, FailedWriteKeepsTheExistingFile) {
  ScratchDir folder;
  ASSERT_TRUE(folder.ok());
  WriteFileBytes(folder.File("out.bmp"), kOldBytes);

  rlimit oldLimit{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &oldLimit), 0);
  // Only the soft limit is lowered, so setrlimit can raise it back to oldLimit afterwards.
  rlimit small = oldLimit;
  small.rlim_cur = 64;
  // Ignoring SIGXFSZ makes a write past 64 bytes fail with "File too large" instead of the signal
  // ending the test process.
  const auto oldHandler = signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  std::string error;
  const bool saved =
      Done(SaveFileAtomically(folder.File("out.bmp"), std::vector<std::uint8_t>(4096, 7)), &error);
  // The limit and the handler are restored before the expectations, so later tests run with the
  // usual limits.
  setrlimit(RLIMIT_FSIZE, &oldLimit);
  signal(SIGXFSZ, oldHandler);

  EXPECT_FALSE(saved);
  EXPECT_EQ(error, "Cannot create file " + folder.File("out.bmp") + ": File too large");
  EXPECT_EQ(ReadFileBytes(folder.File("out.bmp")), kOldBytes);
  EXPECT_EQ(FolderEntries(folder.Path()), std::vector<std::string>{"out.bmp"});
}

TEST(SaveFileAtomically, ReadOnlyFileIsNotReplaced) {
  if (geteuid() == 0) GTEST_SKIP() << "permission bits do not stop root";
  ScratchDir folder;
  ASSERT_TRUE(folder.ok());
  WriteFileBytes(folder.File("out.bmp"), kOldBytes);
  // With mode 0444 the save must fail. Only the old bytes and the single entry are checked, not
  // the message.
  chmod(folder.File("out.bmp").c_str(), 0444);

  std::string error;
  EXPECT_FALSE(Done(SaveFileAtomically(folder.File("out.bmp"), kNewBytes), &error));
  EXPECT_EQ(ReadFileBytes(folder.File("out.bmp")), kOldBytes);
  EXPECT_EQ(FolderEntries(folder.Path()), std::vector<std::string>{"out.bmp"});
}

// The files the writers make must equal the encoders' output byte for byte, and a missing parent
// folder must be reported with the full path.
TEST(BmpWriters, SaveTheEncodedFileOrReportTheName) {
  ScratchDir folder;
  ASSERT_TRUE(folder.ok());
  const auto grey = std::make_unique<GreyLevels>();
  (*grey)[1][2] = 200;
  Raster<5, 3> raster;
  raster.SetPixel(1, 2, kRed);

  std::string error;
  ASSERT_TRUE(Done(WriteGreyBmp(folder.File("g.bmp"), *grey, 8, 4), &error)) << error;
  EXPECT_EQ(ReadFileBytes(folder.File("g.bmp")), EncodeGreyBmp(*grey, 8, 4));
  ASSERT_TRUE(Done(WriteColourBmp(folder.File("c.bmp"), raster, 5, 3), &error)) << error;
  EXPECT_EQ(ReadFileBytes(folder.File("c.bmp")), EncodeColourBmp(raster, 5, 3));

  const std::string missing = folder.File("missing/x.bmp");
  EXPECT_FALSE(Done(WriteGreyBmp(missing, *grey, 8, 4), &error));
  EXPECT_EQ(error, "Cannot create file " + missing + ": No such file or directory");
  // Cleared so that a message left from the grey failure cannot satisfy the colour writer's check.
  error.clear();
  EXPECT_FALSE(Done(WriteColourBmp(missing, raster, 5, 3), &error));
  EXPECT_EQ(error, "Cannot create file " + missing + ": No such file or directory");
}

}  // namespace
}  // namespace orvanel
