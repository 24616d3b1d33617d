#include "app/MainWindow.h"

#include <QApplication>
#include <QBoxLayout>
#include <QButtonGroup>
#include <QCheckBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFrame>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QStatusBar>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "app/AboutSplash.h"
#include "app/ColourBarDock.h"
#include "app/DisplayOptions.h"
#include "app/FieldLoader.h"
#include "app/PhaseSpinBox.h"
#include "app/PictureBox.h"
#include "app/Pictures.h"
#include "app/ProfileTool.h"
#include "app/SavePictureDialog.h"
#include "app/StackControls.h"
#include "app/StatusLine.h"
#include "app/UiText.h"
#include "app/VortexPanel.h"
#include "formats/FileKind.h"
#include "formats/tables/ReImImport.h"

namespace orvanel {

namespace {

constexpr int kFontPixels = 11;
constexpr int kSquareFontPixels =
    13;  // re2Box_ and im2Box_, whose captions carry a superscript two
const char* const kSquareCaptionRe = "Re\u00B2+";
const char* const kSquareCaptionIm = "Im\u00B2";
// The view buttons' common left edge.
constexpr int kViewButtonLeft = 292;
// The groups of controls, in the classic places of the window's surface: right of the picture the
// sunken panel of the views with the buttons below it; below the picture's column the legend with
// the readout boxes, and the Mathcad box under the panel.
constexpr QRect kControlPanel(280, 0, 265, 312);
constexpr int kBottomRowTop = 312;
constexpr int kBottomRowHeight = MainWindow::kClientHeight - kBottomRowTop;
constexpr int kOptionsLeft = 392;
constexpr int kRightMargin = MainWindow::kClientWidth - 545;
// An arrow key pans by this many screen pixels (with Shift, by a quarter of the area).
constexpr int kArrowStep = 32;

// What marks a group of controls: background where it holds no control.
const char* const kGroupProperty = "controlGroup";

// The window's own surface. Pointer moves reach it from its bare background and, untracked,
// from the controls on it; only the first are the window's own.
class FormSurface : public QWidget {
 public:
  explicit FormSurface(std::function<void()> onBareMove, QWidget* parent)
      : QWidget(parent), onBareMove_(std::move(onBareMove)) {
    setMouseTracking(true);
  }

 protected:
  void mouseMoveEvent(QMouseEvent* event) override {
    // The groups of controls are the surface too, where no control lies.
    const QWidget* under = childAt(event->position().toPoint());
    if (!under || under->property(kGroupProperty).toBool()) onBareMove_();
    event->accept();
  }

 private:
  std::function<void()> onBareMove_;
};

// The readout's words in the user's language; the numbers as the viewer writes them.
QString ReadoutText(const std::string& text) {
  if (text == kPhaseUndefined) return UiText::tr("undefined");
  if (text == kOutOfZone) return UiText::tr("out of zone");
  return QString::fromStdString(text);
}

// A readout box is narrow: a text too long for it (a word in some languages) is condensed until
// it shows whole, for a word cut short may read as its opposite.
void FitReadout(QLineEdit* edit) {
  QStyleOptionFrame option;
  option.initFrom(edit);
  option.rect = edit->rect();
  option.lineWidth = edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, edit);
  // QLineEdit keeps 2 pixels on either side of the text inside its contents.
  const int room =
      edit->style()->subElementRect(QStyle::SE_LineEditContents, &option, edit).width() - 4;
  QFont font = edit->parentWidget()->font();
  const int widest = font.stretch() == QFont::AnyStretch ? QFont::Unstretched : font.stretch();
  for (const int stretch : {widest, 94, 87, 81, 75, 68, 62}) {
    if (stretch > widest) continue;
    font.setStretch(stretch);
    if (QFontMetrics(font).horizontalAdvance(edit->text()) <= room) break;
  }
  edit->setFont(font);
}

std::optional<std::string> ChosenPath(const QString& path) {
  if (path.isEmpty()) return std::nullopt;
  return QFile::encodeName(path).toStdString();
}

// A dropped file that Open would read: a field file by its name or its first bytes, or a Re/Im
// table whose pair is opened. A file whose first bytes say it is no field is taken too, so that
// the window can say what it is.
QString DroppedField(const QMimeData* data) {
  if (!data || !data->hasUrls() || data->urls().isEmpty()) return {};
  const QUrl url = data->urls().first();
  if (!url.isLocalFile()) return {};
  const QString path = url.toLocalFile();
  const std::string name = QFile::encodeName(path).toStdString();
  if (IsFieldFileName(name) || IsTableName(name)) return path;
  return SniffFile(name) != FileKind::kUnknown ? path : QString();
}

QString OpenFilters() {
  return UiText::tr(
      "Fields (*.apm *.npy *.npz *.mat *.h5 *.hdf5 *.nxs *.tif *.tiff *.png);;"
      "Amplitude-phase map (*.apm);;NumPy array (*.npy *.npz);;MATLAB file (*.mat);;"
      "HDF5 file (*.h5 *.hdf5 *.nxs);;Greyscale picture (*.tif *.tiff *.png);;"
      "Real part of Re, Im tables (*.re *.Re)");
}

}  // namespace

