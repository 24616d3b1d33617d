// The About splash: shown by Help, About without waiting, hidden by the next key or
// mouse-button press anywhere in the program, which still reaches its own widget.

#include <QLineEdit>
#include <QMenuBar>
#include <QRadioButton>
#include <QWheelEvent>

#include "WindowFixture.h"
#include "app/AboutSplash.h"

namespace orvanel::test {

class SplashTest : public WindowTest {
 protected:
  AboutSplash* ShowAbout() {
    MenuItem("aboutAction")->trigger();
    EXPECT_TRUE(form.Splash()->isVisible());
    return form.Splash();
  }
};

TEST_F(SplashTest, IsABorderlessBlackPictureOnTop) {
  AboutSplash* splash = ShowAbout();
  EXPECT_EQ(splash->size(), QSize(394, 220));
  EXPECT_TRUE(splash->windowFlags() & Qt::FramelessWindowHint);
  EXPECT_TRUE(splash->windowFlags() & Qt::WindowStaysOnTopHint);
  const auto* picture = splash->findChild<PictureBox*>("splashPicture");
  ASSERT_NE(picture, nullptr);
  EXPECT_EQ(picture->geometry(), QRect(0, 0, 441, 273));
  EXPECT_EQ(picture->Picture().size(), QSize(395, 220));
  EXPECT_EQ(picture->Picture().format(), QImage::Format_Indexed8);
  EXPECT_EQ(picture->Picture().colorCount(), 256);
  // Below the picture the window is black.
  EXPECT_EQ(splash->grab().toImage().pixel(10, 219) | 0xFF000000u, qRgb(0, 0, 0));
}

TEST_F(SplashTest, ShowsTheVersion) {
  AboutSplash* splash = ShowAbout();
  EXPECT_EQ(splash->accessibleName(), QString("Orvanel ") + ORVANEL_VERSION);
  const YuvTable& yuv = viewer.Tables().yuv;
  const QImage shown = splash->findChild<PictureBox*>("splashPicture")->Picture();
  EXPECT_EQ(shown, SplashPicture(yuv, ORVANEL_VERSION));
  EXPECT_NE(shown, SplashPicture(yuv, "9.9.9"));
}

TEST_F(SplashTest, StaysThroughMovesWheelReleasesAndMenuBarPresses) {
  ShowAbout();
  auto* edit = Control("amplitudeReadout");
  MoveOver(edit, {5, 5});
  QWheelEvent wheel({5, 5}, edit->mapToGlobal(QPoint(5, 5)), {}, {0, 120}, Qt::NoButton,
                    Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(edit, &wheel);
  QTest::mouseRelease(edit, Qt::LeftButton, Qt::NoModifier, {5, 5});
  QTest::mousePress(form.menuBar(), Qt::LeftButton, Qt::NoModifier, {300, 5});
  MenuItem("aboutAction")->trigger();  // brings it to the front, changes nothing
  EXPECT_TRUE(form.Splash()->isVisible());
}

TEST_F(SplashTest, AKeyClosesItAndStillTypes) {
  for (const bool release : {false, true}) {
    ShowAbout();
    auto* box = Control("phaseBox");
    auto* edit = box->findChild<QLineEdit*>();
    edit->clear();
    if (release) {
      // Releasing the key that chose the menu item is enough.
      QTest::keyRelease(box, Qt::Key_A);
      EXPECT_FALSE(form.Splash()->isVisible());
    } else {
      QTest::keyClick(box, Qt::Key_7);
      EXPECT_FALSE(form.Splash()->isVisible());
      EXPECT_EQ(edit->text(), "7");
    }
  }
}

TEST_F(SplashTest, EachButtonPressClosesItAndStillActs) {
  StartWith(WriteFixtureMap());
  ShowAbout();
  Click("hologramButton");
  EXPECT_FALSE(form.Splash()->isVisible());
  EXPECT_TRUE(Control<QRadioButton>("hologramButton")->isChecked());

  for (const Qt::MouseButton button : {Qt::RightButton, Qt::MiddleButton}) {
    ShowAbout();
    QTest::mousePress(Control("fieldPicture"), button, Qt::NoModifier, {10, 10});
    EXPECT_FALSE(form.Splash()->isVisible());
    QTest::mouseRelease(Control("fieldPicture"), button, Qt::NoModifier, {10, 10});
  }
  // A click on the splash itself.
  AboutSplash* splash = ShowAbout();
  QTest::mouseClick(splash->findChild<QWidget*>("splashPicture"), Qt::LeftButton);
  EXPECT_FALSE(splash->isVisible());
  // Hidden, it watches nothing: presses no longer concern it, and it opens again as before.
  QTest::keyClick(Control("amplitudeReadout"), Qt::Key_1);
  EXPECT_FALSE(splash->isVisible());
  ShowAbout();
}

}  // namespace orvanel::test
