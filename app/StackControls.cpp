/*
 * Keeps the frame bar, File, Reload, Options, Follow file and the whole-stack scale in step with
 * the viewer. FrameBar mirrors its slider and spin box into each other and reports only the user's
 * picks. StackControls turns those picks, the Page keys, Reload and a quiet watched file into a
 * new loader_.Open of the viewer's RequestToReload. Sync pushes the viewer's state back onto the
 * bar, the actions and the watch, and may start a measuring pass; Sync runs after construction and
 * after each loader Finished. A pass runs on its own thread in a shared Measure, whose counters a
 * 100 ms timer polls, and returns through a queued MeasureDone.
 */
#include "app/StackControls.h"

#include <QAction>
#include <QDockWidget>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QProgressDialog>
#include <QSignalBlocker>
#include <QSlider>
#include <QSpinBox>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <thread>

#include "app/FieldLoader.h"
#include "app/UiText.h"

namespace orvanel {

namespace {

// The slider and the spin box count in int; a stack deeper than that shows its first frames.
int ToInt(std::uint64_t value) { return int(std::min<std::uint64_t>(value, INT_MAX)); }

// The size and time of change of the file, or "" when it is not there.
QString Look(const QString& path) {
  // The size, the modification time and the metadata change time are joined, so a rewrite that
  // leaves the size unchanged still gives a different string; LookAgain reads the empty string as
  // a file that is missing.
  const QFileInfo info(path);
  if (!info.exists()) return {};
  return QString::number(info.size()) + " " +
         QString::number(info.lastModified().toMSecsSinceEpoch()) + " " +
         QString::number(info.metadataChangeTime().toMSecsSinceEpoch());
}

}  // namespace

FrameBar::FrameBar(QWidget* parent) : QWidget(parent) {
  setObjectName("frameBar");
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(4, 2, 4, 2);
  auto* label = new QLabel(UiText::tr("Frame"), this);
  slider_ = new QSlider(Qt::Horizontal, this);
  slider_->setObjectName("frameSlider");
  // The slider is driven by the mouse only, because it never takes keyboard focus.
  slider_->setFocusPolicy(Qt::NoFocus);
  spinBox_ = new QSpinBox(this);
  spinBox_->setObjectName("frameBox");
  // Without keyboard tracking, the spin box reports a typed number only once it is finished (Enter
  // or a loss of focus), so typing 125 asks for frame 125 and not for 1 and 12 first.
  spinBox_->setKeyboardTracking(false);
  layout->addWidget(label);
  layout->addWidget(slider_, 1);
  layout->addWidget(spinBox_);
  connect(slider_, &QSlider::valueChanged, this, [this](int value) {
    // The spin box follows the slider with its signals blocked, so its own valueChanged neither
    // emits FrameChosen a second time nor sets the slider back; the spin box's handler below does
    // the same the other way round.
    const QSignalBlocker quiet(spinBox_);
    spinBox_->setValue(value);
    emit FrameChosen(std::uint64_t(value));
  });
  connect(spinBox_, &QSpinBox::valueChanged, this, [this](int value) {
    const QSignalBlocker quiet(slider_);
    slider_->setValue(value);
    emit FrameChosen(std::uint64_t(value));
  });
}

// Both widgets are silenced while the range and the value are set, so a clamp by setRange or a new
// value raises no FrameChosen and therefore no read. Example: 25 frames give the range 0 to 24, a
// page step of 2 and the suffix " / 24"; 0 frames give the range 0 to 0 and a page step of 1.
void FrameBar::Show(std::uint64_t frame, std::uint64_t frames) {
  const QSignalBlocker quietSlider(slider_);
  const QSignalBlocker quietBox(spinBox_);
  const int last = ToInt(frames > 0 ? frames - 1 : 0);
  slider_->setRange(0, last);
  spinBox_->setRange(0, last);
  slider_->setPageStep(std::max(1, (last + 1) / 10));
  slider_->setValue(ToInt(frame));
  spinBox_->setValue(ToInt(frame));
  spinBox_->setSuffix(" / " + QString::number(last));
}

// Sync runs last because it reads every action, the dock and the watcher built above. The loader's
// Finished calls Sync again after each read, so the bar and the watch follow the file opened.
StackControls::StackControls(QMainWindow* window, Viewer& viewer, FieldLoader& loader)
    : QObject(window), window_(window), viewer_(viewer), loader_(loader) {
  setObjectName("stackControls");
  bar_ = new FrameBar;
  dock_ = new QDockWidget(window);
  dock_->setObjectName("frameDock");
  // An empty widget as the title bar hides the title, and with no features the bar cannot be
  // closed, moved or floated; only Sync shows or hides it.
  dock_->setTitleBarWidget(new QWidget(dock_));
  dock_->setFeatures(QDockWidget::NoDockWidgetFeatures);
  dock_->setWidget(bar_);
  window->addDockWidget(Qt::BottomDockWidgetArea, dock_);
  dock_->hide();
  connect(bar_, &FrameBar::FrameChosen, this, &StackControls::StepTo);

  // Page Up and Page Down step wherever the focus is in the window.
  const auto step = [this, window](const char* name, QKeySequence key, int by) {
    auto* action = new QAction(window);
    action->setObjectName(name);
    action->setShortcut(key);
    action->setShortcutContext(Qt::WindowShortcut);
    window->addAction(action);
    connect(action, &QAction::triggered, this, [this, by] { Step(by); });
  };
  step("nextFrameAction", QKeySequence(Qt::Key_PageDown), 1);
  step("previousFrameAction", QKeySequence(Qt::Key_PageUp), -1);

  reloadAction_ = new QAction(UiText::tr("&Reload"), window);
  reloadAction_->setObjectName("reloadAction");
  reloadAction_->setShortcut(QKeySequence::Refresh);
  connect(reloadAction_, &QAction::triggered, this, &StackControls::Reload);
  // Reload goes just before the File menu's item named quitSeparator. When that item is absent,
  // insertAction with null appends Reload at the end; without a File menu, Reload is added to no
  // menu.
  if (auto* fileMenu = window->findChild<QMenu*>("fileMenu")) {
    const QList<QAction*> items = fileMenu->actions();
    const auto quit = std::find_if(items.begin(), items.end(),
                                   [](QAction* a) { return a->objectName() == "quitSeparator"; });
    fileMenu->insertAction(quit != items.end() ? *quit : nullptr, reloadAction_);
  }
  followAction_ = new QAction(UiText::tr("&Follow file"), window);
  followAction_->setObjectName("followAction");
  followAction_->setCheckable(true);
  // Checking or unchecking Follow file starts or ends the watch through Watch, which compares the
  // wanted path with watched_.
  connect(followAction_, &QAction::toggled, this, [this] { Watch(); });
  if (auto* optionsMenu = window->findChild<QMenu*>("optionsMenu"))
    optionsMenu->addAction(followAction_);

  stackScaleAction_ = new QAction(UiText::tr("Scale over the &whole stack"), window);
  stackScaleAction_->setObjectName("stackScaleAction");
  stackScaleAction_->setCheckable(true);
  connect(stackScaleAction_, &QAction::toggled, this, &StackControls::StackScaleToggled);
  if (auto* optionsMenu = window->findChild<QMenu*>("optionsMenu"))
    optionsMenu->addAction(stackScaleAction_);
  // Every 100 ms the tick copies the pass's atomic counters into the progress dialog; it runs from
  // StartMeasure until MeasureDone.
  measureTick_ = new QTimer(this);
  measureTick_->setInterval(100);
  connect(measureTick_, &QTimer::timeout, this, &StackControls::ShowMeasureProgress);

  watcher_ = new QFileSystemWatcher(this);
  connect(watcher_, &QFileSystemWatcher::fileChanged, this, &StackControls::FileTouched);
  connect(watcher_, &QFileSystemWatcher::directoryChanged, this, &StackControls::FileTouched);
  // The timer is single shot and restarted by each FileTouched, so LookAgain runs only once
  // kQuietMs (400 ms) have passed without a change event.
  quiet_ = new QTimer(this);
  quiet_->setSingleShot(true);
  quiet_->setInterval(kQuietMs);
  connect(quiet_, &QTimer::timeout, this, &StackControls::LookAgain);
  connect(&loader_, &FieldLoader::Finished, this, &StackControls::Sync);
  Sync();
}

// ---------------------------------------------------------------------------------------------
// Options, Scale over the whole stack

struct StackControls::Measure {
  // The window thread and the pass's thread share this through a shared_ptr, so it outlives the
  // reset of measure_. cancelled, done and frames are atomics used across both threads. result is
  // written by the pass and read only in MeasureDone, after the thread is joined. started times
  // the dialog's delay.
  OpenRequest request;
  std::atomic<bool> cancelled{false};
  std::atomic<std::uint64_t> done{0};
  std::atomic<std::uint64_t> frames{0};
  std::optional<Result<StackScale>> result;
  std::thread thread;
  std::chrono::steady_clock::time_point started = std::chrono::steady_clock::now();
};

// The pass captures this, so it is asked to stop and is then waited for before the object goes.
StackControls::~StackControls() {
  if (measure_) {
    measure_->cancelled = true;
    if (measure_->thread.joinable()) measure_->thread.join();
  }
}

void StackControls::Sync() {
  const std::uint64_t frames = viewer_.StackFrames();
  // The bar shows only for a stack from an opened file. Example: with 10 frames and FieldFrame 12,
  // the bar shows frame 9.
  const bool stack = frames > 0 && viewer_.LastOpen().has_value();
  // A step under way shows its frame already.
  bar_->Show(std::min(viewer_.FieldFrame(), frames > 0 ? frames - 1 : 0), frames);
  if (dock_->isVisible() != stack) dock_->setVisible(stack);
  reloadAction_->setEnabled(viewer_.LastOpen().has_value());
  stackScaleAction_->setEnabled(stack);
  // Watch runs on each Sync, so a newly opened file is followed. While the loader is reading, a
  // pass waits for its Finished, which calls Sync again.
  Watch();
  // Another stack, a changed file or another viewport: its scale is measured first.
  if (StackScaleWanted() && !measure_ && !loader_.Busy()) StartMeasure();
}

bool StackControls::StackScaleWanted() const {
  if (!viewer_.StackScaleOn() || viewer_.StackFrames() == 0) return false;
  const std::optional<OpenRequest> request = viewer_.RequestToReload();
  // A file that cannot be looked at has no key to keep a scale by: its frames keep their own.
  return request && !viewer_.KnownStackScale(*request) && !StackScaleKey(*request).empty();
}

// Turned off during a pass, the option only cancels the pass, and MeasureDone then calls Sync.
// Turned on while the scale is unknown, it starts a pass, unless a cancelled pass is still ending;
// in that case MeasureDone's Sync starts the next one. Otherwise the scale is known or the option
// is off, and the frame shown is read again at once.
void StackControls::StackScaleToggled(bool on) {
  viewer_.SetStackScale(on);
  if (!on && measure_) {
    measure_->cancelled = true;
    return;  // the field shown is still on its own scale
  }
  if (on && StackScaleWanted()) {
    if (!measure_) StartMeasure();
    return;
  }
  Reread();
}

void StackControls::Reread() {
  if (const std::optional<OpenRequest> request = viewer_.RequestToReload())
    loader_.Open(*request, OpenedBy::kMenu);
}

// This is called only when StackScaleWanted holds, so RequestToReload has a value. measure_ is set
// before the thread starts, so Measuring is true at once and Sync starts no second pass. The
// thread keeps its own shared_ptr and posts MeasureDone as a queued call, so MeasureDone runs on
// this object's thread after result is set.
void StackControls::StartMeasure() {
  auto measure = std::make_shared<Measure>();
  measure->request = *viewer_.RequestToReload();
  measure_ = measure;
  measure->thread = std::thread([this, measure] {
    measure->result = MeasureStackScale(
        measure->request,
        [&measure = *measure](std::uint64_t done, std::uint64_t frames) {
          measure.frames = frames;
          measure.done = done;
        },
        [&cancelled = measure->cancelled] { return cancelled.load(); });
    QMetaObject::invokeMethod(
        this, [this, measure] { MeasureDone(measure); }, Qt::QueuedConnection);
  });
  measureTick_->start();
}

void StackControls::ShowMeasureProgress() {
  // A pass over a small stack ends before the dialog would be seen.
  if (!measure_ || std::chrono::steady_clock::now() - measure_->started <
                       std::chrono::milliseconds(FieldLoader::kProgressDelayMs))
    return;
  // The dialog is made when first needed and is reused by later passes.
  if (!measureProgress_) {
    measureProgress_ = new QProgressDialog(window_);
    measureProgress_->setObjectName("stackScaleProgress");
    measureProgress_->setWindowTitle("Orvanel");
    // The dialog is non-modal so the window stays usable during a pass. With auto reset and auto
    // close off, reaching the maximum leaves the dialog as it is until MeasureDone hides it.
    measureProgress_->setWindowModality(Qt::NonModal);
    measureProgress_->setMinimumDuration(0);
    measureProgress_->setAutoReset(false);
    measureProgress_->setAutoClose(false);
    // Cancel turns the option off, which ends the pass.
    connect(measureProgress_, &QProgressDialog::canceled, this,
            [this] { stackScaleAction_->setChecked(false); });
  }
  const QString name = QFileInfo(QString::fromStdString(measure_->request.path)).fileName();
  measureProgress_->setLabelText(UiText::tr("Finding the peak of every frame of %1…").arg(name));
  measureProgress_->setRange(0, ToInt(measure_->frames.load()));
  measureProgress_->setValue(ToInt(measure_->done.load()));
  if (!measureProgress_->isVisible()) measureProgress_->show();
}

// Joining first frees the thread and makes the pass's write of result visible here. measure_ is
// cleared only while it is still this pass; then the tick and the dialog stop.
void StackControls::MeasureDone(const std::shared_ptr<Measure>& measure) {
  if (measure->thread.joinable()) measure->thread.join();
  if (measure_ == measure) measure_.reset();
  measureTick_->stop();
  if (measureProgress_) {
    measureProgress_->reset();
    measureProgress_->hide();
  }
  if (measure->cancelled) {
    // The option went off, and the field shown is still on its own scale; turned on again
    // meanwhile, the pass starts anew.
    Sync();
    return;
  }
  if (!*measure->result) {
    // A frame that cannot be read: the option goes off, the field shown stays as it is.
    if (showError) showError(QString::fromStdString(measure->result->Failure().Message()));
    // With the action's signals blocked, unchecking it does not reach StackScaleToggled and its
    // Reread, so the viewer is switched off directly.
    const QSignalBlocker quiet(stackScaleAction_);
    stackScaleAction_->setChecked(false);
    viewer_.SetStackScale(false);
    return;
  }
  // The viewer keeps the measured scale; the frame shown is read again on that scale only while
  // the option is still on.
  viewer_.RememberStackScale(**measure->result);
  if (viewer_.StackScaleOn()) Reread();
}

// Example: with 10 frames, a pick of 15 reads frame 9, and a pick of the frame already shown reads
// nothing. A stack of 0 frames ignores every pick.
void StackControls::StepTo(std::uint64_t frame) {
  const std::uint64_t frames = viewer_.StackFrames();
  if (frames == 0) return;
  frame = std::min(frame, frames - 1);
  if (frame == viewer_.FieldFrame()) return;
  viewer_.SetFieldFrame(frame);
  if (const std::optional<OpenRequest> request = viewer_.RequestToReload())
    loader_.Open(*request, OpenedBy::kMenu);
}

// Stepping back from frame 0 would wrap the unsigned frame to its largest value, which StepTo
// would clamp to the last frame, so it stops here. A step past the end is clamped by StepTo.
void StackControls::Step(int by) {
  const std::uint64_t now = viewer_.FieldFrame();
  if (by < 0 && now == 0) return;
  StepTo(by < 0 ? now - 1 : now + std::uint64_t(by));
}

// The file's look is recorded as loaded now, so the follow does not reload again for the change
// just read.
void StackControls::Reload() {
  if (const std::optional<OpenRequest> request = viewer_.RequestToReload()) {
    loadedLook_ = Look(watched_);
    loader_.Open(*request, OpenedBy::kMenu);
  }
}

// The path is the absolute path of the last file opened while Follow file is checked, or empty
// otherwise. The same path keeps its watch. A different path drops every watched file and folder,
// stops a pending quiet wait and starts over; both looks are taken from the file as it is, so only
// later changes reload.
void StackControls::Watch() {
  const QString path =
      followAction_->isChecked() && viewer_.LastOpen()
          ? QFileInfo(QString::fromStdString(viewer_.LastOpen()->path)).absoluteFilePath()
          : QString();
  if (path == watched_) {
    // A file replaced by a rename is a new file: the watch goes on with it.
    if (!path.isEmpty() && !watcher_->files().contains(path) && QFileInfo::exists(path))
      watcher_->addPath(path);
    return;
  }
  if (!watcher_->files().isEmpty()) watcher_->removePaths(watcher_->files());
  if (!watcher_->directories().isEmpty()) watcher_->removePaths(watcher_->directories());
  quiet_->stop();
  watched_ = path;
  if (path.isEmpty()) return;
  watcher_->addPath(path);
  // The folder is watched too, because after a file is replaced by a rename the watcher may stop
  // reporting on the file itself.
  watcher_->addPath(QFileInfo(path).absolutePath());
  loadedLook_ = lastLook_ = Look(path);
}

// Each change event only records the look and restarts the quiet wait; LookAgain decides whether
// to reload.
void StackControls::FileTouched() {
  if (watched_.isEmpty()) return;
  lastLook_ = Look(watched_);
  quiet_->start();
}

// Example: a writer grows the file from 100 to 200 bytes. FileTouched noted 100 bytes but the look
// now gives 200, so the look is stored and the wait starts again. 400 ms later both looks agree
// and differ from loadedLook_, and the file is reloaded. A missing file stores the empty look and
// waits for the next change event.
void StackControls::LookAgain() {
  const QString look = Look(watched_);
  if (look != lastLook_ || look.isEmpty()) {
    // Still being written (or not there between a removal and a rename): look again later.
    lastLook_ = look;
    if (!look.isEmpty()) quiet_->start();
    return;
  }
  if (look == loadedLook_) return;
  // A file replaced by a rename has dropped out of the watcher's files, so it is watched again
  // before the reload.
  if (!watcher_->files().contains(watched_)) watcher_->addPath(watched_);
  Reload();
}

}  // namespace orvanel
