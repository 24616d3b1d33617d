// Options, Vortex list and Vortex settings…: the panel lists what the finder gives (every sample of
// a .npy file at full resolution, or the display's samples), saving writes what orvanel-render
// --vortices writes, and a click on a row puts the readout at that vortex.

#include <QAction>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <cmath>
#include <complex>
#include <cstring>
#include <fstream>
#include <sstream>

#include "WindowFixture.h"
#include "analysis/Vortices.h"
#include "app/VortexPanel.h"
#include "formats/numpy/NpyFile.h"
#include "support/Process.h"
#include "viewer/InputVortices.h"

namespace orvanel::test {
namespace {

constexpr int kCols = 400;
constexpr int kRows = 300;

// A Gaussian times unit vortices (x - x0) +- i (y - y0) at places off the display's samples: the
// input has 400 x 300 samples, the display 256 x 256 of them.
std::complex<double> FieldAt(int col, int row) {
  const struct {
    double x, y;
    int sign;
  } vortices[] = {{101.3, 80.6, 1}, {250.7, 90.2, -1}, {180.4, 200.8, 1}, {320.1, 230.3, 1}};
  const double x = col, y = row;
  std::complex<double> z = std::exp(-(std::pow(x - 200, 2) + std::pow(y - 150, 2)) / 2e4);
  for (const auto& v : vortices) z *= std::complex<double>(x - v.x, v.sign * (y - v.y)) / 50.0;
  return z;
}

class VortexWindowTest : public WindowTest {
 protected:
  std::string WriteNpy() {
    const std::string path = dir.filePath("beam.npy").toStdString();
    Bytes bytes = EncodeNpyHeader(kRows, kCols, "<c8", false);
    for (int r = 0; r < kRows; ++r)
      for (int c = 0; c < kCols; ++c) {
        const std::complex<float> z(FieldAt(c, r));
        const std::size_t at = bytes.size();
        bytes.resize(at + sizeof z);
        std::memcpy(bytes.data() + at, &z, sizeof z);
      }
    WriteFileBytes(path, bytes);
    return path;
  }

  VortexPanel& Panel() { return *form.Vortices(); }

  // Shows the list and lets a search under way end.
  void ShowList() {
    MenuItem("vortexListAction")->trigger();
    ASSERT_TRUE(QTest::qWaitFor([this] { return !Panel().Searching(); }, 20000));
  }
};

TEST_F(VortexWindowTest, TheListIsTheFindersAndSavesAsTheRenderersCsv) {
  const std::string npy = WriteNpy();
  form.Start(npy);
  ShowList();
  ASSERT_TRUE(Panel().ListedAtFullResolution());

  // The finder over every sample, rows read from the values themselves.
  std::vector<Vortex> expected;
  const ComplexRowReader rows = [](std::int64_t row, std::complex<double>* out) {
    for (int c = 0; c < kCols; ++c) out[c] = std::complex<float>(FieldAt(c, int(row)));
    return true;
  };
  ASSERT_TRUE(FindVortices(kCols, kRows, rows, {}, &expected));
  ASSERT_EQ(expected.size(), 4u);
  std::vector<Vortex> listed;
  for (const ListedVortex& v : Panel().Listed()) listed.push_back(v.input);
  EXPECT_EQ(listed, expected);
  EXPECT_EQ(form.findChild<QTableView*>("vortexTable")->model()->rowCount(), 4);

  // Marking: the title counts the whole field's vortices.
  MenuItem("markVorticesAction")->trigger();
  // (x - x0) + i (y - y0) winds clockwise on screen, rows going down: three of -1, one of +1.
  EXPECT_TRUE(form.windowTitle().endsWith("4 vortices, net -2 at full resolution"))
      << form.windowTitle().toStdString();
  // The marks on the picture are the list's, placed on the display grid.
  std::vector<Vortex> marked;
  for (const ListedVortex& v : Panel().Listed()) marked.push_back(v.display);
  EXPECT_EQ(viewer.MarkedVortices(), marked);

  const std::string saved = dir.filePath("list.csv").toStdString();
  Panel().saveListDialog = [&] { return std::optional<std::string>(saved); };
  form.findChild<QPushButton*>("saveVortexListButton")->click();
#ifdef ORVANEL_RENDER_EXE
  ScratchDir scratch;
  const Outcome cli = RunProgram(scratch, ORVANEL_RENDER_EXE, {npy, "--vortices", "-"});
  ASSERT_EQ(cli.status, 0) << cli.err;
  EXPECT_EQ(ReadText(saved), cli.out);
#endif

  // Full resolution off: the vortices of the display's samples, as the viewer finds them.
  Panel().ApplySettings({0.0, 11}, false);
  EXPECT_FALSE(Panel().ListedAtFullResolution());
  reference.Start(npy);
  EXPECT_EQ(Panel().Listed(), ShownVortices(reference));
  EXPECT_FALSE(Panel().Listed().empty());
  reference.SetMarkVortices(true);
  EXPECT_EQ(viewer.MarkedVortices(), reference.MarkedVortices());
}

TEST_F(VortexWindowTest, ARowClickPutsTheReadoutAtItsVortex) {
  const std::string npy = WriteNpy();
  form.Start(npy);
  reference.Start(npy);
  ShowList();
  auto* table = form.findChild<QTableView*>("vortexTable");
  ASSERT_EQ(table->model()->rowCount(), 4);
  for (int row = 0; row < 4; ++row) {
    SCOPED_TRACE(row);
    const QRect cell = table->visualRect(table->model()->index(row, 0));
    QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
    // The display pixel nearest the vortex: the input's samples over the picking factors.
    const Vortex v = Panel().Listed()[std::size_t(row)].input;
    const int x = int(Round(v.x / (kCols / 255.0)));
    const int y = int(Round(v.y / (kRows / 255.0)));
    reference.PointerOverField(x, y);
    EXPECT_EQ(viewer.AmplitudeReadout(), reference.AmplitudeReadout());
    EXPECT_EQ(viewer.PhaseReadout(), reference.PhaseReadout());
    EXPECT_TRUE(test::SameRaster(viewer.LegendPicture(), reference.LegendPicture()));
    EXPECT_EQ(Control<QLineEdit>("amplitudeReadout")->text().toStdString(),
              reference.AmplitudeReadout());
  }
}

}  // namespace
}  // namespace orvanel::test
