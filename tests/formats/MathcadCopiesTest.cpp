// The converted copies of the Mathcad mode on disk: the program's own scratch files, written by
// the safe path and never through a link, and read back exactly as written.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "formats/tables/MathcadCopies.h"
#include "support/Files.h"
#include "support/Outcome.h"

namespace orvanel {
namespace {

namespace fs = std::filesystem;
using test::ReadText;
using test::ScratchDir;
using test::WriteText;

std::string Text(const std::vector<std::uint8_t>& bytes) {
  return std::string(bytes.begin(), bytes.end());
}

TEST(MathcadCopies, ConvertsAcrossReadChunksAndHandsBackWhatItWrote) {
  ScratchDir folder;
  // the digit before the minus sign lies in the previous read chunk
  const std::string ones(64 * 1024 - 1, '1');
  WriteText(folder.File("t.re"), ones + "-2\r\n");
  std::vector<std::uint8_t> converted;
  std::string error;
  ASSERT_TRUE(Done(MathcadFilter(folder.File("t.re"), &converted), &error)) << error;
  EXPECT_EQ(ReadText(folder.File("t.re1")), ones + " -2\r\n");
  EXPECT_EQ(Text(converted), ones + " -2\r\n");
}

TEST(MathcadCopies, MissingSourceGivesAnEmptyCopyOverAnOldOne) {
  ScratchDir folder;
  WriteText(folder.File("t.im1"), "old");
  std::vector<std::uint8_t> converted = {'x'};
  std::string error;
  ASSERT_TRUE(Done(MathcadFilter(folder.File("t.im"), &converted), &error)) << error;
  EXPECT_EQ(ReadText(folder.File("t.im1")), "");
  EXPECT_TRUE(converted.empty());
}

// Whatever stands under the copy's name that is not a regular file of its own is refused and
// left as it was, and so is the table: a link named c.re1 that points at c.re must never turn
// the source into its copy.
TEST(MathcadCopies, NeverWritesThroughALinkOrOverANonRegularFile) {
  struct Case {
    const char* name;
    void (*make)(const ScratchDir&);
  };
  const Case cases[] = {
      {"a folder", [](const ScratchDir& d) { fs::create_directory(d.File("c.re1")); }},
      {"a link to the table",
       [](const ScratchDir& d) { fs::create_symlink("c.re", d.File("c.re1")); }},
      {"a link elsewhere",
       [](const ScratchDir& d) {
         WriteText(d.File("other"), "keep me");
         fs::create_symlink(d.File("other"), d.File("c.re1"));
       }},
      {"a dangling link",
       [](const ScratchDir& d) { fs::create_symlink("nowhere", d.File("c.re1")); }},
      {"a named pipe",
       [](const ScratchDir& d) { ASSERT_EQ(::mkfifo(d.File("c.re1").c_str(), 0644), 0); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir folder;
    WriteText(folder.File("c.re"), "1-2 3");
    c.make(folder);
    const auto before = fs::symlink_status(folder.File("c.re1")).type();
    std::vector<std::uint8_t> converted;
    std::string error;
    EXPECT_FALSE(Done(MathcadFilter(folder.File("c.re"), &converted), &error));
    EXPECT_EQ(error, "Cannot create file " + folder.File("c.re1") + ": is not a regular file");
    EXPECT_EQ(ReadText(folder.File("c.re")), "1-2 3");
    EXPECT_EQ(fs::symlink_status(folder.File("c.re1")).type(), before);
    EXPECT_FALSE(fs::exists(folder.File("nowhere")));
    if (fs::exists(folder.File("other"))) {
      EXPECT_EQ(ReadText(folder.File("other")), "keep me");
    }
    for (const auto& entry : fs::directory_iterator(folder.Path()))
      EXPECT_NE(entry.path().filename().string().rfind(".orvanel-", 0), 0u) << entry.path();
  }
}

}  // namespace
}  // namespace orvanel