MainWindow::MainWindow(Viewer& viewer, QWidget* parent) : QMainWindow(parent), viewer_(viewer) {
  setObjectName("mainWindow");
  CreateControls();
  CreateMenu();
  CreateDialogs();
  CreateNoteLine();
  profileTool_ = new ProfileTool(viewer_, this);

  animationTimer_ = new QTimer(this);
  animationTimer_->setObjectName("animationTimer");
  animationTimer_->setInterval(kAnimationIntervalMs);
  connect(animationTimer_, &QTimer::timeout, this, [this] { viewer_.AnimationTick(); });

  // The icon is the application's (main() sets it once); the window takes it from there.
  setAcceptDrops(true);
  // The window opens at its classic size (the picture area 256 x 256) and may grow.
  resize(sizeHint());
  // The controls take their places now, before the window first shows.
  for (QWidget* w :
       {static_cast<QWidget*>(this), centralWidget(), findChild<QWidget*>("windowSurface")})
    w->layout()->activate();
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    move(screen->availableGeometry().center() - rect().center());
  }

  loader_ = new FieldLoader(viewer_, this);
  stackControls_ = new StackControls(this, viewer_, *loader_);
  stackControls_->showError = [this](const QString& text) {
    if (showErrorBox) showErrorBox(text);
  };
  connect(loader_, &FieldLoader::Finished, this, [this] {
    const bool newField = newField_;
    NewFieldShown();
    // The readout goes on reading what is under the pointer in the field as read again (a new
    // field clears it, as ever).
    if (!newField && fieldPicture_->PointerInside()) {
      viewer_.PointerOverField(fieldPicture_->LastPointer().x(), fieldPicture_->LastPointer().y());
    }
    ShowPointerStatus();
  });
  viewer_.SetHost(this);
  Sync();
}

MainWindow::~MainWindow() { viewer_.SetHost(nullptr); }

// A control goes into the group that holds its classic place, at the same place within it.
void MainWindow::Place(QWidget* control, const char* name, QRect place) {
  control->setObjectName(name);
  QWidget* group = nullptr;
  QPoint origin;
  if (place.top() >= kBottomRowTop) {
    group = place.left() >= kOptionsLeft ? optionsBlock_ : legendBlock_;
    origin = QPoint(place.left() >= kOptionsLeft ? kOptionsLeft : 0, kBottomRowTop);
  } else if (place.left() >= kControlPanel.left()) {
    group = controlPanel_;
    origin = kControlPanel.topLeft();
  }
  if (group && control != group) control->setParent(group);
  control->setGeometry(group && control != group ? place.translated(-origin) : place);
}

void MainWindow::CreateControls() {
  QWidget* surface = CreateSurface();
  for (auto [group, name] :
       {std::pair{&controlPanel_, "controlPanel"}, std::pair{&legendBlock_, "legendBlock"},
        std::pair{&optionsBlock_, "optionsBlock"}}) {
    *group = new QWidget(surface);
    (*group)->setObjectName(name);
    (*group)->setProperty(kGroupProperty, true);
  }
  CreatePictures(surface);
  CreateLabels(surface);
  CreateViewButtons(surface);
  CreateAnimationButtons(surface);
  CreateHologramControls(surface);
  CreatePhaseControls(surface);
  CreateReadouts(surface);
  CreateCheckBoxes(surface);
  FitCaptions(surface);
  LayOut(surface);
  SetTabOrder();
}

void MainWindow::LayOut(QWidget* surface) {
  controlPanel_->setFixedSize(kControlPanel.size());
  legendBlock_->setFixedSize(std::max(kOptionsLeft, legendBlock_->childrenRect().right() + 1),
                             kBottomRowHeight);
  optionsBlock_->setFixedSize(kClientWidth - kOptionsLeft, kBottomRowHeight);

  auto* rows = new QVBoxLayout(surface);
  rows->setContentsMargins(0, 0, 0, 0);
  rows->setSpacing(0);
  auto* top = new QHBoxLayout;
  top->setSpacing(0);
  // The picture area under its title, the rest of the window's room its own.
  auto* pictureColumn = new QVBoxLayout;
  pictureColumn->setSpacing(0);
  pictureColumn->setContentsMargins(
      fieldPicture_->x(), 0, kControlPanel.left() - fieldPicture_->geometry().right() - 1, 0);
  auto* title = findChild<QLabel*>("fieldTitle");
  title->setFixedHeight(fieldPicture_->y());
  pictureColumn->addWidget(title, 0, Qt::AlignHCenter | Qt::AlignTop);
  fieldPicture_->setMinimumSize(fieldPicture_->size());
  fieldPicture_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  pictureColumn->addWidget(fieldPicture_, 1);
  // The legend's title under the picture, where the legend begins.
  auto* legendTitle = findChild<QLabel*>("legendTitle");
  pictureColumn->addSpacing(legendTitle->y() - fieldPicture_->geometry().bottom() - 1);
  legendTitle->setFixedHeight(kBottomRowTop - legendTitle->y());
  pictureColumn->addWidget(legendTitle, 0, Qt::AlignLeft | Qt::AlignTop);
  top->addLayout(pictureColumn, 1);
  auto* panelColumn = new QVBoxLayout;
  panelColumn->setContentsMargins(0, 0, kRightMargin, 0);
  panelColumn->addWidget(controlPanel_);
  panelColumn->addStretch(1);
  top->addLayout(panelColumn);
  rows->addLayout(top, 1);
  auto* bottom = new QHBoxLayout;
  bottom->setSpacing(0);
  bottom->addWidget(legendBlock_);
  bottom->addStretch(1);
  bottom->addWidget(optionsBlock_);
  rows->addLayout(bottom);
}

