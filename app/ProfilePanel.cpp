/*
 * Plots a profile along a line and reports the sample under the pointer. ProfilePanel holds the
 * samples, the intensity scale and the hovered index, and ProfilePlot, its child, reads those
 * fields straight from the panel to draw the scaled intensity above the unwrapped phase, both
 * against distance. SetProfile replaces the samples, clears the hover and rewrites the value line,
 * while SetScale only redraws. A move over the plot maps x to the nearest sample and goes through
 * HoverSample, which rewrites the value line, redraws the marker and emits SampleHovered; leaving
 * the plot clears the hover. Save, Clear and the width box are wired straight to the panel's
 * SaveRequested, ClearRequested and WidthChanged.
 */
#include "app/ProfilePanel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <limits>

#include "app/UiText.h"

namespace orvanel {

namespace {

// Pixels around the plots: value labels are drawn right-aligned in the left margin less 4, the
// bottom margin takes the distance labels and the axis title, and kGap separates the two plots.
constexpr int kLeftMargin = 58;
constexpr int kRightMargin = 12;
constexpr int kTopMargin = 8;
constexpr int kGap = 20;
constexpr int kBottomMargin = 30;

// Round steps (1, 2 or 5 times a power of ten) from lo to hi, about `most` of them.
std::vector<double> Ticks(double lo, double hi, int most) {
  std::vector<double> ticks;
  // An empty, reversed or non-finite span gives no ticks, which also keeps log10 from ever seeing
  // a zero or negative raw step.
  if (!(hi > lo) || !std::isfinite(lo) || !std::isfinite(hi)) return ticks;
  const double raw = (hi - lo) / most;
  // For lo 0, hi 37 and most 8: raw 4.625, power 1, f 4.625, so step 5 and ticks 0, 5, …, 35.
  const double power = std::pow(10.0, std::floor(std::log10(raw)));
  const double f = raw / power;
  const double step = power * (f <= 1.0 ? 1.0 : f <= 2.0 ? 2.0 : f <= 5.0 ? 5.0 : 10.0);
  // The slack lets a hi that is a multiple of step still get its tick despite rounding in the
  // repeated additions; a value within that slack of zero is stored as exactly 0, so its label
  // never reads as something like -1e-17.
  for (double v = std::ceil(lo / step) * step; v <= hi + step * 1e-9; v += step)
    ticks.push_back(std::abs(v) < step * 1e-9 ? 0.0 : v);
  return ticks;
}

// Four significant digits: 0.123456 gives "0.1235", 123456 gives "1.235e+05".
QString Number(double v) { return QString::number(v, 'g', 4); }

// Starts empty (lo +inf, hi -inf), so the first finite Add sets both ends; NaN and infinities are
// skipped.
struct Range {
  double lo = std::numeric_limits<double>::infinity();
  double hi = -std::numeric_limits<double>::infinity();
  void Add(double v) {
    if (!std::isfinite(v)) return;
    lo = std::min(lo, v);
    hi = std::max(hi, v);
  }
  // Some room above and below, and a span where all values are one.
  Range Padded() const {
    // Nothing finite added: a plain 0..1.
    if (!std::isfinite(lo)) return {0.0, 1.0};
    // One value v gives v - 1..v + 1, so the mapping in YOf never divides by a zero span.
    if (hi - lo < 1e-12) return {lo - 1.0, hi + 1.0};
    // 5% room each side: 2..12 becomes 1.5..12.5.
    const double room = (hi - lo) * 0.05;
    return {lo - room, hi + room};
  }
};

}  // namespace

// Both plots, one above the other over the same distances.
class ProfilePlot : public QWidget {
 public:
  explicit ProfilePlot(ProfilePanel* panel) : QWidget(panel), panel_(panel) {
    setObjectName("profilePlot");
    setMouseTracking(true);
    setMinimumSize(300, 180);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  }

  QSize sizeHint() const override { return {550, 230}; }

  // The height left after the margins and the gap is split between the two plots, 0 the intensity,
  // 1 the phase. At 550 x 230: height (230 - 8 - 20 - 30) / 2 = 86, tops 8 and 114, width 550 - 58
  // - 12 = 480.
  QRect Area(int which) const {
    const int height = (this->height() - kTopMargin - kGap - kBottomMargin) / 2;
    const int top = kTopMargin + which * (height + kGap);
    return QRect(kLeftMargin, top, width() - kLeftMargin - kRightMargin, height);
  }

  // From 0 to the last sample's distance, which SampleAt's lower_bound also needs to be the
  // largest; a last distance of 0 or less gives 0..1, so XOf never divides by zero.
  Range Distances() const {
    const auto& samples = panel_->samples_;
    if (samples.empty()) return {0.0, 1.0};
    const double last = samples.back().s;
    return {0.0, last > 0.0 ? last : 1.0};
  }

