/*
 * Keeps one line in input-sample coordinates and lets the user draw or drag it through an event
 * filter on the field picture. It draws the line with a mouse-transparent overlay and measures the
 * profile along it, then hands the profile to a panel in a bottom dock. For a .npy input, Measure
 * runs one worker thread that reads the file; otherwise it measures the viewer's held samples at
 * once. ShowResult is the single place a result reaches the panel: it also updates the save
 * action, shows the dock, repaints the overlay and emits Measured. The overlay reads the tool's
 * private state as a friend and maps points through DisplayAt.
 */
#include "app/ProfileTool.h"

#include <QAction>
#include <QDockWidget>
#include <QFile>
#include <QFileDialog>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QThread>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <memory>

#include "app/MainWindow.h"
#include "app/ProfilePanel.h"
#include "app/UiText.h"
#include "platform/SafeWrite.h"
#include "viewer/ProfileInput.h"

namespace orvanel {

namespace {

// How near an end of the line a press grabs it, in screen pixels.
constexpr double kGrabDistance = 6.0;
// How far a press must move before it draws a new line.
constexpr double kLeastDrag = 2.0;

// Straight distance between two display points in pixels, used for the grab radius and the least
// drag.
double Distance(QPointF a, QPointF b) { return std::hypot(a.x() - b.x(), a.y() - b.y()); }

// Turns an encoded path back into text for the panel's note.
QString FileName(const std::string& path) {
  return QFile::decodeName(QByteArray::fromStdString(path));
}

}  // namespace

// The line over the picture: drawn in white under a dark stroke so that it shows on any view,
// its start a ring and its end a square, the band a wide profile averages dashed on either side,
// and the sample under the pointer in the panel a red ring.
class ProfileOverlay : public QWidget {
 public:
  // A child covering the whole picture, so it paints over it. Mouse events pass through it, so
  // presses reach the picture, where the tool's filter sees them. Its geometry follows the picture
  // on Resize and PictureChanged.
  ProfileOverlay(ProfileTool* tool, QWidget* picture) : QWidget(picture), tool_(tool) {
    setObjectName("profileOverlay");
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setGeometry(picture->rect());
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    // DisplayAt depends on the shown mapping, so nothing is drawn without a loaded field.
    if (!tool_->line_ || !tool_->viewer_.Store().mapLoaded) return;
    const ProfileLine& line = *tool_->line_;
    const QPointF a = tool_->DisplayAt(line.x0, line.y0);
    const QPointF b = tool_->DisplayAt(line.x1, line.y1);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The length is in input samples. A zero-length line skips the band, which would otherwise
    // divide by zero.
    const double length = std::hypot(line.x1 - line.x0, line.y1 - line.y0);
    if (line.width > 1 && length > 0.0) {
      // The band edges sit (width - 1) / 2 along the unit normal, worked out in input space and
      // then mapped. For example, width 5 on (0,0)-(10,0) gives length 10, half 2, nx 0 and ny 2,
      // so the dashed lines run at y -2 and y 2.
      const double half = (line.width - 1) / 2.0;
      const double nx = -(line.y1 - line.y0) / length * half;
      const double ny = (line.x1 - line.x0) / length * half;
      painter.setPen(QPen(QColor(255, 255, 255, 200), 1, Qt::DashLine));
      for (const double side : {-1.0, 1.0})
        painter.drawLine(tool_->DisplayAt(line.x0 + side * nx, line.y0 + side * ny),
                         tool_->DisplayAt(line.x1 + side * nx, line.y1 + side * ny));
    }
    // The wide white pass is painted first and the narrow coloured pass on top. The coloured line
    // then has a light edge against any background.
    for (const auto& [colour, width] :
         {std::pair{QColor(255, 255, 255), 3.5}, std::pair{QColor(200, 30, 160), 1.5}}) {
      painter.setPen(QPen(colour, width));
      painter.setBrush(Qt::NoBrush);
      painter.drawLine(a, b);
      painter.drawEllipse(a, 4.0, 4.0);
      painter.drawRect(QRectF(b.x() - 3.5, b.y() - 3.5, 7.0, 7.0));
    }
    // An index of -1, or one past the current samples, draws no ring.
    const int hovered = tool_->panel_->HoveredSample();
    const auto& samples = tool_->Samples();
    if (hovered >= 0 && std::size_t(hovered) < samples.size()) {
      const ProfileSample& s = samples[std::size_t(hovered)];
      painter.setPen(QPen(QColor(230, 30, 30), 2.0));
      painter.drawEllipse(tool_->DisplayAt(s.x, s.y), 3.0, 3.0);
    }
  }

