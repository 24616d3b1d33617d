// The main window's binding: start-up state, the view buttons, the animation controls and the
// phase offset box, each checked against a viewer driven directly.

#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QRadioButton>
#include <QSpinBox>

#include "WindowFixture.h"

using orvanel::View;

namespace {

struct ViewCase {
  const char* name;
  View button;
};

const ViewCase kViews[] = {
    {"Hologram", View::Hologram}, {"Dynam", View::Dynamic},     {"FNN", View::RbPalette},
    {"NulLine", View::ZeroLines}, {"UVcolor", View::UvPalette}, {"YUVcolor", View::YuvPalette},
};

void PrintTo(const ViewCase& view, std::ostream* os) { *os << view.name; }

}  // namespace

TEST_F(WindowTest, OpensInTheStartStateWithTheFixedClientArea) {
  form.Start(std::nullopt);
  EXPECT_EQ(form.windowTitle(), " Orvanel");
  EXPECT_EQ(form.centralWidget()->size(), QSize(TForm1::kClientWidth, TForm1::kClientHeight));
  EXPECT_EQ(form.minimumSize(), form.maximumSize());
  for (const char* name :
       {"Intensity", "Hologram", "Dynam", "FNN", "NulLine", "UVcolor", "YUVcolor"}) {
    EXPECT_EQ(Control<QRadioButton>(name)->isChecked(), std::string(name) == "Intensity") << name;
  }
  EXPECT_TRUE(Control<QCheckBox>("Re2")->isChecked());
  EXPECT_TRUE(Control<QCheckBox>("Im2")->isChecked());
  EXPECT_FALSE(Control<QCheckBox>("CheckBox1")->isChecked());
  EXPECT_EQ(Control<QCheckBox>("Re2")->text(), QString::fromUtf8("Re\u00B2+"));
  EXPECT_EQ(Control<QSpinBox>("HolX")->value(), 0);
  EXPECT_EQ(Control<QSpinBox>("HolY")->value(), 20);
  EXPECT_EQ(Control<QAbstractSpinBox>("Phase")->text(), "0");
  EXPECT_EQ(Control<QLineEdit>("AmplitudeEdit")->text(), "out of zone");
  EXPECT_EQ(Control<QLineEdit>("PhaseEdit")->text(), "out of zone");
  EXPECT_TRUE(Control<QLineEdit>("PhaseEdit")->isReadOnly());
  EXPECT_TRUE(Control<QLineEdit>("AmplitudeEdit")->isReadOnly());
  EXPECT_FALSE(Timer1()->isActive());
  EXPECT_EQ(Timer1()->interval(), 100);
  EXPECT_TRUE(Control<PictureBox>("Image1")->Picture().isNull());
  EXPECT_TRUE(Control<PictureBox>("Image2")->Picture().isNull());
  EXPECT_EQ(Control<QWidget>("Image1")->geometry(), QRect(8, 24, 256, 256));
  EXPECT_EQ(Control<QWidget>("Image2")->geometry(), QRect(64, 312, 65, 65));

  // Clicking the checked button runs nothing: still no picture.
  Click("Intensity");
  EXPECT_TRUE(Control<PictureBox>("Image1")->Picture().isNull());
}

TEST_F(WindowTest, CaptionsAreSpelledOutAndDialogItemsEndInAnEllipsis) {
  EXPECT_EQ(Control<QLabel>("Adit")->text(), "Additional");
  EXPECT_EQ(Control<QRadioButton>("NulLine")->text(), "Re, Im zero lines");
  for (const char* item : {"save1", "open1", "N1", "legend1"})
    EXPECT_TRUE(MenuItem(item)->text().endsWith(QString::fromUtf8("\u2026"))) << item;
  for (const char* item : {"Exit2", "About2", "MarkVortices"})
    EXPECT_FALSE(MenuItem(item)->text().endsWith(QString::fromUtf8("\u2026"))) << item;
}

TEST_F(WindowTest, HelpLegendExplainsTheLegendBesideTheWindow) {
  MenuItem("legend1")->trigger();
  auto* help = form.findChild<QMessageBox*>("legendHelp");
  ASSERT_NE(help, nullptr);
  EXPECT_TRUE(help->isVisible());
  EXPECT_FALSE(help->isModal());
  for (const char* words : {"charge +1", "counter-clockwise", "Hologram", "zero lines"})
    EXPECT_TRUE(help->text().contains(words)) << words;
  MenuItem("legend1")->trigger();
  EXPECT_EQ(form.findChildren<QMessageBox*>("legendHelp").size(), 1);
}

TEST_F(WindowTest, FocusFollowsTheOrderOfTheControls) {
  const std::vector<QString> order = {
      "FNN",       "NulLine", "UVcolor",       "YUVcolor",  "Dynam",    "Hologram", "Play",
      "Intensity", "Stop",    "AmplitudeEdit", "PhaseEdit", "HolX",     "HolY",     "HolUpdate",
      "Phase",     "Aplly",   "Re2",           "Im2",       "CheckBox1"};
  std::vector<QString> seen;
  QWidget* w = Control("FNN");
  do {
    if (std::find(order.begin(), order.end(), w->objectName()) != order.end() &&
        std::find(seen.begin(), seen.end(), w->objectName()) == seen.end()) {
      seen.push_back(w->objectName());
    }
    w = w->nextInFocusChain();
  } while (w != Control("FNN"));
  EXPECT_EQ(seen, order);
}