QWidget* MainWindow::CreateSurface() {
  auto* surface = new FormSurface([this] { viewer_.PointerOverBackground(); }, this);
  surface->setObjectName("windowSurface");
  QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
  font.setPixelSize(kFontPixels);
  surface->setFont(font);
  // Under the surface, the line that tells the sample under the pointer.
  auto* body = new QWidget(this);
  body->setObjectName("windowBody");
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  surface->setParent(body);
  column->addWidget(surface, 1);
  pointerStatus_ = new StatusLine(body);
  pointerStatus_->setObjectName("pointerStatus");
  pointerStatus_->setFont(font);
  column->addWidget(pointerStatus_);
  setCentralWidget(body);
  return surface;
}

void MainWindow::CreatePictures(QWidget* surface) {
  const auto picture = [surface, this](const char* name, int left, int top, int size) {
    auto* p = new PictureBox(surface);
    Place(p, name, QRect(left, top, size, size));
    p->setCursor(Qt::CrossCursor);
    p->setMouseTracking(true);
    return p;
  };
  fieldPicture_ = picture("fieldPicture", 8, 24, kFieldSize);
  fieldPicture_->ReportZoomAndPan(true);
  connect(fieldPicture_, &PictureBox::MouseMoved, this, [this](int x, int y) {
    viewer_.PointerOverField(x, y);
    ShowPointerStatus();
  });
  connect(fieldPicture_, &PictureBox::PointerLeft, this, [this] { ShowPointerStatus(); });
  connect(fieldPicture_, &PictureBox::WheelTurned, this,
          [this](double notches, QPointF at) { ZoomBy(std::pow(kZoomStep, notches), at); });
  connect(fieldPicture_, &PictureBox::Dragged, this, [this](double dx, double dy) { Pan(dx, dy); });
  connect(fieldPicture_, &PictureBox::ArrowPressed, this, [this](int dx, int dy, bool large) {
    const int stepX = large ? std::max(1, fieldPicture_->width() / 4) : kArrowStep;
    const int stepY = large ? std::max(1, fieldPicture_->height() / 4) : kArrowStep;
    // The arrow shows more of the input that way: the picture moves the other way.
    Pan(-dx * stepX, -dy * stepY);
  });
  connect(fieldPicture_, &PictureBox::Resized, this, [this] { PictureAreaResized(); });
  legendPicture_ = picture("legendPicture", 64, 312, kLegendSize);
  connect(legendPicture_, &PictureBox::MouseMoved, this,
          [this](int x, int y) { viewer_.PointerOverLegend(x, y); });
}

void MainWindow::CreateLabels(QWidget* surface) {
  // Labels and static texts size themselves to their text (FitCaptions), at least as wide as
  // the captions were laid out for.
  const auto label = [surface, this](const char* name, const QString& text, QRect place) {
    auto* l = new QLabel(text, surface);
    l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    l->setMinimumWidth(place.width());
    Place(l, name, place);
  };
  label("fieldTitle", UiText::tr("Complex field"), QRect(104, 0, 66, 17));
  label("legendTitle", UiText::tr("Legend with one helical dislocation"), QRect(8, 288, 169, 17));
  label("amplitudeReadoutLabel", UiText::tr("Current amplitude"), QRect(240, 352, 82, 13));
  label("phaseReadoutLabel", UiText::tr("Current phase"), QRect(240, 320, 66, 13));
  label("phaseUnitLabel", UiText::tr("Pi/120 Rad"), QRect(336, 16, 55, 13));
  label("currentPhaseLabel", UiText::tr("Current phase"), QRect(448, 16, 66, 13));
  label("viewModeLabel", UiText::tr("-View mode-"), QRect(296, 48, 58, 13));
  label("additionalLabel", UiText::tr("Additional"), QRect(400, 48, 50, 17));
  label("bandPerXLabel", UiText::tr("Band per X"), QRect(376, 96, 53, 13));
  label("bandPerYLabel", UiText::tr("Band per Y"), QRect(440, 96, 53, 13));
}

// One radio button for each view of the table, in a sunken panel with the controls of the views.
void MainWindow::CreateViewButtons(QWidget* surface) {
  auto* panel = new QFrame(surface);
  panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  Place(panel, "viewPanel", QRect(280, 0, 265, 281));
  auto* group = new QButtonGroup(this);
  group->setExclusive(true);
  for (const ViewEntry& entry : Views()) {
    auto* b = new QRadioButton(UiText::tr(entry.caption), surface);
    Place(b, entry.objectName,
          QRect(kViewButtonLeft + entry.button.indent, entry.button.top, entry.button.width,
                entry.button.height));
    group->addButton(b, int(entry.view));
    viewButtons_.push_back(b);
    connect(b, &QRadioButton::clicked, this,
            [this, view = entry.view] { viewer_.CheckView(view); });
  }
}

void MainWindow::CreateAnimationButtons(QWidget* surface) {
  playButton_ = AddButton(surface, "playButton", UiText::tr("Move"), QRect(392, 144, 49, 18),
                          [this] { viewer_.PlayAnimation(); });
  stepStopButton_ = AddButton(surface, "stepStopButton", UiText::tr("Stop/Step"),
                              QRect(448, 144, 65, 18), [this] { viewer_.StepAndStopAnimation(); });
}

