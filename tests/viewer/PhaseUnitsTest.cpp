// The phase in the readout and the phase box in radians, degrees or the legacy steps.

#include <gtest/gtest.h>

#include "support/Maps.h"
#include "support/Viewer.h"
#include "viewer/PhaseUnits.h"

namespace orvanel::test {
namespace {

TEST(PhaseUnits, ReadoutTexts) {
  struct Case {
    std::uint8_t phase;
    PhaseUnit unit;
    const char* text;
  };
  const Case cases[] = {
      {0, PhaseUnit::kRadians, "0.000 rad"},
      {60, PhaseUnit::kRadians, "1.571 rad"},
      {120, PhaseUnit::kRadians, "3.142 rad"},  // pi is in (-pi, pi]
      {121, PhaseUnit::kRadians, "-3.115 rad"},
      {180, PhaseUnit::kRadians, "-1.571 rad"},
      {239, PhaseUnit::kRadians, "-0.026 rad"},
      {250, PhaseUnit::kRadians, "0.262 rad"},  // a byte past one turn: 10 steps
      {1, PhaseUnit::kDegrees, "1.5\u00B0"},
      {120, PhaseUnit::kDegrees, "180.0\u00B0"},
      {239, PhaseUnit::kDegrees, "-1.5\u00B0"},
      {5, PhaseUnit::kSteps, "2/60 Pi"},
      {239, PhaseUnit::kSteps, "0/60 Pi"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(PhaseReadoutText(c.phase, c.unit), c.text)
        << int(c.phase) << " in " << PhaseUnitName(c.unit);
}

TEST(PhaseUnits, BoxTextsReadAsTheNearestStepOfOneTurn) {
  struct Case {
    const char* text;
    PhaseUnit unit;
    std::optional<int> steps;
  };
  const Case cases[] = {
      {"3.1416", PhaseUnit::kRadians, 120}, {"-1.5708", PhaseUnit::kRadians, 180},
      {"+0.013", PhaseUnit::kRadians, 0},   {"0.014", PhaseUnit::kRadians, 1},  // 0.53 steps
      {"6.2832", PhaseUnit::kRadians, 0},   {".5", PhaseUnit::kRadians, 19},
      {"90", PhaseUnit::kDegrees, 60},      {"-90", PhaseUnit::kDegrees, 180},
      {"720.75", PhaseUnit::kDegrees, 0},   {"0.76", PhaseUnit::kDegrees, 1},
      {"", PhaseUnit::kRadians, {}},        {"-", PhaseUnit::kRadians, {}},
      {"1e3", PhaseUnit::kRadians, {}},     {"1.2.3", PhaseUnit::kDegrees, {}},
      {" 1", PhaseUnit::kDegrees, {}},      {"12", PhaseUnit::kSteps, {}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(StepsOfAngleText(c.text, c.unit), c.steps)
        << '"' << c.text << "\" in " << PhaseUnitName(c.unit);
  // What the box writes reads back as the same step, every step of the turn.
  for (PhaseUnit unit : {PhaseUnit::kRadians, PhaseUnit::kDegrees})
    for (int p = 0; p < kPhaseSteps; ++p)
      ASSERT_EQ(StepsOfAngleText(AngleTextOfSteps(p, unit), unit), p)
          << p << " in " << PhaseUnitName(unit);
}

// The viewer starts in radians; a change of unit keeps the box's value and the readout's phase
// and writes them in the new unit; Apply takes the angle typed.
TEST(PhaseUnits, TheViewerWritesItsBoxAndReadoutInTheUnitChosen) {
  ScratchDir dir;
  auto v = std::make_unique<Viewer>();
  EXPECT_EQ(v->PhaseUnits(), PhaseUnit::kRadians);
  ASSERT_TRUE(v->Start(WriteApm(dir, "one.apm", 1, 1, [](int, int) { return ApSample{255, 30}; })));
  v->PointerOverField(0, 0);
  EXPECT_EQ(v->PhaseReadout(), "0.785 rad");
  v->SetPhaseBoxText("1.5708");
  v->ApplyPhaseOffset();
  EXPECT_EQ(v->Store().phaseOffset, 60);
  EXPECT_EQ(v->PhaseBoxText(), "1.571");
  v->SetPhaseUnit(PhaseUnit::kDegrees);
  EXPECT_EQ(v->PhaseBoxText(), "90.0");
  EXPECT_EQ(v->PhaseReadout(), "45.0\u00B0");
  v->StepPhase(-61);
  EXPECT_EQ(v->PhaseBoxText(), "-1.5");
  v->SetPhaseUnit(PhaseUnit::kSteps);
  EXPECT_EQ(v->PhaseBoxText(), "239");
  EXPECT_EQ(v->PhaseReadout(), "15/60 Pi");
  // Typing that is no number ends as 0.
  v->SetPhaseUnit(PhaseUnit::kRadians);
  v->SetPhaseBoxText("-");
  v->EndPhaseTyping();
  EXPECT_EQ(v->PhaseBoxText(), "0.000");
}

}  // namespace
}  // namespace orvanel::test
