#pragma once
// Measuring along a line on the field picture. Options, Profile (or the middle button at any
// time) lets the user drag a line on the picture; the line's ends are kept in the input's own
// samples, so that it stays on the same part of the field however the picture is zoomed or
// panned, and is drawn over the picture by a transparent overlay that takes no input. The
// profile along it is shown in a panel docked under the picture; Save profile… writes it as CSV.
//
// A .npy file is measured from the file at the precision of its samples, beside the window (the
// profile reads only the rows the line crosses, but a cold file on a slow disk may still take a
// moment); any other input from the samples the display holds, at once.

#include <QObject>
#include <QPointF>
#include <QPointer>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "analysis/Profile.h"
#include "platform/Status.h"
#include "viewer/Viewer.h"

class QAction;
class QDockWidget;
class QThread;
class QWidget;

namespace orvanel {

class MainWindow;
class ProfileOverlay;
class ProfilePanel;

// At most this many samples along a line in the window (one per input sample up to it).
constexpr std::int64_t kMostWindowProfileSamples = std::int64_t(1) << 18;

class ProfileTool : public QObject {
  Q_OBJECT
 public:
  // Over the window's picture named fieldPicture, with its items in the menus named optionsMenu
  // and fileMenu.
  ProfileTool(Viewer& viewer, MainWindow* window);
  ~ProfileTool() override;

  // The field picture shows something new: the line is drawn where the field now lies, and a
  // field that changed is measured again.
  void PictureChanged();
  // The viewer's state changed: the panel follows the intensity scale.
  void Reflect();

  // The line, in input samples (nothing: no line).
  const std::optional<ProfileLine>& Line() const { return line_; }
  void SetLine(const ProfileLine& line);
  void ClearLine();
  // The profile shown (empty while none), and whether it came from the file itself.
  const std::vector<ProfileSample>& Samples() const;
  bool FromFile() const { return fromFile_; }
  // A measure beside the window is running.
  bool Busy() const { return worker_ != nullptr; }
  ProfilePanel* Panel() const { return panel_; }
  QDockWidget* Dock() const { return dock_; }
  QAction* ModeAction() const { return modeAction_; }
  // Save profile…: the CSV of the profile shown, to the file the dialog names.
  bool SaveProfile();
  FileDialog saveProfileDialog;

  // The input position of the centre of the display pixel at `display` (nothing outside the
  // field shown, or with clamp the nearest pixel of it), inside the part of the input shown.
  std::optional<QPointF> InputAt(QPointF display, bool clamp) const;
  // The display position of an input position.
  QPointF DisplayAt(double x, double y) const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 signals:
  // A profile (or the reason there is none) is shown.
  void Measured();

 private:
  void Measure();
  void ShowResult(std::vector<ProfileSample> samples, const Status& status, bool fromFile,
                  const QString& note);
  void StartFileMeasure(const std::string& path, const ProfileLine& line);
  QString ShownNote() const;

  Viewer& viewer_;
  MainWindow* window_;
  QWidget* picture_ = nullptr;
  ProfileOverlay* overlay_ = nullptr;
  ProfilePanel* panel_ = nullptr;
  QDockWidget* dock_ = nullptr;
  QAction* modeAction_ = nullptr;
  QAction* saveAction_ = nullptr;
  std::optional<ProfileLine> line_;
  // A drag: which end moves (0 the start, 1 the end), from where it started.
  std::optional<int> dragging_;
  QPointF pressedAt_;
  bool newLine_ = false;  // the press draws a new line once it has moved
  bool fromFile_ = false;
  std::uint64_t measuredChange_ = ~std::uint64_t(0);
  std::string filePath_;  // the .npy file the field shown was read from, measured itself
  // The measure beside the window and whether the line moved while it ran.
  QThread* worker_ = nullptr;
  bool measureAgain_ = false;
  friend class ProfileOverlay;
};

}  // namespace orvanel