  // Both plots share Area(0)'s left and width, so one x mapping serves both.
  double XOf(double s) const {
    const QRect area = Area(0);
    const Range d = Distances();
    return area.left() + (s - d.lo) / (d.hi - d.lo) * area.width();
  }

  // -1 with no samples or when x lies more than 4 pixels outside the plot; within that slack the
  // nearest end sample is taken.
  int SampleAt(int x) const {
    const auto& samples = panel_->samples_;
    if (samples.empty()) return -1;
    const QRect area = Area(0);
    if (x < area.left() - 4 || x > area.right() + 4) return -1;
    const Range d = Distances();
    const double s = d.lo + double(x - area.left()) / area.width() * (d.hi - d.lo);
    const auto after = std::lower_bound(samples.begin(), samples.end(), s,
                                        [](const ProfileSample& p, double v) { return p.s < v; });
    std::size_t i = std::size_t(after - samples.begin());
    // Picks the nearer of the two neighbours, the later one on a tie, and the last sample past the
    // end. With samples at 0, 1 and 2 and s = 1.4, lower_bound gives 2, and 1.4 - 1 < 2 - 1.4
    // moves it to 1.
    if (i == samples.size() || (i > 0 && s - samples[i - 1].s < samples[i].s - s)) --i;
    return int(i);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.fillRect(rect(), palette().base());
    const auto& samples = panel_->samples_;
    // The peak is the largest finite intensity, the reference for the dB and gamma scales.
    double peak = 0.0;
    for (const ProfileSample& p : samples)
      if (std::isfinite(p.intensity)) peak = std::max(peak, p.intensity);
    const IntensityScale& scale = panel_->scale_;
    std::vector<double> shown(samples.size());
    Range intensity;
    Range phase;
    for (std::size_t i = 0; i < samples.size(); ++i) {
      shown[i] = ProfilePanel::Shown(samples[i].intensity, peak, scale);
      intensity.Add(shown[i]);
      phase.Add(samples[i].phaseUnwrapped);
    }
    // dB uses the fixed span -dbRange..0. Otherwise the axis is pinned to start at 0 before and
    // after padding, so only the top gains room; with no values or all zeros, Padded gives -1..1,
    // which becomes 0..1.
    if (scale.kind == ScaleKind::kLog) {
      intensity = {-scale.dbRange, 0.0};
    } else {
      intensity.lo = 0.0;
      intensity.hi = std::max(intensity.hi, 0.0);
      intensity = intensity.Padded();
      intensity.lo = 0.0;
    }
    phase = phase.Padded();

    const Range d = Distances();
    // One set of distance ticks serves both plots; only the phase plot, the lower one, is labelled
    // with them.
    const std::vector<double> sTicks = Ticks(d.lo, d.hi, 8);
    DrawPlot(painter, Area(0), intensity, sTicks, false);
    DrawPlot(painter, Area(1), phase, sTicks, true);
    DrawCurve(painter, Area(0), intensity, shown, QColor(20, 20, 20));
    std::vector<double> unwrapped(samples.size());
    for (std::size_t i = 0; i < samples.size(); ++i) unwrapped[i] = samples[i].phaseUnwrapped;
    DrawCurve(painter, Area(1), phase, unwrapped, QColor(30, 90, 200));
    painter.setPen(palette().color(QPalette::Text));
    DrawTitle(painter, Area(0), ProfilePanel::ShownName(scale));
    DrawTitle(painter, Area(1), UiText::tr("Unwrapped phase, rad"));

    // The marker of the hovered sample runs down through both plots.
    const int hovered = panel_->hovered_;
    if (hovered >= 0 && std::size_t(hovered) < samples.size()) {
      painter.setPen(QPen(QColor(220, 40, 40), 1, Qt::DashLine));
      const double x = XOf(samples[std::size_t(hovered)].s);
      painter.drawLine(QPointF(x, Area(0).top()), QPointF(x, Area(1).bottom()));
    }
  }

  void mouseMoveEvent(QMouseEvent* event) override {
    panel_->HoverSample(SampleAt(event->position().toPoint().x()));
  }
  void leaveEvent(QEvent*) override { panel_->HoverSample(-1); }

 private:
  // r.lo sits on the bottom edge and r.hi on the top.
  double YOf(const QRect& area, const Range& r, double v) const {
    return area.bottom() - (v - r.lo) / (r.hi - r.lo) * area.height();
  }

