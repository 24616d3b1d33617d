// The viewer's vortex marks: always those of the field as it is.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "analysis/Vortices.h"
#include "support/Maps.h"
#include "viewer/Viewer.h"

namespace orvanel {
namespace {

// The viewer keeps the vortices it found from one frame to the next, yet the list it marks and
// saves is always that of the field as it is: after another load, after an Apply and after a
// change of the rule.
TEST(VortexMarks, TheViewerFindsAgainWhenTheFieldOrTheRuleChanges) {
  const test::ScratchDir dir;
  // A bright field with one vortex of charge +1 at (cx, cy) and phase growing with the angle.
  const auto vortexAt = [](int cx, int cy) {
    return [cx, cy](int col, int row) {
      const double angle = std::atan2(row - cy + 0.5, col - cx + 0.5);
      const int step = static_cast<int>(std::lround(angle * 120 / 3.14159265358979)) + 240;
      return ApSample{200, std::uint8_t(step % kPhaseSteps)};
    };
  };
  const std::string first = test::WriteApm(dir, "first.apm", 40, 30, vortexAt(10, 10));
  const std::string second = test::WriteApm(dir, "second.apm", 40, 30, vortexAt(30, 20));
  auto viewer = std::make_unique<Viewer>();
  viewer->SetMarkVortices(true);
  const auto expectFound = [&viewer](const char* when) {
    const std::vector<Vortex> now = FindVortices(viewer->Store().fieldMap, viewer->Store().lastCol,
                                                 viewer->Store().lastRow, viewer->VortexRule());
    ASSERT_EQ(viewer->MarkedVortices().size(), now.size()) << when;
    for (std::size_t i = 0; i < now.size(); ++i) {
      EXPECT_EQ(viewer->MarkedVortices()[i].x, now[i].x) << when;
      EXPECT_EQ(viewer->MarkedVortices()[i].y, now[i].y) << when;
      EXPECT_EQ(viewer->MarkedVortices()[i].charge, now[i].charge) << when;
    }
  };
  ASSERT_TRUE(viewer->Start(first));
  ASSERT_FALSE(viewer->MarkedVortices().empty());
  expectFound("first load");
  const double firstX = viewer->MarkedVortices().front().x;
  ASSERT_TRUE(viewer->LoadFieldFile(second));
  viewer->Show(View::Intensity);
  expectFound("second load");
  EXPECT_NE(viewer->MarkedVortices().front().x, firstX);
  viewer->SetPhaseBoxValue(100);
  viewer->ApplyPhaseOffset();
  expectFound("apply");
  viewer->SetVortexRule({0.9, 3});
  viewer->Show(View::Intensity);
  expectFound("another rule");
}

}  // namespace
}  // namespace orvanel
