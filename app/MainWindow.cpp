#include "app/MainWindow.h"

#include <QApplication>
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
#include <vector>

#include "app/AboutSplash.h"
#include "app/FieldLoader.h"
#include "app/PhaseSpinBox.h"
#include "app/PictureBox.h"
#include "app/Pictures.h"
#include "app/SavePictureDialog.h"
#include "app/UiText.h"
#include "field/FileKind.h"

using orvanel::PictureControl;
using orvanel::View;

namespace {

constexpr int kFontPixels = 11;
constexpr int kSquareFontPixels = 13;  // Re2 and Im2, whose captions carry a superscript two
const char* const kSquareCaptionRe = "Re\u00B2+";
const char* const kSquareCaptionIm = "Im\u00B2";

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
    if (!childAt(event->position().toPoint())) onBareMove_();
    event->accept();
  }

 private:
  std::function<void()> onBareMove_;
};

std::size_t Index(View button) { return std::size_t(button); }

// The readout's words in the user's language; the numbers as the viewer writes them.
QString ReadoutText(const std::string& text) {
  if (text == orvanel::kPhaseUndefined) return UiText::tr("undefined");
  if (text == orvanel::kOutOfZone) return UiText::tr("out of zone");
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
  if (orvanel::IsFieldFileName(name) || orvanel::IsTableName(name)) return path;
  return orvanel::SniffFile(name) != orvanel::FileKind::kUnknown ? path : QString();
}

QString OpenFilters() {
  return UiText::tr(
      "Fields (*.apm *.npy *.npz *.mat);;Amplitude-phase map (*.apm);;NumPy array (*.npy *.npz);;"
      "MATLAB file (*.mat);;Real part of Re, Im tables (*.re *.Re)");
}

}  // namespace

TForm1::TForm1(orvanel::Viewer& viewer, QWidget* parent) : QMainWindow(parent), viewer_(viewer) {
  setObjectName("Form1");
  CreateControls();
  CreateMenu();
  CreateDialogs();
  CreateNoteLine();

  Timer1 = new QTimer(this);
  Timer1->setObjectName("Timer1");
  Timer1->setInterval(orvanel::kTimerIntervalMs);
  connect(Timer1, &QTimer::timeout, this, [this] { viewer_.Timer1Timer(); });

  // The icon is the application's (main() sets it once); the window takes it from there.
  setAcceptDrops(true);
  // A fixed frame: the client area keeps its size, and so does the window around it.
  layout()->setSizeConstraint(QLayout::SetFixedSize);
  adjustSize();
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    move(screen->availableGeometry().center() - rect().center());
  }

  loader_ = new FieldLoader(viewer_, this);
  viewer_.SetHost(this);
  Sync();
}

TForm1::~TForm1() { viewer_.SetHost(nullptr); }

void TForm1::Place(QWidget* control, const char* name, int left, int top, int width, int height) {
  control->setObjectName(name);
  control->setGeometry(left, top, width, height);
}