  void DrawPlot(QPainter& painter, const QRect& area, const Range& r,
                const std::vector<double>& sTicks, bool withDistances) {
    const QPen grid(QColor(225, 225, 225));
    const QPen axis(palette().color(QPalette::Text));
    const QFontMetrics metrics(font());
    // About four value ticks, each with a light grid line and a label in the left margin.
    for (const double v : Ticks(r.lo, r.hi, 4)) {
      const double y = YOf(area, r, v);
      painter.setPen(grid);
      painter.drawLine(QPointF(area.left(), y), QPointF(area.right(), y));
      painter.setPen(axis);
      const QString label = Number(v);
      painter.drawText(QRectF(0, y - metrics.height() / 2.0, kLeftMargin - 4, metrics.height()),
                       Qt::AlignRight | Qt::AlignVCenter, label);
    }
    for (const double s : sTicks) {
      const double x = XOf(s);
      painter.setPen(grid);
      painter.drawLine(QPointF(x, area.top()), QPointF(x, area.bottom()));
      if (!withDistances) continue;
      painter.setPen(axis);
      painter.drawText(QRectF(x - 30, area.bottom() + 2, 60, metrics.height()),
                       Qt::AlignHCenter | Qt::AlignTop, Number(s));
    }
    painter.setPen(axis);
    painter.drawRect(area);
    if (withDistances)
      painter.drawText(
          QRect(area.left(), area.bottom() + 2 + metrics.height(), area.width(), metrics.height()),
          Qt::AlignRight | Qt::AlignTop, UiText::tr("distance along the line, samples"));
  }

  // The plot's name in its top-left corner, on a veil of the background over the curve.
  void DrawTitle(QPainter& painter, const QRect& area, const QString& title) {
    // boundingRect is measured from the baseline, so moving by the ascent puts the box's top about
    // 3 pixels below the plot's top; 2 extra pixels each side pad the veil.
    const QRect box =
        painter.fontMetrics()
            .boundingRect(title)
            .translated(area.left() + 5, area.top() + 3 + painter.fontMetrics().ascent())
            .adjusted(-2, 0, 2, 0);
    QColor veil = palette().color(QPalette::Base);
    veil.setAlpha(210);
    painter.fillRect(box, veil);
    painter.drawText(box, Qt::AlignCenter, title);
  }

  void DrawCurve(QPainter& painter, const QRect& area, const Range& r,
                 const std::vector<double>& values, const QColor& colour) {
    painter.save();
    // The clip leaves the frame's top and left lines unpainted, and values are clamped into the
    // range, so points beyond it lie along the edge.
    painter.setClipRect(area.adjusted(1, 1, 0, 0));
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(colour, 1.5));
    const auto& samples = panel_->samples_;
    QPainterPath path;
    bool open = false;
    for (std::size_t i = 0; i < values.size(); ++i) {
      // A non-finite value ends the current stroke; the next finite one starts a new subpath,
      // leaving a gap.
      if (!std::isfinite(values[i])) {
        open = false;
        continue;
      }
      const QPointF at(XOf(samples[i].s), YOf(area, r, std::clamp(values[i], r.lo, r.hi)));
      if (open) {
        path.lineTo(at);
      } else {
        path.moveTo(at);
        open = true;
      }
    }
    painter.drawPath(path);
    // A single sample makes only a moveTo, which draws no line, so a small dot marks it.
    if (values.size() == 1) painter.drawEllipse(path.currentPosition(), 2.0, 2.0);
    painter.restore();
  }

  ProfilePanel* panel_;
};

ProfilePanel::ProfilePanel(QWidget* parent) : QWidget(parent) {
  setObjectName("profilePanel");
  plot_ = new ProfilePlot(this);
  values_ = new QLabel(this);
  values_->setObjectName("profileValues");
  values_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  values_->setMinimumWidth(200);
  values_->setWordWrap(true);
  // Ignored horizontally, so a long line of values wraps instead of widening the panel.
  values_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  note_ = new QLabel(this);
  note_->setObjectName("profileNote");
  note_->setWordWrap(true);
  QPalette grey = note_->palette();
  // The note is drawn in the palette's placeholder grey.
  grey.setColor(QPalette::WindowText, grey.color(QPalette::PlaceholderText));
  note_->setPalette(grey);
  auto* widthLabel = new QLabel(UiText::tr("Width"), this);
  width_ = new QSpinBox(this);
  width_->setObjectName("profileWidth");
  // Steps of 2 from 1 move through odd widths, 1, 3, …, 101.
  width_->setRange(1, 101);
  width_->setSingleStep(2);
  width_->setToolTip(UiText::tr("Samples across the line whose complex values are averaged"));
  widthLabel->setBuddy(width_);
  save_ = new QPushButton(UiText::tr("Save profile…"), this);
  save_->setObjectName("saveProfileButton");
  save_->setAutoDefault(false);
  auto* clear = new QPushButton(UiText::tr("Clear"), this);
  clear->setObjectName("clearProfileButton");
  clear->setAutoDefault(false);
  connect(save_, &QPushButton::clicked, this, &ProfilePanel::SaveRequested);
  connect(clear, &QPushButton::clicked, this, &ProfilePanel::ClearRequested);
  connect(width_, &QSpinBox::valueChanged, this, &ProfilePanel::WidthChanged);

  auto* controls = new QHBoxLayout;
  controls->addWidget(note_, 1);
  controls->addWidget(widthLabel);
  controls->addWidget(width_);
  controls->addWidget(save_);
  controls->addWidget(clear);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(4, 2, 4, 2);
  layout->setSpacing(2);
  layout->addWidget(plot_, 1);
  layout->addWidget(values_);
  layout->addLayout(controls);
  // Save stays off until SetProfile brings samples.
  save_->setEnabled(false);
}