void MainWindow::CreateHologramControls(QWidget* surface) {
  const auto fringes = [surface, this](const char* name, int left, auto setter) {
    auto* s = new QSpinBox(surface);
    Place(s, name, QRect(left, 112, 41, 22));
    s->setRange(kHolMin, kHolMax);
    connect(s, &QSpinBox::valueChanged, this, setter);
    return s;
  };
  holXBox_ = fringes("holXBox", 376, [this](int v) { viewer_.SetHolX(v); });
  holYBox_ = fringes("holYBox", 440, [this](int v) { viewer_.SetHolY(v); });
  hologramUpdateButton_ = AddButton(surface, "hologramUpdateButton", UiText::tr("Update"),
                                    QRect(488, 112, 41, 20), [this] { viewer_.UpdateHologram(); });
}

void MainWindow::CreatePhaseControls(QWidget* surface) {
  phaseBox_ = new PhaseSpinBox(surface);
  Place(phaseBox_, "phaseBox", QRect(288, 8, 41, 22));
  connect(phaseBox_, &PhaseSpinBox::TextChanged, this,
          [this](const QString& text) { viewer_.SetPhaseBoxText(text.toStdString()); });
  connect(phaseBox_, &PhaseSpinBox::TypingEnded, this, [this] { viewer_.EndPhaseTyping(); });
  connect(phaseBox_, &PhaseSpinBox::Stepped, this, [this](int steps) { viewer_.StepPhase(steps); });
  applyButton_ = AddButton(surface, "applyButton", UiText::tr("Apply"), QRect(400, 8, 41, 25),
                           [this] { viewer_.ApplyPhaseOffset(); });
}

void MainWindow::CreateReadouts(QWidget* surface) {
  amplitudeReadout_ = new QLineEdit(surface);
  Place(amplitudeReadout_, "amplitudeReadout", QRect(168, 352, 65, 21));
  phaseReadout_ = new QLineEdit(surface);
  Place(phaseReadout_, "phaseReadout", QRect(168, 320, 65, 21));
  // Both boxes only tell what is under the pointer.
  for (QLineEdit* readout : {amplitudeReadout_, phaseReadout_}) {
    readout->setReadOnly(true);
    QPalette black = readout->palette();
    black.setColor(QPalette::Text, Qt::black);
    readout->setPalette(black);
  }
}

void MainWindow::CreateCheckBoxes(QWidget* surface) {
  const auto checkBox = [surface, this](const char* name, const QString& text, QRect place,
                                        auto setter) {
    auto* c = new QCheckBox(text, surface);
    Place(c, name, place);
    connect(c, &QCheckBox::clicked, this, setter);
    return c;
  };
  // Im2 lies over the right end of Re2.
  re2Box_ = checkBox("re2Box", QString::fromUtf8(kSquareCaptionRe), QRect(376, 72, 97, 17),
                     [this](bool v) { viewer_.SetRe2(v); });
  im2Box_ = checkBox("im2Box", QString::fromUtf8(kSquareCaptionIm), QRect(432, 72, 57, 17),
                     [this](bool v) { viewer_.SetIm2(v); });
  QFont squareFont = surface->font();
  squareFont.setPixelSize(kSquareFontPixels);
  re2Box_->setFont(squareFont);
  im2Box_->setFont(squareFont);
  mathcadBox_ = checkBox("mathcadBox", UiText::tr("Mathcad compatibility mode"),
                         QRect(392, 328, 153, 17), [this](bool v) { viewer_.SetMathcadMode(v); });
}

void MainWindow::FitCaptions(QWidget* surface) {
  surface->setFont(FittingFont(surface->font()));
  for (QLabel* l : surface->findChildren<QLabel*>()) {
    l->resize(std::max(l->minimumWidth(), l->sizeHint().width()), l->height());
  }
}

// The view buttons top to bottom, then the other controls as they go through the panel.
void MainWindow::SetTabOrder() {
  std::vector<QWidget*> chain(viewButtons_.begin(), viewButtons_.end());
  chain.insert(chain.end(),
               {playButton_, stepStopButton_, amplitudeReadout_, phaseReadout_, holXBox_, holYBox_,
                hologramUpdateButton_, phaseBox_, applyButton_, re2Box_, im2Box_, mathcadBox_});
  for (std::size_t i = 1; i < chain.size(); ++i) setTabOrder(chain[i - 1], chain[i]);
}

QPushButton* MainWindow::AddButton(QWidget* surface, const char* name, const QString& text,
                                   QRect place, std::function<void()> handler) {
  auto* b = new QPushButton(text, surface);
  Place(b, name, place);
  b->setAutoDefault(false);
  connect(b, &QPushButton::clicked, this, handler);
  return b;
}

// The captions were laid out for a narrow bitmap font. A wider desktop font keeps its height and
// is condensed until every caption fits beside its indicator.
QFont MainWindow::FittingFont(QFont font) const {
  const QStyle* style = QApplication::style();
  const int radioIndent = style->pixelMetric(QStyle::PM_ExclusiveIndicatorWidth) +
                          style->pixelMetric(QStyle::PM_RadioButtonLabelSpacing) + 2;
  const int checkIndent = style->pixelMetric(QStyle::PM_IndicatorWidth) +
                          style->pixelMetric(QStyle::PM_CheckBoxLabelSpacing) + 2;
  std::vector<std::pair<const QAbstractButton*, int>> captions;
  for (const QRadioButton* b : viewButtons_) captions.emplace_back(b, b->width() - radioIndent);
  // Move lies over the right end of the Dynamic phase button.
  const QRadioButton* dynamic = viewButtons_[std::size_t(View::Dynamic)];
  captions.emplace_back(dynamic, playButton_->x() - dynamic->x() - radioIndent);
  captions.emplace_back(mathcadBox_, mathcadBox_->width() - checkIndent);
  for (const int stretch : {100, 94, 87, 81, 75}) {
    font.setStretch(stretch);
    const QFontMetrics metrics(font);
    if (std::all_of(captions.begin(), captions.end(), [&metrics](const auto& caption) {
          return metrics.horizontalAdvance(caption.first->text()) <= caption.second;
        })) {
      break;
    }
  }
  return font;
}

