#include "analysis/Profile.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

#include "model/Types.h"

namespace orvanel {

namespace {

constexpr double kTwoPi = 2.0 * kPi;

// Where a coordinate falls among n samples: the first sample used and the weight of the next one
// (0: the first alone). The last sample is reached from the one before it, weight 1, so that a
// point on the field's far edge needs no sample beyond it.
struct AxisPlace {
  std::int64_t index = 0;
  double next = 0.0;
};

AxisPlace PlaceOn(double v, std::int64_t n, ProfileInterpolation interpolation) {
  if (interpolation == ProfileInterpolation::kNearest)
    return {std::clamp<std::int64_t>(Round(v), 0, n - 1), 0.0};
  if (n == 1) return {0, 0.0};
  const std::int64_t i = std::min<std::int64_t>(static_cast<std::int64_t>(std::floor(v)), n - 2);
  return {i, v - double(i)};
}

// The samples of the line and the points across it, computed the same way wherever they are
// needed, so that a point is inside the field, and uses a row, in every pass alike.
class LineGeometry {
 public:
  LineGeometry(std::int64_t width, std::int64_t height, const ProfileLine& line)
      : width_(width), height_(height), line_(line), count_(ProfileSampleCount(line)) {
    const double dx = line.x1 - line.x0;
    const double dy = line.y1 - line.y0;
    length_ = std::hypot(dx, dy);
    if (length_ > 0.0) {
      normalX_ = -dy / length_;
      normalY_ = dx / length_;
    }
  }

  std::int64_t Count() const { return count_; }
  int Across() const { return line_.width; }
  double Fraction(std::int64_t k) const {
    return count_ > 1 ? double(k) / double(count_ - 1) : 0.0;
  }
  double CentreX(std::int64_t k) const { return std::lerp(line_.x0, line_.x1, Fraction(k)); }
  double CentreY(std::int64_t k) const { return std::lerp(line_.y0, line_.y1, Fraction(k)); }
  double Distance(std::int64_t k) const { return length_ * Fraction(k); }
  // Point j across sample k, j - (width - 1) / 2 samples along the normal; j = width is the point
  // on the line itself.
  double Offset(int j) const {
    return j == line_.width ? 0.0 : double(j) - double(line_.width - 1) / 2.0;
  }
  double PointX(std::int64_t k, int j) const { return CentreX(k) + Offset(j) * normalX_; }
  double PointY(std::int64_t k, int j) const { return CentreY(k) + Offset(j) * normalY_; }
  bool Inside(double x, double y) const {
    return x >= 0.0 && y >= 0.0 && x <= double(width_ - 1) && y <= double(height_ - 1);
  }
  AxisPlace Column(double x) const { return PlaceOn(x, width_, line_.interpolation); }
  AxisPlace Row(double y) const { return PlaceOn(y, height_, line_.interpolation); }

  // The samples whose point j may use row r (the point's y within a sample of r), a little
  // widened: the caller checks each point.
  void CandidatesInRow(std::int64_t r, int j, std::int64_t* first, std::int64_t* last) const {
    const double lowY = double(r) - 1.0 - Offset(j) * normalY_;
    const double highY = double(r) + 1.0 - Offset(j) * normalY_;
    const double dy = line_.y1 - line_.y0;
    if (dy == 0.0 || count_ == 1) {
      const bool near = line_.y0 >= lowY - 1.0 && line_.y0 <= highY + 1.0;
      *first = near ? 0 : 1;
      *last = near ? count_ - 1 : 0;
      return;
    }
    double a = (lowY - line_.y0) / dy * double(count_ - 1);
    double b = (highY - line_.y0) / dy * double(count_ - 1);
    if (a > b) std::swap(a, b);
    const double top = double(count_ - 1);
    a = std::clamp(std::floor(a) - 1.0, 0.0, top + 1.0);
    b = std::clamp(std::ceil(b) + 1.0, -1.0, top);
    *first = static_cast<std::int64_t>(a);
    *last = static_cast<std::int64_t>(b);
  }

  // The lowest and highest rows any point uses.
  void RowRange(std::int64_t* low, std::int64_t* high) const {
    double lowY = std::numeric_limits<double>::infinity();
    double highY = -lowY;
    for (int j = 0; j < line_.width; ++j)
      for (std::int64_t k : {std::int64_t(0), count_ - 1}) {
        lowY = std::min(lowY, PointY(k, j));
        highY = std::max(highY, PointY(k, j));
      }
    *low =
        std::clamp<std::int64_t>(static_cast<std::int64_t>(std::floor(lowY)) - 1, 0, height_ - 1);
    *high =
        std::clamp<std::int64_t>(static_cast<std::int64_t>(std::floor(highY)) + 1, 0, height_ - 1);
  }

