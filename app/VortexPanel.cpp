/*
 * Lists the vortices of the field shown in a floating dock and marks them on the display. Reflect
 * builds a Key from the viewer's state and restarts the search only when that key changes. At full
 * resolution, a worker thread reads the whole file into a shared Job and hands it back through a
 * queued Finished. Otherwise, or when that search cannot read the file, the list holds the
 * display's own vortices. ShowList feeds the list to the table and the status text, and SaveList
 * and CentreReadout place listed input positions on the current display.
 */
#include "app/VortexPanel.h"

#include <QAbstractTableModel>
#include <QAction>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMessageBox>
#include <QMetaObject>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>
#include <atomic>

#include "app/UiText.h"
#include "app/VortexSettingsDialog.h"
#include "platform/SafeWrite.h"
#include "viewer/Batch.h"

namespace orvanel {

// The rows of the list: x and y in the input's samples, the charge.
class VortexTableModel : public QAbstractTableModel {
 public:
  explicit VortexTableModel(QObject* parent) : QAbstractTableModel(parent) {}

  // The model holds only a pointer to the panel's list, so each change to that list must be
  // followed by SetList, whose reset makes the views read it again; ShowList does this.
  void SetList(const std::vector<ListedVortex>* list) {
    beginResetModel();
    list_ = list;
    endResetModel();
  }

  int rowCount(const QModelIndex& parent) const override {
    return parent.isValid() || list_ == nullptr ? 0 : int(list_->size());
  }
  int columnCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : 3; }

  QVariant data(const QModelIndex& index, int role) const override {
    if (list_ == nullptr || !index.isValid() || std::size_t(index.row()) >= list_->size())
      return {};
    // Coordinates are the input's, not the display's, shown to three decimals; a positive charge
    // gets a plus sign, so 1 shows as +1.
    const Vortex& v = (*list_)[std::size_t(index.row())].input;
    if (role == Qt::TextAlignmentRole) return int(Qt::AlignRight | Qt::AlignVCenter);
    if (role != Qt::DisplayRole) return {};
    switch (index.column()) {
      case 0:
        return QString::number(InThousandths(v.x), 'f', 3);
      case 1:
        return QString::number(InThousandths(v.y), 'f', 3);
      default:
        return (v.charge > 0 ? QStringLiteral("+") : QString()) + QString::number(v.charge);
    }
  }

  QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
    if (role != Qt::DisplayRole) return {};
    // Rows are numbered from 1.
    if (orientation == Qt::Vertical) return section + 1;
    switch (section) {
      case 0:
        return UiText::tr("x");
      case 1:
        return UiText::tr("y");
      default:
        return UiText::tr("Charge");
    }
  }

 private:
  const std::vector<ListedVortex>* list_ = nullptr;
};

// A search at full resolution on the worker thread; the panel takes its outcome on its own.
struct VortexPanel::Job {
  InputVortexSearch search;
  std::atomic<bool> cancelled{false};
  // found, full, why and failure are written by the worker and read in Finished only after it is
  // joined.
  std::vector<ListedVortex> found;
  bool full = false;
  std::string why;
  Status failure;
};

// Only the source's path, variable and frame count, with the change count, the threshold, the
// resolution and whether a list is wanted; any difference starts a new search.
bool VortexPanel::Key::operator==(const Key& other) const {
  return changes == other.changes && source.path == other.source.path &&
         source.variable == other.source.variable && source.frame == other.source.frame &&
         threshold == other.threshold && fullResolution == other.fullResolution &&
         wanted == other.wanted;
}

