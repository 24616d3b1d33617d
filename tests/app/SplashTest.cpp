// The About splash: shown by Help, About without waiting, hidden by the next key or
// mouse-button press anywhere in the program, which still reaches its own widget.

#include <QLineEdit>
#include <QMenuBar>
#include <QRadioButton>
#include <QWheelEvent>

#include "WindowFixture.h"
#include "app/AboutSplash.h"

class SplashTest : public WindowTest {
 protected:
  TScrnFrm* ShowAbout() {
    MenuItem("About2")->trigger();
    EXPECT_TRUE(form.ScrnFrm()->isVisible());
    return form.ScrnFrm();
  }
};

TEST_F(SplashTest, IsABorderlessBlackPictureOnTop) {
  TScrnFrm* splash = ShowAbout();
  EXPECT_EQ(splash->size(), QSize(394, 220));
  EXPECT_TRUE(splash->windowFlags() & Qt::FramelessWindowHint);
  EXPECT_TRUE(splash->windowFlags() & Qt::WindowStaysOnTopHint);
  const auto* picture = splash->findChild<PictureBox*>("Image1");
  ASSERT_NE(picture, nullptr);
  EXPECT_EQ(picture->geometry(), QRect(0, 0, 441, 273));
  EXPECT_EQ(picture->Picture().size(), QSize(395, 220));
  EXPECT_EQ(picture->Picture().format(), QImage::Format_Indexed8);
  EXPECT_EQ(picture->Picture().colorCount(), 256);
  // Below the picture the window is black.
  EXPECT_EQ(splash->grab().toImage().pixel(10, 219) | 0xFF000000u, qRgb(0, 0, 0));
}

TEST_F(SplashTest, ShowsTheVersion) {
  TScrnFrm* splash = ShowAbout();
  EXPECT_EQ(splash->accessibleName(), QString("Orvanel ") + ORVANEL_VERSION);
  const orvanel::YuvTable& yuv = viewer.Tables().yuv;
  const QImage shown = splash->findChild<PictureBox*>("Image1")->Picture();
  EXPECT_EQ(shown, orvanel::SplashPicture(yuv, ORVANEL_VERSION));
  EXPECT_NE(shown, orvanel::SplashPicture(yuv, "9.9.9"));
}

TEST_F(SplashTest, StaysThroughMovesWheelReleasesAndMenuBarPresses) {
  ShowAbout();
  auto* edit = Control("AmplitudeEdit");
  MoveOver(edit, {5, 5});
  QWheelEvent wheel({5, 5}, edit->mapToGlobal(QPoint(5, 5)), {}, {0, 120}, Qt::NoButton,
                    Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(edit, &wheel);
  QTest::mouseRelease(edit, Qt::LeftButton, Qt::NoModifier, {5, 5});
  QTest::mousePress(form.menuBar(), Qt::LeftButton, Qt::NoModifier, {300, 5});
  MenuItem("About2")->trigger();  // brings it to the front, changes nothing
  EXPECT_TRUE(form.ScrnFrm()->isVisible());
}

TEST_F(SplashTest, AKeyClosesItAndStillTypes) {
  for (const bool release : {false, true}) {
    ShowAbout();
    auto* box = Control("Phase");
    auto* edit = box->findChild<QLineEdit*>();
    edit->clear();
    if (release) {
      // Releasing the key that chose the menu item is enough.
      QTest::keyRelease(box, Qt::Key_A);
      EXPECT_FALSE(form.ScrnFrm()->isVisible());
    } else {
      QTest::keyClick(box, Qt::Key_7);
      EXPECT_FALSE(form.ScrnFrm()->isVisible());
      EXPECT_EQ(edit->text(), "7");
    }
  }
}

TEST_F(SplashTest, EachButtonPressClosesItAndStillActs) {
  StartWith(WriteFixtureMap());
  ShowAbout();
  Click("Hologram");
  EXPECT_FALSE(form.ScrnFrm()->isVisible());
  EXPECT_TRUE(Control<QRadioButton>("Hologram")->isChecked());

  for (const Qt::MouseButton button : {Qt::RightButton, Qt::MiddleButton}) {
    ShowAbout();
    QTest::mousePress(Control("Image1"), button, Qt::NoModifier, {10, 10});
    EXPECT_FALSE(form.ScrnFrm()->isVisible());
    QTest::mouseRelease(Control("Image1"), button, Qt::NoModifier, {10, 10});
  }
  // A click on the splash itself.
  TScrnFrm* splash = ShowAbout();
  QTest::mouseClick(splash->findChild<QWidget*>("Image1"), Qt::LeftButton);
  EXPECT_FALSE(splash->isVisible());
  // Hidden, it watches nothing: presses no longer concern it, and it opens again as before.
  QTest::keyClick(Control("AmplitudeEdit"), Qt::Key_1);
  EXPECT_FALSE(splash->isVisible());
  ShowAbout();
}