 private:
  ProfileTool* tool_;
};

// The dock takes the parentless panel through setWidget. The dock stays hidden until the first
// ShowResult, and the overlay is raised above the picture's other children.
ProfileTool::ProfileTool(Viewer& viewer, MainWindow* window)
    : QObject(window), viewer_(viewer), window_(window) {
  setObjectName("profileTool");
  picture_ = window->findChild<QWidget*>("fieldPicture");
  overlay_ = new ProfileOverlay(this, picture_);
  overlay_->raise();
  picture_->installEventFilter(this);

  panel_ = new ProfilePanel;
  dock_ = new QDockWidget(UiText::tr("Profile"), window);
  dock_->setObjectName("profileDock");
  dock_->setFeatures(QDockWidget::DockWidgetClosable | QDockWidget::DockWidgetFloatable);
  dock_->setWidget(panel_);
  window->addDockWidget(Qt::BottomDockWidgetArea, dock_);
  dock_->hide();
  connect(panel_, &ProfilePanel::SaveRequested, this, &ProfileTool::SaveProfile);
  connect(panel_, &ProfilePanel::ClearRequested, this, &ProfileTool::ClearLine);
  connect(panel_, &ProfilePanel::SampleHovered, overlay_, [this] { overlay_->update(); });
  // The width is ignored without a line or when it is unchanged, so no measure runs needlessly.
  // Otherwise the band is redrawn and measured again.
  connect(panel_, &ProfilePanel::WidthChanged, this, [this](int width) {
    if (!line_ || line_->width == width) return;
    line_->width = width;
    overlay_->update();
    Measure();
  });

  // Both menus are optional. Without optionsMenu, modeAction_ stays null and only the middle
  // button draws lines. Without fileMenu, saveAction_ stays null, and every later use checks it.
  if (auto* options = window->findChild<QMenu*>("optionsMenu")) {
    modeAction_ = options->addAction(UiText::tr("&Profile"));
    modeAction_->setObjectName("profileAction");
    modeAction_->setCheckable(true);
    modeAction_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_L));
    modeAction_->setToolTip(
        UiText::tr("Drag a line on the field to measure along it (the middle button always does)"));
    // Turning the mode on brings back the dock only when a line exists. Turning it off leaves the
    // dock as it is.
    connect(modeAction_, &QAction::toggled, this, [this](bool on) {
      if (on && line_) dock_->show();
    });
  }
  if (auto* file = window->findChild<QMenu*>("fileMenu")) {
    saveAction_ = new QAction(UiText::tr("Save p&rofile…"), file);
    saveAction_->setObjectName("saveProfileAction");
    saveAction_->setEnabled(false);
    // If no quitSeparator action exists, insertAction gets null and appends the item to the menu.
    file->insertAction(window->findChild<QAction*>("quitSeparator"), saveAction_);
    connect(saveAction_, &QAction::triggered, this, &ProfileTool::SaveProfile);
  }
  // The default dialog returns nothing when cancelled (empty path) and the local file encoding of
  // the path otherwise. Being a public member, another function can replace it.
  saveProfileDialog = [window] {
    const QString path = QFileDialog::getSaveFileName(window, UiText::tr("Save profile"), QString(),
                                                      UiText::tr("Comma-separated values (*.csv)"));
    if (path.isEmpty()) return std::optional<std::string>();
    return std::optional<std::string>(QFile::encodeName(path).toStdString());
  };
}

// A QThread must not be destroyed while running, so a pending file measure is waited for first.
ProfileTool::~ProfileTool() {
  if (worker_) {
    worker_->wait();
    delete worker_;
  }
}

const std::vector<ProfileSample>& ProfileTool::Samples() const { return panel_->Samples(); }

// The mapping may have changed, so the overlay is resized and repainted. Only a change in the
// viewer's field counter measures again; pan or zoom alone does not.
void ProfileTool::PictureChanged() {
  overlay_->setGeometry(picture_->rect());
  overlay_->update();
  panel_->SetScale(viewer_.Scale());
  if (line_ && viewer_.FieldChanges() != measuredChange_) Measure();
}

void ProfileTool::Reflect() { panel_->SetScale(viewer_.Scale()); }

void ProfileTool::SetLine(const ProfileLine& line) {
  line_ = line;
  overlay_->update();
  Measure();
}

// Resetting dragging_ makes any further moves of a drag in progress do nothing.
void ProfileTool::ClearLine() {
  line_.reset();
  dragging_.reset();
  panel_->SetProfile({}, {});
  if (saveAction_) saveAction_->setEnabled(false);
  dock_->hide();
  overlay_->update();
}

