#pragma once
// The units in which the readout shows a phase and the phase box takes one: radians in
// (-pi, pi], degrees in (-180, 180], or the program's steps of pi / 120 as it always read them
// (the readout in sixtieths of pi, "n/60 Pi", the box in whole steps).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace orvanel {

enum class PhaseUnit { kRadians, kDegrees, kSteps };

// radians, degrees, steps.
std::string_view PhaseUnitName(PhaseUnit unit);
std::optional<PhaseUnit> PhaseUnitFromName(std::string_view name);

// The readout's text of a phase byte (bytes 240..255 are the phase one turn lower):
// radians to three decimals ("-1.571 rad"), degrees to one ("-178.5°", exact: a step is 1.5°),
// steps as "n/60 Pi" with n = Round(p / 2) mod 120.
std::string PhaseReadoutText(std::uint8_t phase, PhaseUnit unit);

// A phase box text in radians or degrees (a decimal number, a sign allowed) as the nearest phase
// step wrapped into one turn, 0..239; nothing when it is no number. Not for steps, whose box keeps
// its own rules.
std::optional<int> StepsOfAngleText(const std::string& text, PhaseUnit unit);
// The text of phase step p (0..239) in radians or degrees, as the readout writes the number:
// the angle in (-pi, pi] or (-180, 180], which StepsOfAngleText reads back as p.
std::string AngleTextOfSteps(int steps, PhaseUnit unit);

}  // namespace orvanel
