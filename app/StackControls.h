#pragma once
// The window's controls for a file that changes or holds many fields: the frame bar under the
// picture (a slider and a spin box, shown for a stack of fields; Page Up and Page Down step),
// File, Reload (F5) and Options, Follow file.
//
// Stepping to another frame, a reload and a follow read the file of the field shown again, as it
// was opened (the field chosen of several, the Mathcad mode), for the frame, the viewport and the
// phase offset in effect: the view, the offset, the viewport and the vortex marks stay. Only the
// frame shown is read, beside the window (FieldLoader); steps that come faster than the reads
// are gathered into the latest, so held keys never pile up reads.
//
// Options, Scale over the whole stack shows every frame of a stack on one amplitude scale, the
// whole stack's (MeasureStackScale): measured beside the window, a frame at a time, with a
// dialog that counts the frames and offers Cancel (which turns the option off and changes
// nothing), once per file as it is, field and viewport; the viewer keeps it, so stepping reads
// only the frame shown. A reload or a follow of a changed file measures it again.
//
// Follow file watches the file (and its folder, so that a file replaced by a rename is followed
// too) and reloads once it has been quiet for kQuietMs: its size and time of change the same at
// two looks that far apart, the writer done with it.

#include <QObject>
#include <QString>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>

#include "viewer/Viewer.h"

class QAction;
class QDockWidget;
class QFileSystemWatcher;
class QMainWindow;
class QProgressDialog;
class QSlider;
class QSpinBox;
class QTimer;

namespace orvanel {

class FieldLoader;

// A slider and a spin box over the frames of a stack, from 0.
class FrameBar : public QWidget {
  Q_OBJECT
 public:
  explicit FrameBar(QWidget* parent = nullptr);
  // Shows frame of frames, telling no one.
  void Show(std::uint64_t frame, std::uint64_t frames);

 signals:
  // The user picked a frame with the slider or the spin box.
  void FrameChosen(std::uint64_t frame);

 private:
  QSlider* slider_;
  QSpinBox* spinBox_;
};

class StackControls : public QObject {
  Q_OBJECT
 public:
  static constexpr int kQuietMs = 400;

  // Adds the frame bar (a bottom dock without a title), Reload to the window's File menu and
  // Follow file to its Options menu.
  StackControls(QMainWindow* window, Viewer& viewer, FieldLoader& loader);
  ~StackControls() override;  // cancels a pass under way and waits for its thread

  // The viewer's state onto the frame bar and the watch; the window calls it whenever the
  // viewer's state changed.
  void Sync();
  // The frame of the stack shown, read beside the window; clamped to the stack.
  void StepTo(std::uint64_t frame);
  void Step(int by);
  // File, Reload.
  void Reload();
  FrameBar* Bar() const { return bar_; }
  QDockWidget* Dock() const { return dock_; }
  QAction* ReloadAction() const { return reloadAction_; }
  QAction* FollowAction() const { return followAction_; }
  QAction* StackScaleAction() const { return stackScaleAction_; }
  // Whether the whole stack's scale is being measured.
  bool Measuring() const { return measure_ != nullptr; }
  // A pass over the stack that failed: the window's message box unless replaced.
  std::function<void(const QString&)> showError;

 private:
  void Watch();
  void FileTouched();
  void LookAgain();
  struct Measure;
  void StackScaleToggled(bool on);
  // The field shown is a frame of a stack whose scale, with the option on, is not known yet.
  bool StackScaleWanted() const;
  void StartMeasure();
  void MeasureDone(const std::shared_ptr<Measure>& measure);
  void ShowMeasureProgress();
  // Reads the frame shown again, on the scale the option now gives it.
  void Reread();

  QMainWindow* window_;
  Viewer& viewer_;
  FieldLoader& loader_;
  FrameBar* bar_;
  QDockWidget* dock_;
  QAction* reloadAction_ = nullptr;
  QAction* followAction_ = nullptr;
  QAction* stackScaleAction_ = nullptr;
  std::shared_ptr<Measure> measure_;
  QProgressDialog* measureProgress_ = nullptr;
  QTimer* measureTick_ = nullptr;
  QFileSystemWatcher* watcher_ = nullptr;
  QTimer* quiet_ = nullptr;
  QString watched_;     // the file followed
  QString lastLook_;    // its size and time of change at the last look
  QString loadedLook_;  // at the last reload (or when the watch began)
};

}  // namespace orvanel