 private:
  std::int64_t width_;
  std::int64_t height_;
  ProfileLine line_;
  std::int64_t count_;
  double length_ = 0.0;
  double normalX_ = 0.0;
  double normalY_ = 0.0;
};

// A phase difference wrapped into (-pi, pi]; d is the difference of two phases in (-pi, pi].
double WrapStep(double d) {
  if (d > kPi) return d - kTwoPi;
  if (d <= -kPi) return d + kTwoPi;
  return d;
}

std::string Shortest(double value) {
  char buffer[40];
  const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, ec == std::errc() ? end : buffer);
}

}  // namespace

bool ParseProfileLine(std::string_view text, ProfileLine* line, std::string* error) {
  const std::string quoted = "'" + std::string(text) + "'";
  double values[5] = {};
  int n = 0;
  std::size_t at = 0;
  while (true) {
    const std::size_t comma = std::min(text.find(',', at), text.size());
    const std::string_view piece = text.substr(at, comma - at);
    if (n == 5) {
      *error = quoted + ": a line is X0,Y0,X1,Y1 and an optional width, five numbers at most";
      return false;
    }
    const char* begin = piece.data();
    const char* end = piece.data() + piece.size();
    if (!piece.empty() && *begin == '+') ++begin;
    const auto [stop, ec] = std::from_chars(begin, end, values[n]);
    if (piece.empty() || ec != std::errc() || stop != end || !std::isfinite(values[n])) {
      *error = quoted + ": '" + std::string(piece) + "' is not a number";
      return false;
    }
    ++n;
    if (comma == text.size()) break;
    at = comma + 1;
  }
  if (n < 4) {
    *error = quoted + ": a line is X0,Y0,X1,Y1 and an optional width, four numbers at least";
    return false;
  }
  ProfileLine parsed = *line;
  parsed.x0 = values[0];
  parsed.y0 = values[1];
  parsed.x1 = values[2];
  parsed.y1 = values[3];
  parsed.width = 1;
  if (n == 5) {
    if (values[4] != std::floor(values[4]) || values[4] < 1.0 || values[4] > kMaxProfileWidth) {
      *error = quoted + ": the width must be a whole number of samples from 1 to " +
               std::to_string(kMaxProfileWidth);
      return false;
    }
    parsed.width = static_cast<int>(values[4]);
  }
  *line = parsed;
  return true;
}

std::int64_t ProfileSampleCount(const ProfileLine& line) {
  if (line.count > 0) return line.count;
  const double length = std::hypot(line.x1 - line.x0, line.y1 - line.y0);
  if (!std::isfinite(length) || length >= double(kMaxProfileSamples)) return kMaxProfileSamples + 1;
  return Round(length) + 1;
}

std::string CheckProfileLine(std::int64_t width, std::int64_t height, const ProfileLine& line) {
  if (width <= 0 || height <= 0) return "the field has no samples";
  const double ends[] = {line.x0, line.y0, line.x1, line.y1};
  for (double v : ends)
    if (!std::isfinite(v)) return "the line's ends must be finite numbers";
  auto inside = [&](double x, double y) {
    return x >= 0.0 && y >= 0.0 && x <= double(width - 1) && y <= double(height - 1);
  };
  if (!inside(line.x0, line.y0) || !inside(line.x1, line.y1))
    return "the line from (" + Shortest(line.x0) + ", " + Shortest(line.y0) + ") to (" +
           Shortest(line.x1) + ", " + Shortest(line.y1) + ") leaves the field: its ends must lie " +
           "within x 0.." + std::to_string(width - 1) + " and y 0.." + std::to_string(height - 1);
  if (line.width < 1 || line.width > kMaxProfileWidth)
    return "the width must be a whole number of samples from 1 to " +
           std::to_string(kMaxProfileWidth);
  if (line.count < 0 || line.count > kMaxProfileSamples)
    return "the number of samples must be from 1 to " + std::to_string(kMaxProfileSamples);
  if (ProfileSampleCount(line) > kMaxProfileSamples)
    return "the line is longer than " + std::to_string(kMaxProfileSamples) +
           " samples; give it fewer samples";
  if (line.width > 1 && line.x0 == line.x1 && line.y0 == line.y1)
    return "a line of length 0 has no direction to be " + std::to_string(line.width) +
           " samples wide in: give it a length, or width 1";
  return {};
}

