// The orvanel program's command line: what needs no window is done without one, and a window
// handed a field under a name is titled with it.

#include <QProcess>
#include <QProcessEnvironment>

#include "WindowFixture.h"

namespace orvanel::test {

namespace {

// Status holds the exit code only when the process ended normally, otherwise -1, so a crash can
// never pass as success; out and err are decoded as UTF-8.
struct Outcome {
  int status;
  QString out;
  QString err;
};

// The program with no display to open a window on: one that tried would fail.
Outcome RunWithoutDisplay(const QStringList& arguments) {
  QProcess program;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  // With both display variables gone and the xcb platform forced, any attempt to open a window
  // makes the program fail, so a zero status shows no window was opened.
  environment.remove("DISPLAY");
  environment.remove("WAYLAND_DISPLAY");
  environment.insert("QT_QPA_PLATFORM", "xcb");
  program.setProcessEnvironment(environment);
  program.start(ORVANEL_WINDOW_EXE, arguments);
  program.waitForFinished(30000);
  return {program.exitStatus() == QProcess::NormalExit ? program.exitCode() : -1,
          QString::fromUtf8(program.readAllStandardOutput()),
          QString::fromUtf8(program.readAllStandardError())};
}

}  // namespace

TEST(Program, HelpAndVersionPrintAndEndWithoutAWindow) {
  Outcome run = RunWithoutDisplay({"--help"});
  EXPECT_EQ(run.status, 0) << run.err.toStdString();
  EXPECT_TRUE(run.out.startsWith("usage: orvanel [--name NAME] [FIELD]")) << run.out.toStdString();
  // The version flag comes after a field argument here, so it must still win over the field and
  // end the program.
  run = RunWithoutDisplay({"some.apm", "--version"});
  EXPECT_EQ(run.status, 0) << run.err.toStdString();
  EXPECT_EQ(run.out, QString("orvanel ") + ORVANEL_VERSION + "\n");
}

TEST(Program, AUsageErrorSaysWhatIsWrong) {
  // Each case pairs its arguments with text that must appear on standard error, and every usage
  // error must exit with code 2.
  const std::pair<QStringList, const char*> cases[] = {
      {{"--frobnicate"}, "unknown option --frobnicate"},
      {{"--name"}, "--name needs a value"},
      {{"a.apm", "b.apm"}, "one field at a time: b.apm"},
      {{"--take"}, "need the FIELD"},
  };
  for (const auto& [arguments, message] : cases) {
    QProcess program;
    program.setProcessEnvironment([] {
      QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
      // The offscreen platform lets a wrongly opened window succeed silently, so only the exit
      // code and message decide these cases.
      environment.insert("QT_QPA_PLATFORM", "offscreen");
      return environment;
    }());
    program.start(ORVANEL_WINDOW_EXE, arguments);
    ASSERT_TRUE(program.waitForFinished(30000));
    const QString err = QString::fromUtf8(program.readAllStandardError());
    EXPECT_EQ(program.exitCode(), 2) << message;
    EXPECT_TRUE(err.contains(message)) << err.toStdString();
  }
}

TEST_F(WindowTest, AFieldUnderANameIsTitledWithTheName) {
  const std::string map = WriteFixtureMap();
  // The field's map is written first because Start needs a readable file before it titles the
  // window with the given name.
  EXPECT_TRUE(form.Start(map, "beam"));
  EXPECT_EQ(form.windowTitle(), "Orvanel beam");
}

}  // namespace orvanel::test
