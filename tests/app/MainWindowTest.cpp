// The main window's binding: start-up state, the view buttons, the animation controls and the
// phase offset box, each checked against a viewer driven directly.

#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QDockWidget>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QRadioButton>
#include <QSpinBox>
#include <QTranslator>
#include <memory>

#include "WindowFixture.h"
#include "app/ColourBarDock.h"
#include "app/UiText.h"
#include "render/ColourBar.h"

namespace orvanel::test {

namespace {

// The views a click changes to: all but the intensity view, checked at start.
std::vector<ViewEntry> ViewsToClick() {
  std::vector<ViewEntry> views;
  for (const ViewEntry& entry : Views())
    if (entry.view != View::Intensity) views.push_back(entry);
  return views;
}

}  // namespace

void PrintTo(const ViewEntry& entry, std::ostream* os) { *os << entry.name; }

TEST_F(WindowTest, OpensInTheStartStateWithTheClassicClientArea) {
  form.Start(std::nullopt);
  EXPECT_EQ(form.windowTitle(), " Orvanel");
  // The controls' surface opens at its classic size, every control at its classic place on it;
  // the window may grow from there, but not shrink.
  QWidget* surface = Control("windowSurface");
  const auto placed = [surface](const QWidget* control) {
    return QRect(control->mapTo(surface, QPoint(0, 0)), control->size());
  };
  EXPECT_EQ(surface->size(), QSize(MainWindow::kClientWidth, MainWindow::kClientHeight));
  EXPECT_EQ(surface->minimumSizeHint(), surface->size());
  EXPECT_GT(form.maximumSize().width(), form.minimumSize().width());
  EXPECT_GT(form.maximumSize().height(), form.minimumSize().height());
  // A radio button for every view, as its row of the table says.
  for (const ViewEntry& entry : Views()) {
    const auto* button = Control<QRadioButton>(entry.objectName);
    EXPECT_EQ(button->isChecked(), entry.view == View::Intensity) << entry.name;
    EXPECT_EQ(button->text(), entry.caption);
    EXPECT_EQ(placed(button), QRect(292 + entry.button.indent, entry.button.top, entry.button.width,
                                    entry.button.height))
        << entry.name;
  }
  EXPECT_TRUE(Control<QCheckBox>("re2Box")->isChecked());
  EXPECT_TRUE(Control<QCheckBox>("im2Box")->isChecked());
  EXPECT_FALSE(Control<QCheckBox>("mathcadBox")->isChecked());
  EXPECT_EQ(Control<QCheckBox>("re2Box")->text(), QString::fromUtf8("Re\u00B2+"));
  EXPECT_EQ(Control<QSpinBox>("holXBox")->value(), 0);
  EXPECT_EQ(Control<QSpinBox>("holYBox")->value(), 20);
  EXPECT_EQ(Control<QAbstractSpinBox>("phaseBox")->text(), "0");
  EXPECT_EQ(Control<QLineEdit>("amplitudeReadout")->text(), "out of zone");
  EXPECT_EQ(Control<QLineEdit>("phaseReadout")->text(), "out of zone");
  EXPECT_TRUE(Control<QLineEdit>("phaseReadout")->isReadOnly());
  EXPECT_TRUE(Control<QLineEdit>("amplitudeReadout")->isReadOnly());
  EXPECT_FALSE(AnimationTimer()->isActive());
  EXPECT_EQ(AnimationTimer()->interval(), 100);
  EXPECT_TRUE(Control<PictureBox>("fieldPicture")->Picture().isNull());
  EXPECT_TRUE(Control<PictureBox>("legendPicture")->Picture().isNull());
  EXPECT_EQ(placed(Control<QWidget>("fieldPicture")), QRect(8, 24, 256, 256));
  EXPECT_EQ(placed(Control<QWidget>("legendPicture")), QRect(64, 312, 65, 65));
  for (const auto& [name, place] :
       {std::pair{"phaseBox", QRect(288, 8, 41, 22)}, std::pair{"holYBox", QRect(440, 112, 41, 22)},
        std::pair{"amplitudeReadout", QRect(168, 352, 65, 21)},
        std::pair{"mathcadBox", QRect(392, 328, 153, 17)}})
    EXPECT_EQ(placed(Control(name)), place) << name;

  // Clicking the checked button runs nothing: still no picture.
  Click("intensityButton");
  EXPECT_TRUE(Control<PictureBox>("fieldPicture")->Picture().isNull());
}

TEST_F(WindowTest, CaptionsAreSpelledOutAndDialogItemsEndInAnEllipsis) {
  EXPECT_EQ(Control<QLabel>("additionalLabel")->text(), "Additional");
  EXPECT_EQ(Control<QRadioButton>("zeroLinesButton")->text(), "Re, Im zero lines");
  for (const char* item : {"saveAction", "openAction", "openTablesAction", "legendHelpAction"})
    EXPECT_TRUE(MenuItem(item)->text().endsWith(QString::fromUtf8("\u2026"))) << item;
  for (const char* item : {"quitAction", "aboutAction", "markVorticesAction"})
    EXPECT_FALSE(MenuItem(item)->text().endsWith(QString::fromUtf8("\u2026"))) << item;
}

TEST_F(WindowTest, HelpLegendExplainsTheLegendBesideTheWindow) {
  MenuItem("legendHelpAction")->trigger();
  auto* help = form.findChild<QMessageBox*>("legendHelp");
  ASSERT_NE(help, nullptr);
  EXPECT_TRUE(help->isVisible());
  EXPECT_FALSE(help->isModal());
  for (const char* words : {"charge +1", "counter-clockwise", "Hologram", "zero lines"})
    EXPECT_TRUE(help->text().contains(words)) << words;
  MenuItem("legendHelpAction")->trigger();
  EXPECT_EQ(form.findChildren<QMessageBox*>("legendHelp").size(), 1);
}

TEST_F(WindowTest, FocusFollowsTheOrderOfTheControls) {
  // The view buttons top to bottom, then the rest through the panel.
  std::vector<QString> order;
  for (const ViewEntry& entry : Views()) order.push_back(entry.objectName);
  for (const char* name :
       {"playButton", "stepStopButton", "amplitudeReadout", "phaseReadout", "holXBox", "holYBox",
        "hologramUpdateButton", "phaseBox", "applyButton", "re2Box", "im2Box", "mathcadBox"})
    order.push_back(name);
  std::vector<QString> seen;
  QWidget* w = Control(Views().front().objectName);
  do {
    if (std::find(order.begin(), order.end(), w->objectName()) != order.end() &&
        std::find(seen.begin(), seen.end(), w->objectName()) == seen.end()) {
      seen.push_back(w->objectName());
    }
    w = w->nextInFocusChain();
  } while (w != Control(Views().front().objectName));
  EXPECT_EQ(seen, order);
}

// The parameter base first: behind the large window fixture it would lie too far from the start
// of the object for the sanitizer's type check.
class ViewButtonTest : public ::testing::WithParamInterface<ViewEntry>, public WindowTest {};

TEST_P(ViewButtonTest, DrawsItsView) {
  StartWith(WriteFixtureMap());
  Click(GetParam().objectName);
  reference.CheckView(GetParam().view);

  EXPECT_TRUE(Control<QRadioButton>(GetParam().objectName)->isChecked());
  EXPECT_FALSE(Control<QRadioButton>("intensityButton")->isChecked());
  EXPECT_EQ(AnimationTimer()->isActive(), GetParam().animated);
  EXPECT_TRUE(Shows("fieldPicture", reference.FieldPicture()));
  EXPECT_TRUE(Shows("legendPicture", reference.LegendPicture()));
}

INSTANTIATE_TEST_SUITE_P(Views, ViewButtonTest, ::testing::ValuesIn(ViewsToClick()),
                         [](const auto& info) { return std::string(info.param.objectName); });

TEST_F(WindowTest, ButtonsCheckTheirViewByTheRadioButtonRule) {
  StartWith(WriteFixtureMap());
  // Move from the intensity view checks Dynamic phase, which starts the animation.
  Click("playButton");
  EXPECT_TRUE(Control<QRadioButton>("dynamicButton")->isChecked());
  EXPECT_TRUE(AnimationTimer()->isActive());
  // Update from another view checks Hologram, which stops it and draws the hologram.
  Click("hologramUpdateButton");
  reference.UpdateHologram();
  EXPECT_TRUE(Control<QRadioButton>("hologramButton")->isChecked());
  EXPECT_FALSE(Control<QRadioButton>("dynamicButton")->isChecked());
  EXPECT_FALSE(AnimationTimer()->isActive());
  EXPECT_TRUE(Shows("fieldPicture", reference.FieldPicture()));
  // The tilt boxes feed the hologram.
  Control<QSpinBox>("holXBox")->setValue(7);
  Click("hologramUpdateButton");
  reference.SetHolX(7);
  reference.UpdateHologram();
  EXPECT_TRUE(Shows("fieldPicture", reference.FieldPicture()));
}

TEST_F(WindowTest, MoveAndStopStepShowEachFrameOneTickLate) {
  StartWith(WriteFixtureMap());
  Click("playButton");
  reference.PlayAnimation();
  // The frame painted by Move is in the raster, not yet on screen.
  EXPECT_TRUE(Shows("fieldPicture", reference.FieldPicture()));
  EXPECT_FALSE(Shows("fieldPicture", viewer.Rasters().field));

  for (int tick = 0; tick < 3; ++tick) {
    const FieldRaster painted = viewer.Rasters().field;
    const LegendRaster paintedLegend = viewer.Rasters().legend;
    Tick();
    EXPECT_TRUE(Shows("fieldPicture", painted));
    EXPECT_TRUE(Shows("legendPicture", paintedLegend));
    EXPECT_TRUE(AnimationTimer()->isActive());
  }

  const FieldRaster painted = viewer.Rasters().field;
  Click("stepStopButton");
  EXPECT_FALSE(AnimationTimer()->isActive());
  EXPECT_TRUE(Shows("fieldPicture", painted));
  // Move in the stopped dynamic view adds one frame and leaves the timer off.
  const FieldRaster next = viewer.Rasters().field;
  Click("playButton");
  EXPECT_FALSE(AnimationTimer()->isActive());
  EXPECT_TRUE(Shows("fieldPicture", next));
}

TEST_F(WindowTest, PhaseBoxKeepsTypedNumbersAndWrapsThemWhenTheTypingEnds) {
  MenuItem("legacyStepsAction")->trigger();
  auto* phase = Control<QAbstractSpinBox>("phaseBox");
  auto* edit = phase->findChild<QLineEdit*>();
  const auto type = [&](const char* text) {
    edit->selectAll();
    QTest::keyClicks(phase, text);
    return phase->text();
  };
  EXPECT_EQ(type("300"), "300");
  QTest::keyClick(phase, Qt::Key_Return);
  EXPECT_EQ(phase->text(), "60");
  EXPECT_EQ(type("-10"), "-10");
  QTest::keyClick(phase, Qt::Key_Enter);
  EXPECT_EQ(phase->text(), "230");
  EXPECT_EQ(type("12.x-"), "12");  // only a sign first, then digits
  EXPECT_EQ(type("-"), "-");
  QFocusEvent leave(QEvent::FocusOut, Qt::TabFocusReason);
  QApplication::sendEvent(phase, &leave);
  EXPECT_EQ(phase->text(), "0");
  EXPECT_EQ(viewer.PhaseBoxText(), "0");
  // The arrows wrap at the ends of the turn, from what the typing comes to.
  type("239");
  QTest::keyClick(phase, Qt::Key_Up);
  EXPECT_EQ(phase->text(), "0");
  QTest::keyClick(phase, Qt::Key_Down);
  EXPECT_EQ(phase->text(), "239");
  type("-5");
  QTest::keyClick(phase, Qt::Key_Up);
  EXPECT_EQ(phase->text(), "236");
}

// Options, Phase units: the box takes and shows the unit chosen, its label names it.
TEST_F(WindowTest, PhaseUnitsSetTheBoxAndItsLabel) {
  auto* phase = Control<QAbstractSpinBox>("phaseBox");
  auto* label = Control<QLabel>("phaseUnitLabel");
  EXPECT_TRUE(MenuItem("radiansAction")->isChecked());
  EXPECT_EQ(label->text(), "radians");
  MenuItem("degreesAction")->trigger();
  EXPECT_EQ(viewer.PhaseUnits(), PhaseUnit::kDegrees);
  EXPECT_EQ(label->text(), "degrees");
  EXPECT_EQ(phase->text(), "0.0");
  phase->findChild<QLineEdit*>()->selectAll();
  QTest::keyClicks(phase, "-45.x5");  // one point, digits
  EXPECT_EQ(phase->text(), "-45.5");
  QTest::keyClick(phase, Qt::Key_Return);
  EXPECT_EQ(phase->text(), "-45.0");  // the nearest step, -30 of 240
  MenuItem("radiansAction")->trigger();
  EXPECT_EQ(phase->text(), "-0.785");
  MenuItem("legacyStepsAction")->trigger();
  EXPECT_EQ(phase->text(), "210");
  EXPECT_EQ(label->text(), "Pi/120 Rad");
}

// Options, Intensity scale: the viewer's scale, the picture drawn again.
TEST_F(WindowTest, IntensityScaleItemsSetTheViewersScale) {
  EXPECT_TRUE(MenuItem("linearScaleAction")->isChecked());
  MenuItem("logScaleAction")->trigger();
  EXPECT_EQ(viewer.Scale().kind, ScaleKind::kLog);
  EXPECT_TRUE(MenuItem("logScaleAction")->isChecked());
  viewer.SetScale({});
  EXPECT_TRUE(MenuItem("linearScaleAction")->isChecked());
}

// Options, Colour bar: the dock beside the picture, with the key of the checked view on the
// viewer's scale, drawn again as either changes.
TEST_F(WindowTest, ColourBarFollowsTheCheckedViewAndTheScale) {
  auto* dock = form.findChild<QDockWidget*>("colourBarDock");
  auto* bar = form.findChild<ColourBarWidget*>("colourBar");
  ASSERT_TRUE(dock && bar);
  EXPECT_TRUE(dock->isHidden());
  MenuItem("colourBarAction")->trigger();
  EXPECT_FALSE(dock->isHidden());
  // Wide enough for its whole title.
  EXPECT_GT(dock->widget()->minimumWidth(),
            dock->fontMetrics().horizontalAdvance(dock->windowTitle()));
  const auto key = [](View view, const IntensityScale& scale) {
    FieldRaster raster(kColourBarWidth, kFieldSize);
    DrawColourBar(raster, 0, kColourBarWidth, view, scale);
    return ToQImage(raster);
  };
  EXPECT_EQ(bar->Picture(), key(View::Intensity, {}));
  MenuItem("logScaleAction")->trigger();
  EXPECT_EQ(bar->Picture(), key(View::Intensity, viewer.Scale()));
  EXPECT_NE(bar->Picture(), key(View::Intensity, {}));
  StartWith(WriteFixtureMap());
  Click("complexViewButton");
  EXPECT_EQ(bar->Picture(), key(View::Complex, viewer.Scale()));
  MenuItem("colourBarAction")->trigger();
  EXPECT_TRUE(dock->isHidden());
}

// With a Russian system language the scale, unit, colour bar and stack scale items and the new
// views' buttons speak Russian.
TEST(WindowInRussian, TheDisplayOptionsAndNewViewsAreTranslated) {
  const std::vector<QTranslator*> installed =
      InstallTranslations(qApp, QLocale(QLocale::Russian, QLocale::Russia));
  ASSERT_FALSE(installed.empty());
  Viewer viewer;
  auto form = std::make_unique<MainWindow>(viewer);
  const std::pair<const char*, const char*> items[] = {
      {"logScaleAction", "Лога&рифмическая (дБ)"},
      {"radiansAction", "&Радианы (-π, π]"},
      {"colourBarAction", "&Цветовая шкала"},
      {"stackScaleAction", "Масштаб по &всему стеку"}};
  for (const auto& [name, text] : items)
    EXPECT_EQ(form->findChild<QAction*>(name)->text(), QString::fromUtf8(text)) << name;
  EXPECT_EQ(form->findChild<QRadioButton*>("phaseViewButton")->text(), QString::fromUtf8("Фаза"));
  EXPECT_EQ(form->findChild<QDockWidget*>("colourBarDock")->windowTitle(),
            QString::fromUtf8("Цветовая шкала"));
  form.reset();
  for (QTranslator* translator : installed) {
    QCoreApplication::removeTranslator(translator);
    delete translator;
  }
}

TEST_F(WindowTest, ApplyTurnsTheFieldAndRedrawsTheCheckedView) {
  StartWith(WriteFixtureMap());
  MenuItem("legacyStepsAction")->trigger();
  reference.SetPhaseUnit(PhaseUnit::kSteps);
  Click("yuvPaletteButton");
  auto* phase = Control<QAbstractSpinBox>("phaseBox");
  phase->findChild<QLineEdit*>()->selectAll();
  QTest::keyClicks(phase, "60");
  Click("applyButton");

  reference.CheckView(View::YuvPalette);
  reference.SetPhaseBoxText("6");
  reference.SetPhaseBoxText("60");
  reference.ApplyPhaseOffset();
  EXPECT_EQ(viewer.Store().phaseOffset, 60);
  EXPECT_TRUE(Shows("fieldPicture", reference.FieldPicture()));
  EXPECT_TRUE(Shows("legendPicture", reference.LegendPicture()));

  // Apply takes a typed number as it wraps, and shows it so.
  phase->findChild<QLineEdit*>()->selectAll();
  QTest::keyClicks(phase, "-10");
  Click("applyButton");
  EXPECT_EQ(phase->text(), "230");
  EXPECT_EQ(viewer.Store().phaseOffset, 230);

  // Apply in the running dynamic view stops the animation.
  Click("dynamicButton");
  EXPECT_TRUE(AnimationTimer()->isActive());
  Click("applyButton");
  EXPECT_FALSE(AnimationTimer()->isActive());
  EXPECT_TRUE(Control<QRadioButton>("dynamicButton")->isChecked());
}

TEST_F(WindowTest, IntensityBoxesSwitchTheirTerm) {
  StartWith(WriteFixtureMap());
  Click("re2Box");
  reference.SetRe2(false);
  EXPECT_FALSE(viewer.Re2());
  EXPECT_TRUE(Shows("fieldPicture", reference.FieldPicture()));
  Click("im2Box");
  Click("re2Box");
  reference.SetIm2(false);
  reference.SetRe2(true);
  EXPECT_TRUE(Shows("fieldPicture", reference.FieldPicture()));
  Click("mathcadBox");
  EXPECT_TRUE(viewer.MathcadMode());
}

}  // namespace orvanel::test