void MainWindow::CreateMenu() {
  QMenu* fileMenu = menuBar()->addMenu(UiText::tr("&File"));
  fileMenu->setObjectName("fileMenu");
  const auto item = [](QMenu* menu, const char* name, const QString& caption) {
    QAction* action = menu->addAction(caption);
    action->setObjectName(name);
    return action;
  };
  saveAction_ = item(fileMenu, "saveAction", UiText::tr("&Save…"));
  saveAction_->setShortcut(QKeySequence::Save);
  connect(saveAction_, &QAction::triggered, this, &MainWindow::SavePicture);
  QAction* openAction = item(fileMenu, "openAction", UiText::tr("&Open…"));
  openAction->setShortcut(QKeySequence::Open);
  connect(openAction, &QAction::triggered, this, &MainWindow::OpenField);
  connect(item(fileMenu, "openTablesAction", UiText::tr("Open Re, Im…")), &QAction::triggered, this,
          &MainWindow::OpenTables);
  fileMenu->addSeparator()->setObjectName("quitSeparator");
  QAction* quitAction = item(fileMenu, "quitAction", UiText::tr("E&xit"));
  quitAction->setShortcut(QKeySequence::Quit);
  connect(quitAction, &QAction::triggered, this, &MainWindow::Quit);

  QMenu* optionsMenu = menuBar()->addMenu(UiText::tr("&Options"));
  optionsMenu->setObjectName("optionsMenu");
  markVorticesAction_ = item(optionsMenu, "markVorticesAction", UiText::tr("Mark &vortices"));
  markVorticesAction_->setCheckable(true);
  connect(markVorticesAction_, &QAction::toggled, this,
          [this](bool on) { viewer_.SetMarkVortices(on); });
  displayOptions_ = new DisplayOptions(optionsMenu, viewer_, phaseBox_,
                                       findChild<QLabel*>("phaseUnitLabel"), this);
  colourBar_ = new ColourBarDock(this, optionsMenu, viewer_);
  vortexPanel_ = new VortexPanel(viewer_, this, optionsMenu);
  connect(vortexPanel_, &VortexPanel::ListChanged, this, &MainWindow::Sync);

  CreateViewMenu();

  QMenu* helpMenu = menuBar()->addMenu(UiText::tr("&Help"));
  helpMenu->setObjectName("helpMenu");
  connect(item(helpMenu, "legendHelpAction", UiText::tr("&Legend…")), &QAction::triggered, this,
          &MainWindow::ShowLegendHelp);
  helpMenu->addSeparator()->setObjectName("aboutSeparator");
  connect(item(helpMenu, "aboutAction", UiText::tr("&About")), &QAction::triggered, this,
          &MainWindow::ShowAbout);
}

// View: zoom around the pointer (the middle of the picture area when the pointer is elsewhere),
// 1:1 and fit. The pan has no item: a drag, or the arrow keys with the focus on the picture.
void MainWindow::CreateViewMenu() {
  QMenu* viewMenu = menuBar()->addMenu(UiText::tr("&View"));
  viewMenu->setObjectName("viewMenu");
  const auto pointer = [this] {
    return fieldPicture_->PointerInside() ? QPointF(fieldPicture_->LastPointer())
                                          : QPointF(fieldPicture_->rect().center());
  };
  const auto item = [this, viewMenu](const char* name, const QString& caption,
                                     const QList<QKeySequence>& keys, auto handler) {
    QAction* action = viewMenu->addAction(caption);
    action->setObjectName(name);
    action->setShortcuts(keys);
    connect(action, &QAction::triggered, this, handler);
  };
  item("zoomInAction", UiText::tr("Zoom &in"),
       {QKeySequence(Qt::CTRL | Qt::Key_Equal), QKeySequence(Qt::CTRL | Qt::Key_Plus)},
       [this, pointer] { ZoomBy(kZoomStep, pointer()); });
  item("zoomOutAction", UiText::tr("Zoom &out"), {QKeySequence(Qt::CTRL | Qt::Key_Minus)},
       [this, pointer] { ZoomBy(1.0 / kZoomStep, pointer()); });
  item("oneToOneAction", UiText::tr("&1:1"), {QKeySequence(Qt::CTRL | Qt::Key_1)},
       [this, pointer] { ZoomOneToOne(pointer()); });
  item("fitAction", UiText::tr("&Fit"), {QKeySequence(Qt::CTRL | Qt::Key_0)},
       [this] { ZoomToFit(); });
}

bool MainWindow::ZoomAreaNow(ZoomArea* area) const {
  const FieldStore& store = viewer_.Store();
  if (!store.mapLoaded || store.inputWidth == 0 || store.inputHeight == 0) return false;
  if (!viewer_.RequestToReread(Viewport{})) return false;
  *area = {fieldPicture_->width(), fieldPicture_->height(), store.inputWidth, store.inputHeight};
  return true;
}