void TForm1::CreateControls() {
  auto* surface = new FormSurface([this] { viewer_.FormMouseMove(); }, this);
  surface->setObjectName("Form1Surface");
  surface->setFixedSize(kClientWidth, kClientHeight);
  QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
  font.setPixelSize(kFontPixels);
  surface->setFont(font);
  setCentralWidget(surface);

  // Labels and static texts size themselves to their text, as the captions were laid out for.
  const auto label = [surface, this](const char* name, const QString& text, int left, int top,
                                     int width, int height) {
    auto* l = new QLabel(text, surface);
    l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    l->setMinimumWidth(width);
    Place(l, name, left, top, width, height);
    return l;
  };
  const auto picture = [surface, this](const char* name, int left, int top, int size) {
    auto* p = new PictureBox(surface);
    Place(p, name, left, top, size, size);
    p->setCursor(Qt::CrossCursor);
    p->setMouseTracking(true);
    return p;
  };
  auto* group = new QButtonGroup(this);
  group->setExclusive(true);
  const auto radio = [surface, group, this](View id, const char* name, const QString& text,
                                            int left, int top, int width, int height) {
    auto* b = new QRadioButton(text, surface);
    Place(b, name, left, top, width, height);
    group->addButton(b, int(id));
    viewButtons_[Index(id)] = b;
    connect(b, &QRadioButton::clicked, this, [this, id] { viewer_.SetChecked(id); });
  };
  const auto button = [surface, this](const char* name, const QString& text, int left, int top,
                                      int width, int height, std::function<void()> handler) {
    auto* b = new QPushButton(text, surface);
    Place(b, name, left, top, width, height);
    b->setAutoDefault(false);
    connect(b, &QPushButton::clicked, this, handler);
    return b;
  };
  const auto holSpin = [surface, this](const char* name, int left, int top,
                                       std::function<void(int)> setter) {
    auto* s = new QSpinBox(surface);
    Place(s, name, left, top, 41, 22);
    s->setRange(orvanel::kHolMin, orvanel::kHolMax);
    connect(s, &QSpinBox::valueChanged, this, setter);
    return s;
  };
  const auto checkBox = [surface, this](const char* name, const QString& text, int left, int top,
                                        int width, int height, std::function<void(bool)> setter) {
    auto* c = new QCheckBox(text, surface);
    Place(c, name, left, top, width, height);
    connect(c, &QCheckBox::clicked, this, setter);
    return c;
  };

  Image1 = picture("Image1", 8, 24, orvanel::kFieldSize);
  connect(Image1, &PictureBox::MouseMoved, this,
          [this](int x, int y) { viewer_.Image1MouseMove(x, y); });
  label("AmplitudeLabel", UiText::tr("Current amplitude"), 240, 352, 82, 13);
  label("PhaseLabel", UiText::tr("Current phase"), 240, 320, 66, 13);
  label("Label4", UiText::tr("Band per X"), 376, 96, 53, 13);
  label("Label5", UiText::tr("Band per Y"), 440, 96, 53, 13);
  label("Label1", UiText::tr("-View mode-"), 296, 48, 58, 13);
  label("Label6", UiText::tr("Pi/120 Rad"), 336, 16, 55, 13);
  auto* bevel = new QFrame(surface);
  bevel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  Place(bevel, "Bevel1", 280, 0, 265, 281);
  Image2 = picture("Image2", 64, 312, orvanel::kLegendSize);
  connect(Image2, &PictureBox::MouseMoved, this,
          [this](int x, int y) { viewer_.Image2MouseMove(x, y); });
  label("Label7", UiText::tr("Current phase"), 448, 16, 66, 13);
  radio(View::RbPalette, "FNN", UiText::tr("RB phase palette"), 292, 168, 105, 25);
  radio(View::ZeroLines, "NulLine", UiText::tr("Re, Im zero lines"), 292, 192, 113, 25);
  radio(View::UvPalette, "UVcolor", UiText::tr("UV phase palette"), 292, 215, 113, 33);
  radio(View::YuvPalette, "YUVcolor", UiText::tr("YUV amplitude-phase palette"), 292, 249, 161, 22);
  radio(View::Dynamic, "Dynam", UiText::tr("Dynamic phase"), 292, 135, 113, 33);
  radio(View::Hologram, "Hologram", UiText::tr("Hologram"), 292, 103, 77, 33);
  Play = button("Play", UiText::tr("Move"), 392, 144, 49, 18, [this] { viewer_.PlayClick(); });
  radio(View::Intensity, "Intensity", UiText::tr("Intensity"), 292, 72, 69, 25);
  Stop = button("Stop", UiText::tr("Stop/Step"), 448, 144, 65, 18, [this] { viewer_.StopClick(); });
  AmplitudeEdit = new QLineEdit(surface);
  Place(AmplitudeEdit, "AmplitudeEdit", 168, 352, 65, 21);
  PhaseEdit = new QLineEdit(surface);
  Place(PhaseEdit, "PhaseEdit", 168, 320, 65, 21);
  // Both boxes only tell what is under the pointer.
  for (QLineEdit* readout : {AmplitudeEdit, PhaseEdit}) {
    readout->setReadOnly(true);
    QPalette black = readout->palette();
    black.setColor(QPalette::Text, Qt::black);
    readout->setPalette(black);
  }
  HolX = holSpin("HolX", 376, 112, [this](int v) { viewer_.SetHolX(v); });
  HolY = holSpin("HolY", 440, 112, [this](int v) { viewer_.SetHolY(v); });
  HolUpdate = button("HolUpdate", UiText::tr("Update"), 488, 112, 41, 20,
                     [this] { viewer_.HologramClick(); });
  Phase = new PhaseSpinBox(surface);
  Place(Phase, "Phase", 288, 8, 41, 22);
  connect(Phase, &PhaseSpinBox::TextChanged, this,
          [this](const QString& text) { viewer_.SetPhaseText(text.toStdString()); });
  connect(Phase, &PhaseSpinBox::TypingEnded, this, [this] { viewer_.EndPhaseTyping(); });
  connect(Phase, &PhaseSpinBox::Stepped, this, [this](int steps) { viewer_.StepPhase(steps); });
  Aplly = button("Aplly", UiText::tr("Apply"), 400, 8, 41, 25, [this] { viewer_.ApllyClick(); });
  label("StaticText1", UiText::tr("Complex field"), 104, 0, 66, 17);
  label("StaticText2", UiText::tr("Legend with one helical dislocation"), 8, 288, 169, 17);
  Re2 = checkBox("Re2", QString::fromUtf8(kSquareCaptionRe), 376, 72, 97, 17,
                 [this](bool v) { viewer_.SetRe2(v); });
  Im2 = checkBox("Im2", QString::fromUtf8(kSquareCaptionIm), 432, 72, 57, 17,
                 [this](bool v) { viewer_.SetIm2(v); });
  QFont squareFont = font;
  squareFont.setPixelSize(kSquareFontPixels);
  Re2->setFont(squareFont);
  Im2->setFont(squareFont);
  label("Adit", UiText::tr("Additional"), 400, 48, 50, 17);
  CheckBox1 = checkBox("CheckBox1", UiText::tr("Mathcad compatibility mode"), 392, 328, 153, 17,
                       [this](bool v) { viewer_.SetCheckBox1(v); });

  surface->setFont(FittingFont(font));
  for (QLabel* l : surface->findChildren<QLabel*>(Qt::FindDirectChildrenOnly)) {
    l->resize(std::max(l->minimumWidth(), l->sizeHint().width()), l->height());
  }

  QWidget* previous = nullptr;
  for (const char* name : {"FNN", "NulLine", "UVcolor", "YUVcolor", "Dynam", "Hologram", "Play",
                           "Intensity", "Stop", "AmplitudeEdit", "PhaseEdit", "HolX", "HolY",
                           "HolUpdate", "Phase", "Aplly", "Re2", "Im2", "CheckBox1"}) {
    auto* next = surface->findChild<QWidget*>(name, Qt::FindDirectChildrenOnly);
    if (previous) setTabOrder(previous, next);
    previous = next;
  }
}

