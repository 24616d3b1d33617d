#include "render/ColourTables.h"

#include "platform/VectorClones.h"

namespace orvanel {

namespace {

constexpr int kSegment = 80;  // phase steps in each third of the circle
constexpr double kGreenScale = 0.9;

// Cross-fade factors are kept in single precision: the table holds the colours those give,
// not the exact ones (8/80 as a float is a hair above 0.1, 1 - 4/80 a hair below 0.95).
float Fade(double v) { return static_cast<float>(v); }

unsigned Channel(double v) { return static_cast<unsigned>(Round(v)); }

}  // namespace

// Where the processor has AVX2 (and so SSE4.1), each rounding is one instruction instead of a
// library call.
ORVANEL_VECTOR_CLONES void BuildYuvTable(YuvTable& table) {
  for (int a = 0; a < kAmplitudeLevels; ++a) {
    const double amplitude = a;
    for (int p = 0; p < kPhaseSteps; ++p) {
      double x = 1.0, y = 1.0, z = 1.0;
      if (p < kSegment) {
        y = Fade(1.0 - p / double(kSegment));
        z = Fade(p / double(kSegment));
      } else if (p < 2 * kSegment) {
        x = Fade(1.0 - (p - kSegment) / double(kSegment));
        y = Fade((p - kSegment) / double(kSegment));
      } else {
        x = Fade((p - 2 * kSegment) / double(kSegment));
        z = Fade(1.0 - (p - 2 * kSegment) / double(kSegment));
      }
      // Green is scaled after the amplitude product, in double: 65 * 0.9 then stays an exact
      // 58.5 and goes to the even 58.
      table[a][p] = MakeRgb(Channel(amplitude * x), Channel((amplitude * y) * kGreenScale),
                            Channel(amplitude * z));
    }
  }
}

void BuildRbPalette(RbPalette& palette) {
  for (int p = 0; p < kPhaseSteps; ++p) {
    // 25p / 48 is formed exactly, so p = 24, 72, ... land on halves and go to the even level.
    const int k = static_cast<int>(Round((25.0 * p) / 48.0));
    unsigned red = 0, green = 0, blue = 0;
    if (k <= 30) {
      red = 4 * k;
    } else if (k == 31) {
      red = 124;
    } else if (k <= 62) {
      red = 4 * k;
      green = blue = 8 * (k - 32) + 4;
    } else if (k <= 93) {
      red = green = 4 * (189 - 2 * k);
      blue = 4 * (126 - k);
    } else if (k == 94) {
      red = green = 12;
      blue = 128;
    } else {
      blue = 4 * (126 - k);
    }
    palette[p] = MakeRgb(red, green, blue);
  }
}

const ColourTables& SharedColourTables() {
  static const ColourTables tables = [] {
    ColourTables t;
    BuildYuvTable(t.yuv);
    BuildRbPalette(t.rb);
    return t;
  }();
  return tables;
}

}  // namespace orvanel