void MainWindow::ZoomBy(double factor, QPointF at) {
  ZoomArea area;
  if (!ZoomAreaNow(&area)) return;
  if (!zoomed_) zoom_ = Fitted(area);
  zoomed_ = true;
  fitting_ = false;
  zoom_ = ZoomedAround(zoom_, factor, at.x(), at.y(), area);
  FollowZoom();
}

void MainWindow::ZoomOneToOne(QPointF at) {
  ZoomArea area;
  if (!ZoomAreaNow(&area)) return;
  if (!zoomed_) zoom_ = Fitted(area);
  zoomed_ = true;
  fitting_ = false;
  zoom_ = OneToOne(zoom_, at.x(), at.y(), area);
  FollowZoom();
}

void MainWindow::ZoomToFit() {
  ZoomArea area;
  if (!ZoomAreaNow(&area)) return;
  zoomed_ = true;
  fitting_ = true;
  zoom_ = Fitted(area);
  FollowZoom();
}

void MainWindow::Pan(double dx, double dy) {
  ZoomArea area;
  if (!ZoomAreaNow(&area)) return;
  if (!zoomed_) zoom_ = Fitted(area);
  zoomed_ = true;
  fitting_ = false;
  zoom_ = Panned(zoom_, dx, dy, area);
  FollowZoom();
}

void MainWindow::PictureAreaResized() {
  ZoomArea area;
  // Until the area differs from the classic one, the field stays as the window opened.
  if (!zoomed_ && fieldPicture_->size() == QSize(kFieldSize, kFieldSize)) return;
  if (!ZoomAreaNow(&area)) {
    zoomed_ = true;
    fitting_ = true;
    return;
  }
  if (!zoomed_) fitting_ = true;
  zoomed_ = true;
  zoom_ = fitting_ ? Fitted(area) : Clamped(zoom_, area);
  FollowZoom();
}

void MainWindow::FollowZoom() {
  ShowPointerStatus();
  ZoomArea area;
  if (!zoomed_ || newField_ || !ZoomAreaNow(&area)) return;
  const Viewport viewport = ViewportOf(zoom_, area);
  // Asked for once: a read that is refused (the file has gone) is not asked for again.
  if (viewport == requestedViewport_) return;
  requestedViewport_ = viewport;
  if (std::optional<OpenRequest> request = viewer_.RequestToReread(viewport))
    loader_->Open(std::move(*request), OpenedBy::kViewport);
}

OpenRequest MainWindow::PrepareOpen(const std::string& path) {
  Viewport viewport;
  if (zoomed_) {
    // The whole of the new field, fitted to the area; its own zoom follows once it is in.
    viewport.gridWidth = std::clamp(fieldPicture_->width(), kMinGrid, kMaxGrid);
    viewport.gridHeight = std::clamp(fieldPicture_->height(), kMinGrid, kMaxGrid);
    viewport.fit = Fit::kAspect;
  }
  viewer_.SetViewport(viewport);
  viewer_.SetFieldFrame(0);  // another file shows its first frame
  requestedViewport_ = viewport;
  newField_ = true;
  return viewer_.RequestToOpen(path);
}

void MainWindow::NewFieldShown() {
  if (!newField_ || loader_->Busy()) return;
  newField_ = false;
  ZoomArea area;
  if (zoomed_ && ZoomAreaNow(&area)) {
    fitting_ = true;
    zoom_ = Fitted(area);
    FollowZoom();
  }
  ShowPointerStatus();
}

QString MainWindow::PointerStatusText() const {
  const FieldStore& store = viewer_.Store();
  if (!store.mapLoaded) return {};
  const Viewport& viewport = viewer_.ViewportOfLoads();
  QString shown;
  if (store.inputWidth > 0 && store.inputHeight > 0) {
    const Region r = ShownRegion(viewport, store.inputHeight, store.inputWidth);
    int shownCols = 0, shownRows = 0;
    ShownPixels(viewport, r.width, r.height, &shownCols, &shownRows);
    const double zoom =
        std::min(double(shownCols) / double(r.width), double(shownRows) / double(r.height));
    shown = UiText::tr("region %1,%2 %3 x %4 of %5 x %6 on %7 x %8 pixels, zoom %9%")
                .arg(r.x)
                .arg(r.y)
                .arg(r.width)
                .arg(r.height)
                .arg(store.inputWidth)
                .arg(store.inputHeight)
                .arg(viewport.gridWidth)
                .arg(viewport.gridHeight)
                .arg(zoom * 100.0, 0, 'f', zoom < 0.1 ? 2 : 0);
  }
  if (!fieldPicture_->PointerInside()) return shown;
  const QPoint p = fieldPicture_->LastPointer();
  const auto sample = viewer_.InputSampleAt(p.x(), p.y());
  const bool classic = viewport == Viewport{};
  const int width = classic ? store.fieldMap.Width() : store.lastCol + 1;
  const int height = classic ? store.fieldMap.Height() : store.lastRow + 1;
  if (!sample || p.x() >= width || p.y() >= height)
    return UiText::tr("outside the field") + "    " + shown;
  const ApSample s = store.fieldMap[std::size_t(p.x())][std::size_t(p.y())];
  // The amplitude as the pictures take it: of the brightest sample shown, 1.
  const double amplitude = s.amplitude / 255.0;
  const double phase = double(s.phase % kPhaseSteps) * std::numbers::pi / 120.0;
  const QString phaseText =
      amplitude > 0.0 ? QString::fromStdString(PhaseReadoutText(s.phase, viewer_.PhaseUnits()))
                      : UiText::tr("undefined");
  return UiText::tr("column %1, row %2: amplitude %3, intensity %4, phase %5, Re %6, Im %7")
             .arg(sample->first)
             .arg(sample->second)
             .arg(amplitude, 0, 'f', 3)
             .arg(amplitude * amplitude, 0, 'f', 3)
             .arg(phaseText)
             .arg(amplitude * std::cos(phase), 0, 'f', 3)
             .arg(amplitude * std::sin(phase), 0, 'f', 3) +
         "    " + shown;
}