VortexPanel::VortexPanel(Viewer& viewer, QMainWindow* window, QMenu* optionsMenu)
    : QDockWidget(UiText::tr("Vortices"), window),
      viewer_(viewer),
      model_(new VortexTableModel(this)),
      table_(new QTableView),
      status_(new QLabel),
      saveButton_(new QPushButton(UiText::tr("&Save list…"))) {
  setObjectName("vortexPanel");
  table_->setObjectName("vortexTable");
  table_->setModel(model_);
  table_->setSelectionBehavior(QAbstractItemView::SelectRows);
  table_->setSelectionMode(QAbstractItemView::SingleSelection);
  table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table_->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
  table_->verticalHeader()->setDefaultSectionSize(table_->fontMetrics().height() + 4);
  status_->setObjectName("vortexStatus");
  status_->setWordWrap(true);
  saveButton_->setObjectName("saveVortexListButton");
  auto* body = new QWidget;
  auto* layout = new QVBoxLayout(body);
  layout->addWidget(status_);
  layout->addWidget(table_);
  layout->addWidget(saveButton_);
  setWidget(body);
  window->addDockWidget(Qt::RightDockWidgetArea, this);
  // Floating, so that the window's own layout stays as it is.
  setFloating(true);
  resize(300, 420);
  hide();

  connect(table_, &QTableView::clicked, this,
          [this](const QModelIndex& index) { CentreReadout(index.row()); });
  connect(table_, &QTableView::activated, this,
          [this](const QModelIndex& index) { CentreReadout(index.row()); });
  connect(saveButton_, &QPushButton::clicked, this, &VortexPanel::SaveList);
  // Showing or hiding the panel changes whether a list is wanted, so Reflect runs.
  connect(this, &QDockWidget::visibilityChanged, this, [this](bool) { Reflect(); });

  optionsMenu->addSeparator();
  QAction* settings = optionsMenu->addAction(UiText::tr("Vortex se&ttings…"));
  settings->setObjectName("vortexSettingsAction");
  connect(settings, &QAction::triggered, this, &VortexPanel::AskSettings);
  // The dock's own show/hide action serves as Options, Vortex list, so its check mark follows the
  // panel.
  QAction* list = toggleViewAction();
  list->setText(UiText::tr("Vortex &list"));
  list->setObjectName("vortexListAction");
  optionsMenu->addAction(list);

  // By default, a cancelled file dialog returns an empty name, which gives no path.
  saveListDialog = [this]() -> std::optional<std::string> {
    const QString name = QFileDialog::getSaveFileName(this, UiText::tr("Save the vortex list"),
                                                      QString(), UiText::tr("CSV (*.csv)"));
    if (name.isEmpty()) return std::nullopt;
    return name.toStdString();
  };
  showError = [this](const QString& text) {
    QMessageBox::warning(this, UiText::tr("Orvanel"), text);
  };
  ShowList();
}

VortexPanel::~VortexPanel() { StopSearch(); }

// Only a key different from the last one restarts the search; an equal key at most places the
// marks again.
void VortexPanel::Reflect() {
  Key key;
  key.source = viewer_.ShownFieldSource();
  if (fullResolution_ && !key.source.path.empty()) {
    // The whole file is searched, whatever the display shows of it: a zoom or an Apply leaves
    // its vortices as they are, a file written again does not.
    const QFileInfo file(QString::fromStdString(key.source.path));
    // The change count mixes the modification time with the size shifted up 20 bits. For a 3-byte
    // file the size term is 3145728, XORed with the time in milliseconds, so a rewrite that
    // changes either value gives a new key.
    key.changes =
        std::uint64_t(file.lastModified().toMSecsSinceEpoch()) ^ (std::uint64_t(file.size()) << 20);
  } else {
    key.changes = viewer_.FieldChanges();
  }
  key.threshold = viewer_.VortexRule();
  key.fullResolution = fullResolution_;
  // A list is wanted only with a field loaded and either the panel visible or the vortex marks on;
  // otherwise no search runs and the list stays empty.
  key.wanted = viewer_.Store().mapLoaded && (isVisible() || viewer_.MarkVortices());
  if (keySet_ && key == key_) {
    // A zoom or an Apply since: the marks are the list's again, placed on the display as it is.
    if (listedFull_ && markedAt_ != viewer_.FieldChanges()) MarkListed();
    return;
  }
  key_ = key;
  keySet_ = true;
  StartSearch(key);
}

// The previous search is stopped and its list dropped before anything new begins, so no old result
// reaches the table.
void VortexPanel::StartSearch(const Key& key) {
  StopSearch();
  listed_.clear();
  listedFull_ = false;
  fallbackWhy_.clear();
  // markedAt_ holds the FieldChanges at which the panel placed its marks; all ones means the panel
  // has placed none.
  if (markedAt_ != ~std::uint64_t(0)) {
    // The marks of the list searched before go.
    markedAt_ = ~std::uint64_t(0);
    viewer_.SetFoundVortices(std::nullopt);
  }
  if (key.wanted && key.fullResolution && !key.source.path.empty()) {
    auto job = std::make_shared<Job>();
    job->search = InputVortexSearchOf(viewer_);
    // The whole field, whatever part of it the display shows.
    job->search.region = {};
    job_ = job;
    // The worker holds the job, so the job stays alive for the cancel check and the results even
    // after job_ is reset. Its end is posted as a queued call, so Finished runs on the panel's
    // thread.
    worker_ = std::thread([this, job] {
      job->failure = FindInputVortices(
          job->search, [job] { return !job->cancelled.load(); }, &job->found, &job->full,
          &job->why);
      QMetaObject::invokeMethod(
          this, [this, job] { Finished(job); }, Qt::QueuedConnection);
    });
  } else if (key.wanted) {
    listed_ = ShownVortices(viewer_);
    if (key.fullResolution) fallbackWhy_ = "not read from a file of its own";
  }
  ShowList();
}

// Blocks until the worker has seen the cancel and returned, so StartSearch never leaves two
// workers running.
void VortexPanel::StopSearch() {
  if (job_) job_->cancelled = true;
  if (worker_.joinable()) worker_.join();
  job_.reset();
}