// Without clamp, a point outside [0, shown) on either axis gives nothing. With clamp, the pixel
// index is pinned first: x 150 on 100 shown columns becomes pixel 99, centre 99.5, and x -3
// becomes 0.5. The mapped position is then pinned between the first and last pixel centres and the
// axis's real samples; max(lo, hi) keeps that range valid when hi falls below lo.
std::optional<QPointF> ProfileTool::InputAt(QPointF display, bool clamp) const {
  const FieldStore& store = viewer_.Store();
  if (!store.mapLoaded) return std::nullopt;
  const int shown[] = {store.lastCol + 1, store.lastRow + 1};
  double at[] = {display.x(), display.y()};
  const DisplayMapping mapping = viewer_.ShownMapping();
  const DisplayAxis* axes[] = {&mapping.x, &mapping.y};
  for (int i = 0; i < 2; ++i) {
    if (!clamp && (at[i] < 0.0 || at[i] >= shown[i])) return std::nullopt;
    // The centre of the pixel under the pointer, within the part of the input shown.
    const double pixel = std::clamp(std::floor(at[i]), 0.0, double(shown[i] - 1)) + 0.5;
    const DisplayAxis& axis = *axes[i];
    const double lo = std::max(axis.offset, InputPosition(axis, 0.5));
    const double hi =
        std::min(axis.offset + axis.samples - 1.0, InputPosition(axis, shown[i] - 0.5));
    at[i] = std::clamp(InputPosition(axis, pixel), lo, std::max(lo, hi));
  }
  return QPointF(at[0], at[1]);
}

QPointF ProfileTool::DisplayAt(double x, double y) const {
  const DisplayMapping mapping = viewer_.ShownMapping();
  return {DisplayPosition(mapping.x, x), DisplayPosition(mapping.y, y)};
}

// Only the picture's events are handled. Resize returns false so the picture still lays itself
// out.
bool ProfileTool::eventFilter(QObject* watched, QEvent* event) {
  if (watched != picture_) return false;
  switch (event->type()) {
    case QEvent::Resize:
      overlay_->setGeometry(picture_->rect());
      overlay_->raise();
      return false;
    // A press is taken by the middle button, or by the left button in Profile mode. A press
    // outside the field is swallowed without starting a drag. By default it will draw a new line,
    // moving end 1 from the press.
    case QEvent::MouseButtonPress: {
      const auto* press = static_cast<QMouseEvent*>(event);
      const bool ours =
          press->button() == Qt::MiddleButton ||
          (press->button() == Qt::LeftButton && modeAction_ && modeAction_->isChecked());
      if (!ours) return false;
      const QPointF at = press->position();
      if (!InputAt(at, false)) return true;
      pressedAt_ = at;
      dragging_ = 1;
      newLine_ = true;
      if (line_) {
        // A press on an end of the line moves that end.
        for (const int end : {0, 1}) {
          const QPointF shown =
              end == 0 ? DisplayAt(line_->x0, line_->y0) : DisplayAt(line_->x1, line_->y1);
          if (Distance(shown, at) <= kGrabDistance) {
            dragging_ = end;
            newLine_ = false;
            break;
          }
        }
      }
      return true;
    }
    // A new line appears only once the pointer has moved 2 pixels, so a plain click keeps the old
    // line. Both ends start at the clamped press point with the panel's width.
    case QEvent::MouseMove: {
      if (!dragging_) return false;
      const auto* move = static_cast<QMouseEvent*>(event);
      const QPointF at = move->position();
      if (newLine_) {
        if (Distance(at, pressedAt_) < kLeastDrag) return false;
        const std::optional<QPointF> start = InputAt(pressedAt_, true);
        ProfileLine line;
        line.x0 = line.x1 = start->x();
        line.y0 = line.y1 = start->y();
        line.width = panel_->Width();
        line_ = line;
        newLine_ = false;
      }
      if (!line_) return false;
      const std::optional<QPointF> end = InputAt(at, true);
      // Ends are clamped, so dragging past the field pins the end to the edge of the shown part.
      // Each move measures again.
      if (*dragging_ == 0) {
        line_->x0 = end->x();
        line_->y0 = end->y();
      } else {
        line_->x1 = end->x();
        line_->y1 = end->y();
      }
      overlay_->update();
      Measure();
      return false;  // the readout still follows the pointer
    }
    // A release of either button ends any drag, so a left release also ends a middle-button drag.
    case QEvent::MouseButtonRelease: {
      const auto* release = static_cast<QMouseEvent*>(event);
      if (!dragging_ ||
          (release->button() != Qt::MiddleButton && release->button() != Qt::LeftButton))
        return false;
      dragging_.reset();
      newLine_ = false;
      return true;
    }
    default:
      return false;
  }
}