// The captions were laid out for a narrow bitmap font. A wider desktop font keeps its height and
// is condensed until every caption fits beside its indicator.
QFont TForm1::FittingFont(QFont font) const {
  const QStyle* style = QApplication::style();
  const int radioIndent = style->pixelMetric(QStyle::PM_ExclusiveIndicatorWidth) +
                          style->pixelMetric(QStyle::PM_RadioButtonLabelSpacing) + 2;
  const int checkIndent = style->pixelMetric(QStyle::PM_IndicatorWidth) +
                          style->pixelMetric(QStyle::PM_CheckBoxLabelSpacing) + 2;
  std::vector<std::pair<const QAbstractButton*, int>> captions;
  for (const QRadioButton* b : viewButtons_) captions.emplace_back(b, b->width() - radioIndent);
  // Move lies over the right end of the Dynamic phase button.
  const QRadioButton* dynam = viewButtons_[Index(View::Dynamic)];
  captions.emplace_back(dynam, Play->x() - dynam->x() - radioIndent);
  captions.emplace_back(CheckBox1, CheckBox1->width() - checkIndent);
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

void TForm1::CreateMenu() {
  QMenu* file1 = menuBar()->addMenu(UiText::tr("&File"));
  file1->setObjectName("file1");
  const auto item = [](QMenu* menu, const char* name, const QString& caption) {
    QAction* action = menu->addAction(caption);
    action->setObjectName(name);
    return action;
  };
  save1 = item(file1, "save1", UiText::tr("&Save…"));
  save1->setShortcut(QKeySequence::Save);
  connect(save1, &QAction::triggered, this, &TForm1::save1Click);
  QAction* open1 = item(file1, "open1", UiText::tr("&Open…"));
  open1->setShortcut(QKeySequence::Open);
  connect(open1, &QAction::triggered, this, &TForm1::open1Click);
  connect(item(file1, "N1", UiText::tr("Open Re, Im…")), &QAction::triggered, this,
          &TForm1::N1Click);
  file1->addSeparator()->setObjectName("Exit1");
  QAction* exit2 = item(file1, "Exit2", UiText::tr("E&xit"));
  exit2->setShortcut(QKeySequence::Quit);
  connect(exit2, &QAction::triggered, this, &TForm1::Exit2Click);

  QMenu* options1 = menuBar()->addMenu(UiText::tr("&Options"));
  options1->setObjectName("options1");
  MarkVortices = item(options1, "MarkVortices", UiText::tr("Mark &vortices"));
  MarkVortices->setCheckable(true);
  connect(MarkVortices, &QAction::toggled, this, [this](bool on) { viewer_.SetMarkVortices(on); });

  QMenu* help1 = menuBar()->addMenu(UiText::tr("&Help"));
  help1->setObjectName("help1");
  connect(item(help1, "legend1", UiText::tr("&Legend…")), &QAction::triggered, this,
          &TForm1::ShowLegendHelp);
  help1->addSeparator()->setObjectName("about1");
  connect(item(help1, "About2", UiText::tr("&About")), &QAction::triggered, this,
          &TForm1::About2Click);
}

void TForm1::CreateDialogs() {
  OpenDialog1 = [this] {
    return ChosenPath(
        QFileDialog::getOpenFileName(this, UiText::tr("Open field"), QString(), OpenFilters()));
  };
  OpenDialog2 = [this] {
    return ChosenPath(QFileDialog::getOpenFileName(this, UiText::tr("Open Re, Im tables"),
                                                   QString(), UiText::tr("Real part (*.Re *.re)")));
  };
  SaveDialog1 = [this] { return SavePictureDialog(this).Run(); };
  ShowMessage = [this](const QString& text) {
    // Not modal to the program: the handler that failed has already run to its end.
    auto* box = new QMessageBox(QMessageBox::Critical, "Orvanel", text, QMessageBox::Ok, this);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
  };
}

// A line under the picture for what a load had to say: a field that loaded is already on screen,
// so a note blocks nothing and stays until the next load. A note about odd tables comes with a
// warning sign; one about what is normal (LF line ends) is a quiet grey line.
void TForm1::CreateNoteLine() {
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

bool TForm1::FormCreate(const std::optional<std::string>& commandLineFile,
                        const std::string& shownName, bool inBackground) {
  if (inBackground && commandLineFile) {
    orvanel::OpenRequest request = viewer_.RequestToOpen(*commandLineFile);
    request.shownName = shownName;
    loader_->Open(request, orvanel::OpenedBy::kStart);
    return true;
  }
  return viewer_.FormCreate(commandLineFile, orvanel::UnknownContent::kMap, shownName);
}

void TForm1::CreateScrnFrm() {
  if (!scrnFrm_) scrnFrm_ = new TScrnFrm(viewer_.Tables(), this);
}

void TForm1::open1Click() {
  if (const std::optional<std::string> path = OpenDialog1 ? OpenDialog1() : std::nullopt)
    loader_->Open(viewer_.RequestToOpen(*path), orvanel::OpenedBy::kMenu);
}

void TForm1::N1Click() {
  if (const std::optional<std::string> picked = OpenDialog2 ? OpenDialog2() : std::nullopt)
    loader_->Open(viewer_.RequestToOpenTables(*picked), orvanel::OpenedBy::kMenu);
}

void TForm1::save1Click() { viewer_.save1Click(SaveDialog1); }

void TForm1::Exit2Click() { close(); }

void TForm1::About2Click() {
  CreateScrnFrm();
  scrnFrm_->show();
  scrnFrm_->raise();
}

// How to read the legend and the views, beside the window: it blocks nothing.
void TForm1::ShowLegendHelp() {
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

void TForm1::dragEnterEvent(QDragEnterEvent* event) {
  if (!DroppedField(event->mimeData()).isEmpty()) event->acceptProposedAction();
}

void TForm1::dropEvent(QDropEvent* event) {
  const QString path = DroppedField(event->mimeData());
  if (path.isEmpty()) return;
  event->acceptProposedAction();
  if (const std::optional<std::string> name = ChosenPath(path))
    loader_->Open(viewer_.RequestToOpen(*name), orvanel::OpenedBy::kMenu);
}

void TForm1::Sync() {
  // While marking, the title also tells what the marks count; the specified controls stay put.
  std::string title = viewer_.Caption;
  if (viewer_.MarkVortices) title += " \u2014 " + viewer_.VortexSummary();
  setWindowTitle(QString::fromStdString(title));
  save1->setEnabled(viewer_.Store.MapLoaded);
  if (MarkVortices->isChecked() != viewer_.MarkVortices) {
    const QSignalBlocker block(MarkVortices);
    MarkVortices->setChecked(viewer_.MarkVortices);
  }
  for (std::size_t i = 0; i < viewButtons_.size(); ++i) {
    const QSignalBlocker block(viewButtons_[i]);
    viewButtons_[i]->setChecked(viewer_.CheckedView == View(i));
  }
  for (auto [box, checked] : {std::pair{Re2, viewer_.Re2}, std::pair{Im2, viewer_.Im2},
                              std::pair{CheckBox1, viewer_.CheckBox1}}) {
    const QSignalBlocker block(box);
    box->setChecked(checked);
  }
  for (auto [spin, value] : {std::pair{HolX, viewer_.HolX}, std::pair{HolY, viewer_.HolY}}) {
    // Only a real change: rewriting the text would spoil a number being typed.
    if (spin->value() == value) continue;
    const QSignalBlocker block(spin);
    spin->setValue(value);
  }
  Phase->ShowText(QString::fromStdString(viewer_.PhaseText));
  // The readout boxes show the viewer's texts.
  for (auto [edit, text] : {std::pair{AmplitudeEdit, &viewer_.AmplitudeEditText},
                            std::pair{PhaseEdit, &viewer_.PhaseEditText}}) {
    const QString q = ReadoutText(*text);
    if (edit->text() != q) {
      edit->setText(q);
      FitReadout(edit);
      edit->setCursorPosition(0);
    }
  }
  if (viewer_.Timer1Enabled && !Timer1->isActive()) Timer1->start();
  if (!viewer_.Timer1Enabled && Timer1->isActive()) Timer1->stop();
}

void TForm1::PictureShown(PictureControl control) {
  if (control == PictureControl::Image1) {
    Image1->SetPicture(viewer_.Image1HasPicture ? orvanel::ToQImage(viewer_.Image1Picture)
                                                : QImage());
  } else {
    Image2->SetPicture(viewer_.Image2HasPicture ? orvanel::ToQImage(viewer_.Image2Picture)
                                                : QImage());
  }
}

void TForm1::RepaintImage1Now() { Image1->repaint(); }

void TForm1::StateChanged() { Sync(); }

void TForm1::ShowError(const std::string& message) {
  if (ShowMessage) ShowMessage(QString::fromStdString(message));
}

void TForm1::ShowNote(const std::string& note) {
  const QString text = QString::fromStdString(note);
  const bool routine = orvanel::IsRoutineNote(note);
  noteIcon_->setVisible(!text.isEmpty() && !routine);
  QPalette palette = noteLine_->parentWidget()->palette();
  if (routine) palette.setColor(QPalette::WindowText, palette.color(QPalette::PlaceholderText));
  noteLine_->setPalette(palette);
  noteLine_->setToolTip(text);
  const QString line = QString(text).replace('\n', "   ");
  noteLine_->setText(noteLine_->fontMetrics().elidedText(line, Qt::ElideRight, kClientWidth - 40));
}