void VortexPanel::Finished(const std::shared_ptr<Job>& job) {
  if (job != job_) return;  // a search given up since
  // Joining here frees the thread and makes the job's results visible.
  if (worker_.joinable()) worker_.join();
  job_.reset();
  if (job->full) {
    listed_ = std::move(job->found);
    listedFull_ = true;
    MarkListed();
  } else {
    // Not a file read row by row, or one that cannot be read again: the display's samples.
    listed_ = ShownVortices(viewer_);
    // The tool tip gives the search's failure message, or the search's own reason when it ended
    // without an error.
    fallbackWhy_ = job->failure.Ok() ? job->why : job->failure.Message();
  }
  ShowList();
  emit ListChanged();
}

// Records the FieldChanges at which the marks were placed, so Reflect places them again after a
// zoom or an Apply.
void VortexPanel::MarkListed() {
  markedAt_ = viewer_.FieldChanges();
  viewer_.SetFoundVortices(VorticesOnDisplay(listed_, PlacementOf(viewer_), viewer_.Store().lastCol,
                                             viewer_.Store().lastRow));
}

void VortexPanel::ShowList() {
  model_->SetList(&listed_);
  // Example: charges +1, +1 and -1 give net +1; a net of 0 or less is printed as it is.
  int net = 0;
  for (const ListedVortex& v : listed_) net += v.input.charge;
  QString text;
  if (!viewer_.Store().mapLoaded)
    text = UiText::tr("No field");
  else if (job_)
    text = UiText::tr("Searching every sample of the field…");
  else if (listedFull_)
    text = UiText::tr("Vortices at full resolution: %1, net %2")
               .arg(listed_.size())
               .arg(net > 0 ? "+" + QString::number(net) : QString::number(net));
  else
    text = UiText::tr("Vortices of the display's samples: %1, net %2")
               .arg(listed_.size())
               .arg(net > 0 ? "+" + QString::number(net) : QString::number(net));
  status_->setText(text);
  status_->setToolTip(QString::fromStdString(fallbackWhy_));
  // Saving waits for the search to end and needs a loaded field.
  saveButton_->setEnabled(!job_ && viewer_.Store().mapLoaded);
}

// Without a full-resolution list, the viewer's own summary is used. Example: 3 vortices with net
// -1 read "3 vortices, net -1 at full resolution".
std::string VortexPanel::Summary() const {
  if (!listedFull_) return viewer_.VortexSummary();
  int net = 0;
  for (const ListedVortex& v : listed_) net += v.input.charge;
  const std::size_t n = listed_.size();
  return std::to_string(n) + (n == 1 ? " vortex" : " vortices") + ", net " + (net > 0 ? "+" : "") +
         std::to_string(net) + " at full resolution";
}

// Reflect runs here too, so a change of resolution alone also restarts the search.
void VortexPanel::ApplySettings(const VortexThreshold& threshold, bool fullResolution) {
  fullResolution_ = fullResolution;
  // The viewer tells the window, whose Sync brings the list up to date.
  viewer_.SetVortexRule(threshold);
  Reflect();
}

void VortexPanel::AskSettings() {
  VortexSettingsDialog dialog(viewer_.VortexRule(), fullResolution_, parentWidget());
  if (dialog.exec() == QDialog::Accepted)
    ApplySettings(dialog.Threshold(), dialog.FullResolution());
}

// A cancelled dialog saves nothing. Full-resolution rows get new display positions from the
// current placement; rows taken from the display's samples keep theirs.
void VortexPanel::SaveList() {
  const std::optional<std::string> path = saveListDialog();
  if (!path) return;
  // The display as it is now: a zoom since the search moves the vortices on it.
  std::vector<ListedVortex> listed = listed_;
  if (listedFull_) {
    const DisplayPlacement placement = PlacementOf(viewer_);
    for (ListedVortex& v : listed) v.display = InputToDisplay(v.input, placement);
  }
  const std::string csv = VortexCsv(listed);
  // The CSV text is written as bytes in one SaveFileAtomically call, and a failure is shown
  // through showError.
  if (Status saved = SaveFileAtomically(*path, std::vector<std::uint8_t>(csv.begin(), csv.end()));
      !saved)
    showError(QString::fromStdString(saved.Message()));
}

// Rows outside the list are ignored. The vortex's input position is placed on the display and
// rounded to a sample, and the readout moves there as if the pointer were over it.
void VortexPanel::CentreReadout(int row) {
  if (row < 0 || std::size_t(row) >= listed_.size()) return;
  // Where the vortex falls on the display as it is now.
  const Vortex shown = InputToDisplay(listed_[std::size_t(row)].input, PlacementOf(viewer_));
  viewer_.PointerOverField(int(Round(shown.x)), int(Round(shown.y)));
}

}  // namespace orvanel