// The parameter base first: behind the large window fixture it would lie too far from the start
// of the object for the sanitizer's type check.
class ViewButtonTest : public ::testing::WithParamInterface<ViewCase>, public WindowTest {};

TEST_P(ViewButtonTest, DrawsItsView) {
  StartWith(WriteFixtureMap());
  Click(GetParam().name);
  reference.CheckView(GetParam().button);

  EXPECT_TRUE(Control<QRadioButton>(GetParam().name)->isChecked());
  EXPECT_FALSE(Control<QRadioButton>("Intensity")->isChecked());
  EXPECT_EQ(Timer1()->isActive(), GetParam().button == View::Dynamic);
  EXPECT_TRUE(Shows("Image1", reference.FieldPicture()));
  EXPECT_TRUE(Shows("Image2", reference.LegendPicture()));
}

INSTANTIATE_TEST_SUITE_P(Views, ViewButtonTest, ::testing::ValuesIn(kViews),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(WindowTest, ButtonsCheckTheirViewByTheRadioButtonRule) {
  StartWith(WriteFixtureMap());
  // Move from the intensity view checks Dynamic phase, which starts the animation.
  Click("Play");
  EXPECT_TRUE(Control<QRadioButton>("Dynam")->isChecked());
  EXPECT_TRUE(Timer1()->isActive());
  // Update from another view checks Hologram, which stops it and draws the hologram.
  Click("HolUpdate");
  reference.ShowHologram();
  EXPECT_TRUE(Control<QRadioButton>("Hologram")->isChecked());
  EXPECT_FALSE(Control<QRadioButton>("Dynam")->isChecked());
  EXPECT_FALSE(Timer1()->isActive());
  EXPECT_TRUE(Shows("Image1", reference.FieldPicture()));
  // The tilt boxes feed the hologram.
  Control<QSpinBox>("HolX")->setValue(7);
  Click("HolUpdate");
  reference.SetHolX(7);
  reference.ShowHologram();
  EXPECT_TRUE(Shows("Image1", reference.FieldPicture()));
}

TEST_F(WindowTest, MoveAndStopStepShowEachFrameOneTickLate) {
  StartWith(WriteFixtureMap());
  Click("Play");
  reference.PlayAnimation();
  // The frame painted by Move is in the raster, not yet on screen.
  EXPECT_TRUE(Shows("Image1", reference.FieldPicture()));
  EXPECT_FALSE(Shows("Image1", viewer.Rasters().field));

  for (int tick = 0; tick < 3; ++tick) {
    const orvanel::FieldRaster painted = viewer.Rasters().field;
    const orvanel::LegendRaster paintedLegend = viewer.Rasters().legend;
    Tick();
    EXPECT_TRUE(Shows("Image1", painted));
    EXPECT_TRUE(Shows("Image2", paintedLegend));
    EXPECT_TRUE(Timer1()->isActive());
  }

  const orvanel::FieldRaster painted = viewer.Rasters().field;
  Click("Stop");
  EXPECT_FALSE(Timer1()->isActive());
  EXPECT_TRUE(Shows("Image1", painted));
  // Move in the stopped dynamic view adds one frame and leaves the timer off.
  const orvanel::FieldRaster next = viewer.Rasters().field;
  Click("Play");
  EXPECT_FALSE(Timer1()->isActive());
  EXPECT_TRUE(Shows("Image1", next));
}

TEST_F(WindowTest, PhaseBoxKeepsTypedNumbersAndWrapsThemWhenTheTypingEnds) {
  auto* phase = Control<QAbstractSpinBox>("Phase");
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

TEST_F(WindowTest, ApplyTurnsTheFieldAndRedrawsTheCheckedView) {
  StartWith(WriteFixtureMap());
  Click("YUVcolor");
  auto* phase = Control<QAbstractSpinBox>("Phase");
  phase->findChild<QLineEdit*>()->selectAll();
  QTest::keyClicks(phase, "60");
  Click("Aplly");

  reference.CheckView(View::YuvPalette);
  reference.SetPhaseBoxText("6");
  reference.SetPhaseBoxText("60");
  reference.ApplyPhaseOffset();
  EXPECT_EQ(viewer.Store().phaseOffset, 60);
  EXPECT_TRUE(Shows("Image1", reference.FieldPicture()));
  EXPECT_TRUE(Shows("Image2", reference.LegendPicture()));

  // Apply takes a typed number as it wraps, and shows it so.
  phase->findChild<QLineEdit*>()->selectAll();
  QTest::keyClicks(phase, "-10");
  Click("Aplly");
  EXPECT_EQ(phase->text(), "230");
  EXPECT_EQ(viewer.Store().phaseOffset, 230);

  // Apply in the running dynamic view stops the animation.
  Click("Dynam");
  EXPECT_TRUE(Timer1()->isActive());
  Click("Aplly");
  EXPECT_FALSE(Timer1()->isActive());
  EXPECT_TRUE(Control<QRadioButton>("Dynam")->isChecked());
}

TEST_F(WindowTest, IntensityBoxesSwitchTheirTerm) {
  StartWith(WriteFixtureMap());
  Click("Re2");
  reference.SetRe2(false);
  EXPECT_FALSE(viewer.Re2());
  EXPECT_TRUE(Shows("Image1", reference.FieldPicture()));
  Click("Im2");
  Click("Re2");
  reference.SetIm2(false);
  reference.SetRe2(true);
  EXPECT_TRUE(Shows("Image1", reference.FieldPicture()));
  Click("CheckBox1");
  EXPECT_TRUE(viewer.MathcadMode());
}