void MainWindow::ShowPointerStatus() {
  pointerStatus_->SetText(PointerStatusText());
}

void MainWindow::CreateDialogs() {
  openFieldDialog = [this] {
    return ChosenPath(
        QFileDialog::getOpenFileName(this, UiText::tr("Open field"), QString(), OpenFilters()));
  };
  openTablesDialog = [this] {
    return ChosenPath(QFileDialog::getOpenFileName(this, UiText::tr("Open Re, Im tables"),
                                                   QString(), UiText::tr("Real part (*.Re *.re)")));
  };
  savePictureDialog = [this] { return SavePictureDialog(this).Run(); };
  showErrorBox = [this](const QString& text) {
    // Not modal to the program: the handler that failed has already run to its end.
    auto* box = new QMessageBox(QMessageBox::Critical, "Orvanel", text, QMessageBox::Ok, this);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
  };
}

// A line under the picture for what a load had to say: a field that loaded is already on screen,
// so a note blocks nothing and stays until the next load. A note about odd tables comes with a
// warning sign; one about what is normal (LF line ends) is a quiet grey line.
void MainWindow::CreateNoteLine() {
  QStatusBar* bar = statusBar();
  bar->setSizeGripEnabled(false);
  noteIcon_ = new QLabel(bar);
  noteIcon_->setObjectName("noteIcon");
  const int iconSize = style()->pixelMetric(QStyle::PM_SmallIconSize);
  noteIcon_->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(iconSize));
  noteIcon_->hide();
  noteLine_ = new QLabel(bar);
  noteLine_->setObjectName("noteLine");
  // However long the note, the window keeps its width: the line shows what fits.
  noteLine_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  bar->addWidget(noteIcon_);
  bar->addWidget(noteLine_, 1);
}

bool MainWindow::Start(const std::optional<std::string>& commandLineFile,
                       const std::string& shownName, bool inBackground) {
  if (inBackground && commandLineFile) {
    OpenRequest request = PrepareOpen(*commandLineFile);
    request.shownName = shownName;
    loader_->Open(request, OpenedBy::kStart);
    return true;
  }
  if (commandLineFile) PrepareOpen(*commandLineFile);
  const bool started = viewer_.Start(commandLineFile, UnknownContent::kMap, shownName);
  NewFieldShown();
  return started;
}

void MainWindow::CreateAboutSplash() {
  if (!splash_) splash_ = new AboutSplash(viewer_.Tables(), this);
}

void MainWindow::OpenField() {
  if (const std::optional<std::string> path = openFieldDialog ? openFieldDialog() : std::nullopt)
    loader_->Open(PrepareOpen(*path), OpenedBy::kMenu);
}

void MainWindow::OpenTables() {
  if (const std::optional<std::string> picked =
          openTablesDialog ? openTablesDialog() : std::nullopt) {
    PrepareOpen(*picked);
    loader_->Open(viewer_.RequestToOpenTables(*picked), OpenedBy::kMenu);
  }
}

void MainWindow::SavePicture() { viewer_.SavePicture(savePictureDialog); }

void MainWindow::Quit() { close(); }

void MainWindow::ShowAbout() {
  CreateAboutSplash();
  splash_->show();
  splash_->raise();
}

// How to read the legend and the views, beside the window: it blocks nothing.
void MainWindow::ShowLegendHelp() {
  if (!legendHelp_) {
    legendHelp_ = new QMessageBox(QMessageBox::Information, UiText::tr("Legend"), QString(),
                                  QMessageBox::Close, this);
    legendHelp_->setObjectName("legendHelp");
    legendHelp_->setWindowModality(Qt::NonModal);
    legendHelp_->setTextFormat(Qt::RichText);
    legendHelp_->setText(UiText::tr(
        "<p>The legend below the field is one optical vortex of charge +1, drawn in the view "
        "chosen. Its phase is the angle around its centre: 0 straight below the centre, "
        "&pi;/2 to the right, &pi; above and 3&pi;/2 to the left: the phase grows "
        "counter-clockwise on screen, which is what charge +1 means here (and in the fields "
        "that orvanel-field makes). Its amplitude grows from nothing at the centre to full at "
        "the rim.</p>"
        "<p><b>Intensity</b>: grey, from black (no light) to white (full amplitude); Re&sup2;+ "
        "and Im&sup2; choose the parts that count.<br>"
        "<b>Hologram</b>: the fringes of the field with a tilted plane wave (Band per X, Band "
        "per Y); at a vortex of charge &plusmn;1 a fringe forks into two.<br>"
        "<b>Dynamic phase</b>: a red band of equal phase moves towards growing phase, so it "
        "turns counter-clockwise around a vortex of charge +1.<br>"
        "<b>RB and UV phase palettes</b>: the colour tells the phase alone.<br>"
        "<b>YUV amplitude-phase palette</b>: the hue tells the phase, the brightness the "
        "amplitude.<br>"
        "<b>Re, Im zero lines</b>: over the grey intensity, red where Im is zero (phase 0 and "
        "&pi;) and blue where Re is zero (&pi;/2 and 3&pi;/2); they cross at a vortex.</p>"
        "<p>Over the field the boxes read the amplitude, in percent of full, and the phase, in "
        "sixtieths of &pi;, and the red marker on the legend points at the colour of the "
        "sample.</p>"));
  }
  legendHelp_->show();
  legendHelp_->raise();
}

