#pragma once
// A profile of a field along a line: what a researcher reads off a beam (its width, the depth of a
// dark ring, the phase ramp across a vortex).
//
// Positions are in the input's own samples, sample (column i, row j) at (i, j), as the vortex
// finder gives them. The line runs from (x0, y0) to (x1, y1); its samples are spaced evenly from
// one end to the other, both ends included: Round(length) + 1 of them (one per sample step of the
// input) unless a count is given. Each is the complex field there, interpolated bilinearly from
// the four samples around it (or the nearest sample), so that amplitude and phase come from the
// same complex value. With a width of w samples, w points across the line, one sample apart and
// centred on it, are averaged as complex values: a ramp of phase across the line lowers the
// amplitude, as it would on a detector as wide. Points of that band outside the field are left
// out of the average; where none is inside (an even width straddling a line along a field one
// sample wide), the sample is the value on the line.
//
// The phase is wrapped into (-pi, pi]; the unwrapped phase starts at the first sample's phase and
// adds each step's difference wrapped into (-pi, pi], so a ramp is followed as long as the samples
// resolve it (less than half a turn from one sample to the next).
//
// The field is read row by row through a reader of spans of rows, each row once, in ascending
// order, and only the rows the line's band touches, each only across the columns it touches: a
// profile of a huge file reads a few megabytes of it.

#include <complex>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace orvanel {

enum class ProfileInterpolation { kBilinear, kNearest };

constexpr int kMaxProfileWidth = 1001;
constexpr std::int64_t kMaxProfileSamples = std::int64_t(1) << 24;

struct ProfileLine {
  double x0 = 0.0;
  double y0 = 0.0;
  double x1 = 0.0;
  double y1 = 0.0;
  int width = 1;           // points across the line averaged, 1..kMaxProfileWidth
  std::int64_t count = 0;  // samples along the line; 0: Round(length) + 1
  ProfileInterpolation interpolation = ProfileInterpolation::kBilinear;
  friend bool operator==(const ProfileLine&, const ProfileLine&) = default;
};

struct ProfileSample {
  double s = 0.0;  // distance from (x0, y0), in samples
  double x = 0.0;
  double y = 0.0;
  double amplitude = 0.0;
  double intensity = 0.0;
  double phase = 0.0;  // (-pi, pi]
  double phaseUnwrapped = 0.0;
};

// Fill out[0 .. count - 1] with the samples at columns firstCol .. firstCol + count - 1 of row
// `row` (row 0 at the top); false stops the profile.
using ComplexSpanReader = std::function<bool(std::int64_t row, std::int64_t firstCol,
                                             std::int64_t count, std::complex<double>* out)>;

// Reads "X0,Y0,X1,Y1[,WIDTH]" ('.' is always the decimal separator), e.g. "10,20.5,200,20.5,3";
// a missing width is 1. Returns false with *error naming the text and the reason, and leaves
// *line unchanged.
bool ParseProfileLine(std::string_view text, ProfileLine* line, std::string* error);

// How many samples the profile of the line has (the count given, or Round(length) + 1).
std::int64_t ProfileSampleCount(const ProfileLine& line);

// Why the line cannot be measured on a width x height field ("" when it can): its ends must lie
// in the field (x 0..width - 1, y 0..height - 1), its width and count in their ranges, and a line
// of length 0 has no direction to be wide in.
std::string CheckProfileLine(std::int64_t width, std::int64_t height, const ProfileLine& line);

// The profile of the line on a width x height field read through `read`. False when the line is
// refused (*error says why, as CheckProfileLine does) or when the reader stops (*error left as it
// was: the reader knows why). A sample that is not finite makes the samples it reaches NaN.
bool MeasureProfile(std::int64_t width, std::int64_t height, const ProfileLine& line,
                    const ComplexSpanReader& read, std::vector<ProfileSample>* samples,
                    std::string* error);

// The profile as CSV: "s,x,y,amplitude,intensity,phase,phase_unwrapped", one line per sample,
// each number in the shortest form that reads back as the same double.
std::string ProfileCsv(const std::vector<ProfileSample>& samples);

}  // namespace orvanel