bool MeasureProfile(std::int64_t width, std::int64_t height, const ProfileLine& line,
                    const ComplexSpanReader& read, std::vector<ProfileSample>* samples,
                    std::string* error) {
  samples->clear();
  if (std::string why = CheckProfileLine(width, height, line); !why.empty()) {
    *error = std::move(why);
    return false;
  }
  const LineGeometry geometry(width, height, line);
  const std::int64_t n = geometry.Count();
  const int across = geometry.Across();

  // Each point inside the field adds its interpolated value, weights summing to 1, to its
  // sample's sum; the sample is the mean over those points. The line itself lies in the field,
  // which is convex, but an even number of points across it straddles it: along the edge of a
  // field one sample wide none of them is inside, and the sample is the value on the line.
  std::vector<std::complex<double>> sums(static_cast<std::size_t>(n));
  std::vector<int> points(static_cast<std::size_t>(n), 0);
  std::vector<std::uint8_t> onLine(static_cast<std::size_t>(n), 0);
  bool anyOnLine = false;
  for (std::int64_t k = 0; k < n; ++k) {
    const std::size_t i = static_cast<std::size_t>(k);
    for (int j = 0; j < across; ++j)
      if (geometry.Inside(geometry.PointX(k, j), geometry.PointY(k, j))) ++points[i];
    if (points[i] == 0) {
      onLine[i] = 1;
      points[i] = 1;
      anyOnLine = true;
    }
  }
  // Whether point j of sample k counts (j = across: the point on the line).
  auto counts = [&](std::int64_t k, int j, double x, double y) {
    return j < across ? geometry.Inside(x, y) : onLine[static_cast<std::size_t>(k)] != 0;
  };
  const int lastPoint = anyOnLine ? across : across - 1;

  std::int64_t lowRow = 0;
  std::int64_t highRow = 0;
  geometry.RowRange(&lowRow, &highRow);
  std::vector<std::complex<double>> span;
  for (std::int64_t r = lowRow; r <= highRow; ++r) {
    // The weight with which a point uses row r, 0 when it does not.
    auto rowWeight = [&](double y) {
      const AxisPlace place = geometry.Row(y);
      if (place.index == r) return 1.0 - place.next;
      if (place.next > 0.0 && place.index + 1 == r) return place.next;
      return 0.0;
    };
    // Pass 1: the columns the row is needed across.
    std::int64_t firstCol = width;
    std::int64_t lastCol = -1;
    for (int j = 0; j <= lastPoint; ++j) {
      std::int64_t first = 0;
      std::int64_t last = -1;
      geometry.CandidatesInRow(r, j, &first, &last);
      for (std::int64_t k = first; k <= last; ++k) {
        const double x = geometry.PointX(k, j);
        const double y = geometry.PointY(k, j);
        if (!counts(k, j, x, y) || rowWeight(y) == 0.0) continue;
        const AxisPlace column = geometry.Column(x);
        firstCol = std::min(firstCol, column.index);
        lastCol = std::max(lastCol, column.next > 0.0 ? column.index + 1 : column.index);
      }
    }
    if (lastCol < firstCol) continue;
    span.resize(static_cast<std::size_t>(lastCol - firstCol + 1));
    if (!read(r, firstCol, lastCol - firstCol + 1, span.data())) return false;
    // Pass 2: the same points take their share of the row.
    for (int j = 0; j <= lastPoint; ++j) {
      std::int64_t first = 0;
      std::int64_t last = -1;
      geometry.CandidatesInRow(r, j, &first, &last);
      for (std::int64_t k = first; k <= last; ++k) {
        const double x = geometry.PointX(k, j);
        const double y = geometry.PointY(k, j);
        if (!counts(k, j, x, y)) continue;
        const double wy = rowWeight(y);
        if (wy == 0.0) continue;
        const AxisPlace column = geometry.Column(x);
        const std::size_t at = static_cast<std::size_t>(column.index - firstCol);
        std::complex<double> value = span[at] * (1.0 - column.next);
        if (column.next > 0.0) value += span[at + 1] * column.next;
        sums[static_cast<std::size_t>(k)] += value * wy;
      }
    }
  }

  samples->resize(static_cast<std::size_t>(n));
  for (std::int64_t k = 0; k < n; ++k) {
    const std::size_t i = static_cast<std::size_t>(k);
    const std::complex<double> z = sums[i] / double(points[i]);
    ProfileSample& out = (*samples)[i];
    out.s = geometry.Distance(k);
    out.x = geometry.CentreX(k);
    out.y = geometry.CentreY(k);
    out.amplitude = std::abs(z);
    out.intensity = std::norm(z);
    out.phase = std::arg(z);
    if (out.phase <= -kPi) out.phase = kPi;
    out.phaseUnwrapped =
        k == 0 ? out.phase
               : (*samples)[i - 1].phaseUnwrapped + WrapStep(out.phase - (*samples)[i - 1].phase);
  }
  return true;
}

std::string ProfileCsv(const std::vector<ProfileSample>& samples) {
  std::string csv = "s,x,y,amplitude,intensity,phase,phase_unwrapped\n";
  csv.reserve(csv.size() + samples.size() * 96);
  for (const ProfileSample& p : samples) {
    for (double v : {p.s, p.x, p.y, p.amplitude, p.intensity, p.phase}) {
      csv += Shortest(v);
      csv += ',';
    }
    csv += Shortest(p.phaseUnwrapped);
    csv += '\n';
  }
  return csv;
}

}  // namespace orvanel