void MainWindow::dragEnterEvent(QDragEnterEvent* event) {
  if (!DroppedField(event->mimeData()).isEmpty()) event->acceptProposedAction();
}

void MainWindow::dropEvent(QDropEvent* event) {
  const QString path = DroppedField(event->mimeData());
  if (path.isEmpty()) return;
  event->acceptProposedAction();
  if (const std::optional<std::string> name = ChosenPath(path))
    loader_->Open(PrepareOpen(*name), OpenedBy::kMenu);
}

void MainWindow::Sync() {
  if (stackControls_) stackControls_->Sync();
  // While marking, the title also tells what the marks count; the specified controls stay put.
  std::string title = viewer_.Caption();
  if (vortexPanel_) vortexPanel_->Reflect();
  if (viewer_.MarkVortices())
    title += " \u2014 " + (vortexPanel_ ? vortexPanel_->Summary() : viewer_.VortexSummary());
  setWindowTitle(QString::fromStdString(title));
  saveAction_->setEnabled(viewer_.Store().mapLoaded);
  if (markVorticesAction_->isChecked() != viewer_.MarkVortices()) {
    const QSignalBlocker block(markVorticesAction_);
    markVorticesAction_->setChecked(viewer_.MarkVortices());
  }
  for (std::size_t i = 0; i < viewButtons_.size(); ++i) {
    const QSignalBlocker block(viewButtons_[i]);
    viewButtons_[i]->setChecked(viewer_.CheckedView() == View(i));
  }
  for (auto [box, checked] : {std::pair{re2Box_, viewer_.Re2()}, std::pair{im2Box_, viewer_.Im2()},
                              std::pair{mathcadBox_, viewer_.MathcadMode()}}) {
    const QSignalBlocker block(box);
    box->setChecked(checked);
  }
  for (auto [spin, value] :
       {std::pair{holXBox_, viewer_.HolX()}, std::pair{holYBox_, viewer_.HolY()}}) {
    // Only a real change: rewriting the text would spoil a number being typed.
    if (spin->value() == value) continue;
    const QSignalBlocker block(spin);
    spin->setValue(value);
  }
  if (displayOptions_) displayOptions_->Reflect();
  if (profileTool_) profileTool_->Reflect();
  if (colourBar_) colourBar_->Reflect();
  phaseBox_->ShowText(QString::fromStdString(viewer_.PhaseBoxText()));
  SyncReadouts();
  if (viewer_.Animating() && !animationTimer_->isActive()) animationTimer_->start();
  if (!viewer_.Animating() && animationTimer_->isActive()) animationTimer_->stop();
}

void MainWindow::PictureShown(PictureControl control) {
  if (control == PictureControl::Field) {
    fieldPicture_->SetPicture(viewer_.FieldPictureShown() ? ToQImage(viewer_.FieldPicture())
                                                          : QImage());
    if (profileTool_) profileTool_->PictureChanged();
  } else {
    legendPicture_->SetPicture(viewer_.LegendPictureShown() ? ToQImage(viewer_.LegendPicture())
                                                            : QImage());
  }
}

void MainWindow::RepaintFieldNow() { fieldPicture_->repaint(); }

void MainWindow::StateChanged() { Sync(); }

void MainWindow::ReadoutChanged() { SyncReadouts(); }

void MainWindow::SyncReadouts() {
  // The readout boxes show the viewer's texts.
  for (auto [edit, text] : {std::pair{amplitudeReadout_, &viewer_.AmplitudeReadout()},
                            std::pair{phaseReadout_, &viewer_.PhaseReadout()}}) {
    const QString q = ReadoutText(*text);
    if (edit->text() != q) {
      edit->setText(q);
      FitReadout(edit);
      edit->setCursorPosition(0);
    }
  }
}

void MainWindow::ShowError(const std::string& message) {
  if (showErrorBox) showErrorBox(QString::fromStdString(message));
}

void MainWindow::ShowNote(const std::string& note) {
  const QString text = QString::fromStdString(note);
  const bool routine = IsRoutineNote(note);
  noteIcon_->setVisible(!text.isEmpty() && !routine);
  QPalette palette = noteLine_->parentWidget()->palette();
  if (routine) palette.setColor(QPalette::WindowText, palette.color(QPalette::PlaceholderText));
  noteLine_->setPalette(palette);
  noteLine_->setToolTip(text);
  const QString line = QString(text).replace('\n', "   ");
  noteLine_->setText(noteLine_->fontMetrics().elidedText(line, Qt::ElideRight,
                                                         std::max(kClientWidth, width()) - 40));
}

}  // namespace orvanel
