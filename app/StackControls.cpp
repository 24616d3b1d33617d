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
#include <QSignalBlocker>
#include <QSlider>
#include <QSpinBox>
#include <QTimer>
#include <algorithm>
#include <climits>

#include "app/FieldLoader.h"
#include "app/UiText.h"

namespace orvanel {

namespace {

// The slider and the spin box count in int; a stack deeper than that shows its first frames.
int ToInt(std::uint64_t value) { return int(std::min<std::uint64_t>(value, INT_MAX)); }

// The size and time of change of the file, or "" when it is not there.
QString Look(const QString& path) {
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
  slider_->setFocusPolicy(Qt::NoFocus);
  spinBox_ = new QSpinBox(this);
  spinBox_->setObjectName("frameBox");
  spinBox_->setKeyboardTracking(false);
  layout->addWidget(label);
  layout->addWidget(slider_, 1);
  layout->addWidget(spinBox_);
  connect(slider_, &QSlider::valueChanged, this, [this](int value) {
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

StackControls::StackControls(QMainWindow* window, Viewer& viewer, FieldLoader& loader)
    : QObject(window), window_(window), viewer_(viewer), loader_(loader) {
  setObjectName("stackControls");
  bar_ = new FrameBar;
  dock_ = new QDockWidget(window);
  dock_->setObjectName("frameDock");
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
  if (auto* fileMenu = window->findChild<QMenu*>("fileMenu")) {
    const QList<QAction*> items = fileMenu->actions();
    const auto quit = std::find_if(items.begin(), items.end(),
                                   [](QAction* a) { return a->objectName() == "quitSeparator"; });
    fileMenu->insertAction(quit != items.end() ? *quit : nullptr, reloadAction_);
  }
  followAction_ = new QAction(UiText::tr("&Follow file"), window);
  followAction_->setObjectName("followAction");
  followAction_->setCheckable(true);
  connect(followAction_, &QAction::toggled, this, [this] { Watch(); });
  if (auto* optionsMenu = window->findChild<QMenu*>("optionsMenu"))
    optionsMenu->addAction(followAction_);

  watcher_ = new QFileSystemWatcher(this);
  connect(watcher_, &QFileSystemWatcher::fileChanged, this, &StackControls::FileTouched);
  connect(watcher_, &QFileSystemWatcher::directoryChanged, this, &StackControls::FileTouched);
  quiet_ = new QTimer(this);
  quiet_->setSingleShot(true);
  quiet_->setInterval(kQuietMs);
  connect(quiet_, &QTimer::timeout, this, &StackControls::LookAgain);
  connect(&loader_, &FieldLoader::Finished, this, &StackControls::Sync);
  Sync();
}

void StackControls::Sync() {
  const std::uint64_t frames = viewer_.StackFrames();
  const bool stack = frames > 0 && viewer_.LastOpen().has_value();
  // A step under way shows its frame already.
  bar_->Show(std::min(viewer_.FieldFrame(), frames > 0 ? frames - 1 : 0), frames);
  if (dock_->isVisible() != stack) dock_->setVisible(stack);
  reloadAction_->setEnabled(viewer_.LastOpen().has_value());
  Watch();
}

void StackControls::StepTo(std::uint64_t frame) {
  const std::uint64_t frames = viewer_.StackFrames();
  if (frames == 0) return;
  frame = std::min(frame, frames - 1);
  if (frame == viewer_.FieldFrame()) return;
  viewer_.SetFieldFrame(frame);
  if (const std::optional<OpenRequest> request = viewer_.RequestToReload())
    loader_.Open(*request, OpenedBy::kMenu);
}

void StackControls::Step(int by) {
  const std::uint64_t now = viewer_.FieldFrame();
  if (by < 0 && now == 0) return;
  StepTo(by < 0 ? now - 1 : now + std::uint64_t(by));
}

void StackControls::Reload() {
  if (const std::optional<OpenRequest> request = viewer_.RequestToReload()) {
    loadedLook_ = Look(watched_);
    loader_.Open(*request, OpenedBy::kMenu);
  }
}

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
  watcher_->addPath(QFileInfo(path).absolutePath());
  loadedLook_ = lastLook_ = Look(path);
}

void StackControls::FileTouched() {
  if (watched_.isEmpty()) return;
  lastLook_ = Look(watched_);
  quiet_->start();
}

void StackControls::LookAgain() {
  const QString look = Look(watched_);
  if (look != lastLook_ || look.isEmpty()) {
    // Still being written (or not there between a removal and a rename): look again later.
    lastLook_ = look;
    if (!look.isEmpty()) quiet_->start();
    return;
  }
  if (look == loadedLook_) return;
  if (!watcher_->files().contains(watched_)) watcher_->addPath(watched_);
  Reload();
}

}  // namespace orvanel
