#include "app/FieldLoader.h"

#include <malloc.h>

#include <QApplication>
#include <QFileInfo>
#include <QProgressDialog>
#include <QTimer>
#include <atomic>
#include <thread>

#include "app/FieldChooser.h"

namespace orvanel {

namespace {

// The reads run on threads of their own, and a v7.3 file is read in a child process forked from
// such a thread, whose allocations come from that thread's malloc arena. Where HDF5 reads outside
// its buffers on a damaged file, an arena's spare pages turn its crash (a refusal) into garbage
// read as samples. With one arena for every thread the child meets the memory it meets in
// orvanel-render and in Python. Set before main(): glibc fixes the number of arenas when the
// first thread allocates, and the toolkit starts threads of its own.
[[maybe_unused]] const bool kOneMallocArena = mallopt(M_ARENA_MAX, 1) == 1;

}  // namespace

struct FieldLoader::Read {
  OpenRequest request;
  OpenedBy by = OpenedBy::kMenu;
  std::atomic<bool> cancelled{false};
  OpenResult result;
  std::thread thread;
};

FieldLoader::FieldLoader(Viewer& viewer, QWidget* window)
    : QObject(window), viewer_(viewer), window_(window) {
  setObjectName("fieldLoader");
  chooseField = [this](const std::string& path, const std::vector<FieldEntry>& fields) {
    return ChooseFieldDialog(window_, path, fields);
  };
}

FieldLoader::~FieldLoader() {
  next_.reset();
  if (current_) {
    current_->cancelled = true;
    if (current_->thread.joinable()) current_->thread.join();
  }
  if (busyCursor_) QApplication::restoreOverrideCursor();
}

void FieldLoader::Open(OpenRequest request, OpenedBy by) {
  request.askWhenSeveral = true;
  if (current_) {
    current_->cancelled = true;
    next_ = Next{std::move(request), by};
    return;
  }
  Start(std::move(request), by);
}

void FieldLoader::Cancel() {
  next_.reset();
  if (current_) current_->cancelled = true;
}

void FieldLoader::Start(OpenRequest request, OpenedBy by) {
  auto read = std::make_shared<Read>();
  read->request = std::move(request);
  read->by = by;
  current_ = read;
  // A read for another viewport is quick and frequent (a pan reads at every step): it takes
  // neither the pointer nor a dialog.
  if (by != OpenedBy::kViewport) {
    if (!busyCursor_) {
      QApplication::setOverrideCursor(Qt::BusyCursor);
      busyCursor_ = true;
    }
    // A read that follows one already shown names its own file at once.
    if (progress_ && progress_->isVisible())
      ShowProgress(read);
    else
      QTimer::singleShot(kProgressDelayMs, this, [this, read] {
        if (current_ == read) ShowProgress(read);
      });
  }
  // The thread owns a reference to its read; the answer comes back through the event loop.
  read->thread = std::thread([this, read] {
    read->result =
        ReadForOpen(read->request, [&cancelled = read->cancelled] { return cancelled.load(); });
    QMetaObject::invokeMethod(
        this, [this, read] { Done(read); }, Qt::QueuedConnection);
  });
}

void FieldLoader::ShowProgress(const std::shared_ptr<Read>& read) {
  if (!progress_) {
    progress_ = new QProgressDialog(window_);
    progress_->setObjectName("readProgress");
    progress_->setWindowTitle("Orvanel");
    progress_->setWindowModality(Qt::NonModal);
    progress_->setRange(0, 0);  // no end can be told
    progress_->setMinimumDuration(0);
    progress_->setAutoReset(false);
    progress_->setAutoClose(false);
    connect(progress_, &QProgressDialog::canceled, this, &FieldLoader::Cancel);
  }
  const QString name = QFileInfo(QString::fromStdString(read->request.path)).fileName();
  progress_->setLabelText(QString("Reading %1\u2026").arg(name));
  progress_->show();
}

void FieldLoader::EndProgress() {
  if (progress_) progress_->hide();
  if (busyCursor_) {
    QApplication::restoreOverrideCursor();
    busyCursor_ = false;
  }
}

void FieldLoader::Done(const std::shared_ptr<Read>& read) {
  if (read->thread.joinable()) read->thread.join();
  if (current_ == read) current_.reset();
  if (next_) {
    // A newer open replaces this one, whatever it gave.
    Next next = std::move(*next_);
    next_.reset();
    Start(std::move(next.request), next.by);
    emit Finished();
    return;
  }
  EndProgress();
  if (read->result.outcome == OpenResult::Outcome::kChoose) {
    const std::optional<std::string> chosen =
        chooseField ? chooseField(read->request.path, read->result.choices) : std::nullopt;
    if (chosen) {
      OpenRequest again = read->request;
      again.variable = *chosen;
      Start(std::move(again), read->by);
    }
    emit Finished();
    return;
  }
  viewer_.FinishOpen(read->request, read->result, read->by);
  emit Finished();
}

}  // namespace orvanel