// The old hover index may not fit the new samples, so it is cleared before the text is built.
void ProfilePanel::SetProfile(std::vector<ProfileSample> samples, const QString& note) {
  samples_ = std::move(samples);
  note_->setText(note);
  save_->setEnabled(!samples_.empty());
  hovered_ = -1;
  values_->setText(samples_.empty() ? QString() : ValuesText());
  plot_->update();
}

void ProfilePanel::SetScale(const IntensityScale& scale) {
  // An equal scale neither redraws nor changes anything.
  if (scale_ == scale) return;
  scale_ = scale;
  plot_->update();
}

int ProfilePanel::Width() const { return width_->value(); }

QWidget* ProfilePanel::Plot() const { return plot_; }

QPoint ProfilePanel::PointAtDistance(double s) const {
  // In the plot's coordinates: x of distance s, at the vertical middle of the intensity plot.
  return QPointF(plot_->XOf(s), plot_->Area(0).center().y()).toPoint();
}

void ProfilePanel::HoverSample(int index) {
  // An index past the end counts as no hover; the same index again returns without emitting.
  if (index >= int(samples_.size())) index = -1;
  if (index == hovered_) return;
  hovered_ = index;
  values_->setText(ValuesText());
  plot_->update();
  emit SampleHovered(index);
}

QString ProfilePanel::ValuesText() const {
  if (samples_.empty()) return {};
  // With no hover: the sample count and the length of the line.
  if (hovered_ < 0)
    return UiText::tr("%1 samples over %2").arg(samples_.size()).arg(Number(samples_.back().s));
  const ProfileSample& p = samples_[std::size_t(hovered_)];
  double peak = 0.0;
  for (const ProfileSample& q : samples_)
    if (std::isfinite(q.intensity)) peak = std::max(peak, q.intensity);
  QString intensity = Number(p.intensity);
  // The linear value comes first; for dB and gamma the scaled one follows. With peak 1, an
  // intensity of 0.25 reads "0.25 (-6.021 dB)".
  if (scale_.kind != ScaleKind::kLinear)
    intensity += QString(" (%1 %2)")
                     .arg(Number(Shown(p.intensity, peak, scale_)))
                     .arg(QString::fromUtf8(scale_.kind == ScaleKind::kLog ? "dB" : "\u03B3"));
  return UiText::tr("s %1  x %2  y %3  amplitude %4  intensity %5  phase %6, unwrapped %7 rad")
      .arg(Number(p.s), Number(p.x), Number(p.y), Number(p.amplitude), intensity, Number(p.phase),
           Number(p.phaseUnwrapped));
}

// NaN passes through. dB: 10 log10(intensity / peak), floored at -dbRange, so peak 4 and intensity
// 1 give -6.021; a zero or negative intensity, or no positive peak, also gives the floor. Gamma:
// (intensity / peak) raised to gamma, so 1 / 4 with gamma 0.5 gives 0.5; no positive peak gives 0.
double ProfilePanel::Shown(double intensity, double peak, const IntensityScale& scale) {
  if (std::isnan(intensity)) return intensity;
  switch (scale.kind) {
    case ScaleKind::kLinear:
      return intensity;
    case ScaleKind::kLog:
      if (!(peak > 0.0)) return -scale.dbRange;
      if (!(intensity > 0.0)) return -scale.dbRange;
      return std::max(10.0 * std::log10(intensity / peak), -scale.dbRange);
    case ScaleKind::kGamma:
      if (!(peak > 0.0)) return 0.0;
      return std::pow(intensity / peak, scale.gamma);
  }
  // Any kind outside the switch shows the intensity unchanged.
  return intensity;
}

QString ProfilePanel::ShownName(const IntensityScale& scale) {
  switch (scale.kind) {
    case ScaleKind::kLinear:
      return UiText::tr("Intensity");
    case ScaleKind::kLog:
      return UiText::tr("Intensity, dB below the peak");
    case ScaleKind::kGamma:
      // The title carries the exponent, for example "(Intensity / peak)^0.5".
      return UiText::tr("(Intensity / peak)^%1").arg(scale.gamma);
  }
  return {};
}

}  // namespace orvanel