// measuredChange_ starts at all ones, so the first measure always decides whether the input is a
// .npy file. After that it decides again only when the field counter moves. Lines longer than 2^18
// = 262144 samples get that fixed count. While a worker runs, requests only set measureAgain_, so
// any number of drag moves collapse into one later measure of the latest line.
void ProfileTool::Measure() {
  if (!line_ || !viewer_.Store().mapLoaded) return;
  if (viewer_.FieldChanges() != measuredChange_) {
    measuredChange_ = viewer_.FieldChanges();
    filePath_ = ReadsNpyFile(viewer_.ShownPath()) ? viewer_.ShownPath() : std::string();
  }
  ProfileLine line = *line_;
  if (ProfileSampleCount(line) > kMostWindowProfileSamples) line.count = kMostWindowProfileSamples;
  if (!filePath_.empty()) {
    if (worker_) {
      measureAgain_ = true;
      return;
    }
    StartFileMeasure(filePath_, line);
    return;
  }
  std::vector<ProfileSample> samples;
  const Status measured = MeasureShownProfile(viewer_, line, &samples);
  ShowResult(std::move(samples), measured, false, ShownNote());
}

// The worker and the finished handler share Outcome through a shared_ptr, so it lives until both
// are done. The thread gets path, line and frame by value and touches no member of the tool.
void ProfileTool::StartFileMeasure(const std::string& path, const ProfileLine& line) {
  struct Outcome {
    std::vector<ProfileSample> samples;
    Status status;
  };
  auto outcome = std::make_shared<Outcome>();
  const std::uint64_t frame = viewer_.FieldFrame();
  worker_ = QThread::create([outcome, path, line, frame] {
    outcome->status = MeasureNpyProfile(path, line, &outcome->samples, frame);
  });
  // The handler runs in the tool's thread, since it is connected with this as context. worker_ is
  // cleared before Measure so that a new worker can start. A result superseded by measureAgain_ is
  // dropped.
  connect(worker_, &QThread::finished, this, [this, outcome, path, line] {
    worker_->deleteLater();
    worker_ = nullptr;
    if (measureAgain_) {
      // The line or the field moved on while the file was read: measure what is there now.
      measureAgain_ = false;
      Measure();
      return;
    }
    if (outcome->status) {
      ShowResult(std::move(outcome->samples), {}, true,
                 UiText::tr("Measured in %1 at the precision of its samples.").arg(FileName(path)));
      return;
    }
    // The file could not be read again (it changed, or holds what the window read otherwise):
    // the samples the window holds still tell the profile.
    std::vector<ProfileSample> samples;
    // If falling back to the held samples succeeds, the status is ok and the file's message leads
    // the note. If it fails, the file's error is what the panel shows.
    const Status shown = MeasureShownProfile(viewer_, line, &samples);
    const QString why = QString::fromStdString(outcome->status.Message());
    ShowResult(std::move(samples), shown ? shown : outcome->status, false,
               why + "\n" + ShownNote());
  });
  worker_->start();
}

QString ProfileTool::ShownNote() const {
  QString note = UiText::tr(
      "Measured on the samples the window holds: amplitude in 255 steps of the peak, phase in "
      "240 steps of a turn.");
  const DisplayMapping mapping = viewer_.ShownMapping();
  if (!mapping.IsIdentity()) {
    const auto perPixel = [](const DisplayAxis& axis) {
      return 1.0 / (DisplayPosition(axis, 1.0) - DisplayPosition(axis, 0.0));
    };
    note += " " + UiText::tr("One sample per display pixel, %1 x %2 input samples each.")
                      .arg(perPixel(mapping.x), 0, 'g', 4)
                      .arg(perPixel(mapping.y), 0, 'g', 4);
  }
  return note;
}

// fromFile_ is true only for a successful file measure. A failed status shows no samples and uses
// its message as the note. The dock is shown even for an error.
void ProfileTool::ShowResult(std::vector<ProfileSample> samples, const Status& status,
                             bool fromFile, const QString& note) {
  fromFile_ = fromFile && status;
  if (!status) {
    panel_->SetProfile({}, QString::fromStdString(status.Message()));
  } else {
    panel_->SetProfile(std::move(samples), note);
  }
  if (saveAction_) saveAction_->setEnabled(!panel_->Samples().empty());
  dock_->show();
  overlay_->update();
  emit Measured();
}

// Returns false with no profile shown, no dialog set, a cancelled dialog, or a failed write. Only
// the failed write reports an error, and only if showErrorBox is set.
bool ProfileTool::SaveProfile() {
  if (panel_->Samples().empty()) return false;
  const std::optional<std::string> path = saveProfileDialog ? saveProfileDialog() : std::nullopt;
  if (!path) return false;
  const std::string csv = ProfileCsv(panel_->Samples());
  const Status saved = SaveFileAtomically(*path, std::vector<std::uint8_t>(csv.begin(), csv.end()));
  if (!saved) {
    if (window_->showErrorBox) window_->showErrorBox(QString::fromStdString(saved.Message()));
    return false;
  }
  return true;
}

}  // namespace orvanel
