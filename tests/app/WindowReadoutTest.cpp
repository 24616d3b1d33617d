// Pointer moves over the two pictures and the window background reach the readout boxes and
// the legend marker.

#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTranslator>
#include <vector>

#include "WindowFixture.h"
#include "app/UiText.h"

namespace orvanel::test {

class ReadoutTest : public WindowTest {
 protected:
  // The text fits inside the box: none of it is cut off.
  static ::testing::AssertionResult ShowsWhole(QLineEdit* edit) {
    QStyleOptionFrame option;
    option.initFrom(edit);
    option.rect = edit->rect();
    option.lineWidth = edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, edit);
    const int room =
        edit->style()->subElementRect(QStyle::SE_LineEditContents, &option, edit).width() - 4;
    const int width = edit->fontMetrics().horizontalAdvance(edit->text());
    if (width <= room) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << edit->text().toStdString() << " is " << width << " pixels wide in " << room;
  }
  QString AmplitudeText() { return Control<QLineEdit>("amplitudeReadout")->text(); }
  QString PhaseText() { return Control<QLineEdit>("phaseReadout")->text(); }
};

TEST_F(ReadoutTest, NothingHappensOverTheFieldBeforeALoad) {
  form.Start(std::nullopt);
  Control<QLineEdit>("amplitudeReadout")->setText("typed");
  MoveOver(Control("fieldPicture"), {3, 2});
  EXPECT_EQ(AmplitudeText(), "typed");
  EXPECT_EQ(PhaseText(), "out of zone");
  EXPECT_TRUE(Control<PictureBox>("legendPicture")->Picture().isNull());
  // The legend can be read before any field is loaded.
  MoveOver(Control("legendPicture"), {32, 40});
  reference.PointerOverLegend(32, 40);
  EXPECT_EQ(AmplitudeText().toStdString(), reference.AmplitudeReadout());
  EXPECT_EQ(PhaseText().toStdString(), reference.PhaseReadout());
}

TEST_F(ReadoutTest, FieldMovesShowTheSampleAndMarkTheLegend) {
  StartWith(WriteFixtureMap());
  MoveOver(Control("fieldPicture"), {3, 2});
  EXPECT_EQ(AmplitudeText(), "100%");
  // Phase step 239, in radians unless Options, Phase units says otherwise.
  EXPECT_EQ(PhaseText(), "-0.026 rad");
  reference.PointerOverField(3, 2);
  EXPECT_TRUE(Shows("legendPicture", reference.LegendPicture()));
  // The marker is a red ring around (markerX, markerY), here at the legend's bottom edge.
  const QImage legend = Control("legendPicture")->grab().toImage();
  EXPECT_EQ(legend.pixel(viewer.Store().markerX - 1, viewer.Store().markerY), qRgb(255, 0, 0));
  EXPECT_EQ(legend.pixel(viewer.Store().markerX, viewer.Store().markerY + 1), qRgb(255, 0, 0));

  MoveOver(Control("fieldPicture"), {5, 1});
  EXPECT_EQ(AmplitudeText(), "0");
  EXPECT_EQ(PhaseText(), "undefined");
  EXPECT_TRUE(ShowsWhole(Control<QLineEdit>("phaseReadout")));
  EXPECT_EQ(Control<QLineEdit>("phaseReadout")->cursorPosition(), 0);
  EXPECT_EQ(Control<QLineEdit>("amplitudeReadout")->cursorPosition(), 0);

  // Over the legend: its own sample, and the marker of the last field move stays.
  reference.PointerOverField(5, 1);
  MoveOver(Control("legendPicture"), {40, 20});
  reference.PointerOverLegend(40, 20);
  EXPECT_EQ(AmplitudeText().toStdString(), reference.AmplitudeReadout());
  EXPECT_EQ(PhaseText().toStdString(), reference.PhaseReadout());
  EXPECT_TRUE(Shows("legendPicture", reference.LegendPicture()));
}

// With a Russian system language the readout says its word in Russian, whole.
TEST_F(ReadoutTest, InRussianTheReadoutSaysTheRussianWord) {
  const std::vector<QTranslator*> installed =
      InstallTranslations(qApp, QLocale(QLocale::Russian, QLocale::Russia));
  ASSERT_FALSE(installed.empty());
  StartWith(WriteFixtureMap());
  MoveOver(Control("fieldPicture"), {5, 1});
  const QString russian = PhaseText();
  for (QTranslator* translator : installed) {
    QCoreApplication::removeTranslator(translator);
    delete translator;
  }
  EXPECT_EQ(russian, QString::fromUtf8("не определена"));
  EXPECT_TRUE(ShowsWhole(Control<QLineEdit>("phaseReadout")));
  MoveOver(Control("fieldPicture"), {3, 2});
  MoveOver(Control("fieldPicture"), {5, 1});
  EXPECT_EQ(PhaseText(), "undefined");
}

TEST_F(ReadoutTest, OnlyTheBareBackgroundIsOutOfZone) {
  StartWith(WriteFixtureMap());
  MoveOver(Control("fieldPicture"), {3, 2});
  // A label and the frame of the control column are controls, not background.
  MoveOver(Control("amplitudeReadoutLabel"), {2, 2});
  MoveOver(Control("viewPanel"), {200, 270});
  EXPECT_EQ(AmplitudeText(), "100%");
  MoveOver(Control("windowSurface"), {300, 300});
  EXPECT_EQ(AmplitudeText(), "out of zone");
  EXPECT_EQ(PhaseText(), "out of zone");
}

TEST_F(ReadoutTest, DraggingFromTheFieldFarOutsideIsSafe) {
  StartWith(WriteFixtureMap());
  auto* image1 = Control("fieldPicture");
  QTest::mousePress(image1, Qt::LeftButton, Qt::NoModifier, {3, 2});
  for (const QPoint at : {QPoint(-40, 10), QPoint(10, -1), QPoint(256, 3), QPoint(900, 700)}) {
    MoveOver(image1, at, Qt::LeftButton);
  }
  QTest::mouseRelease(image1, Qt::LeftButton, Qt::NoModifier, {900, 700});
  // Back inside, the readout works as before.
  MoveOver(image1, {3, 2});
  EXPECT_EQ(AmplitudeText(), "100%");
}

TEST_F(ReadoutTest, BothBoxesAreReadOnlyAndANewFieldClearsThem) {
  StartWith(WriteFixtureMap());
  MoveOver(Control("fieldPicture"), {3, 2});
  auto* edit = Control<QLineEdit>("amplitudeReadout");
  EXPECT_TRUE(edit->isReadOnly());
  QTest::keyClicks(edit, "typed");
  EXPECT_EQ(AmplitudeText(), "100%");
  const std::string next = WriteFixtureMap("next.apm");
  form.openFieldDialog = [&next] { return std::optional<std::string>(next); };
  MenuItem("openAction")->trigger();
  ASSERT_TRUE(ReadsEnded(form));
  EXPECT_EQ(AmplitudeText(), "");
  EXPECT_EQ(PhaseText(), "");
}

}  // namespace orvanel::test
