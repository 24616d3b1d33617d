#pragma once
// The list of the field's vortices beside the window (Options, Vortex list), and Options, Vortex
// settings…. Each vortex is listed where it lies in the input's own samples, with its charge; a
// click on a row puts the readout there, as the pointer over that display pixel does, and the
// list is saved as the CSV of orvanel-render --vortices. With full resolution on, a file read row
// by row (a .npy file, a stored .npz array) is searched over every sample at full precision, on a
// thread of its own so that a large file does not hold the window up; any other field over the
// samples the display holds. The list is made only while the panel shows or the vortices are
// marked.

#include <QDockWidget>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "viewer/InputVortices.h"
#include "viewer/Viewer.h"

class QLabel;
class QMainWindow;
class QMenu;
class QPushButton;
class QTableView;

namespace orvanel {

class VortexTableModel;

class VortexPanel : public QDockWidget {
  Q_OBJECT
 public:
  // Adds Vortex settings… and Vortex list to the Options menu; the panel starts hidden.
  VortexPanel(Viewer& viewer, QMainWindow* window, QMenu* optionsMenu);
  ~VortexPanel() override;  // stops a search under way and waits for its thread

  // Follows the viewer: a new field, an Apply or other settings make a new list.
  void Reflect();
  // What the title says while the vortices are marked: how many the whole field holds, at full
  // resolution once that search has ended.
  std::string Summary() const;

  const std::vector<ListedVortex>& Listed() const { return listed_; }
  bool Searching() const { return job_ != nullptr; }
  bool ListedAtFullResolution() const { return listedFull_; }
  bool FullResolution() const { return fullResolution_; }
  // What Vortex settings… sets: the viewer's threshold and full resolution on or off.
  void ApplySettings(const VortexThreshold& threshold, bool fullResolution);

  // The dialogs, which tests may replace: where Save list… writes, and the message of a failure.
  std::function<std::optional<std::string>()> saveListDialog;
  std::function<void(const QString&)> showError;

 signals:
  // The list has changed (a search has ended): the title says the new count.
  void ListChanged();

 private:
  struct Job;
  struct Key {
    std::uint64_t changes = 0;
    Viewer::FieldSource source;
    VortexThreshold threshold;
    bool fullResolution = true;
    bool wanted = false;
    bool operator==(const Key& other) const;
  };

  void AskSettings();
  void SaveList();
  void CentreReadout(int row);
  void StartSearch(const Key& key);
  void StopSearch();
  void Finished(const std::shared_ptr<Job>& job);
  void ShowList();
  // Hands the listed vortices that fall on the display to the viewer, which marks them.
  void MarkListed();

  Viewer& viewer_;
  VortexTableModel* model_;
  QTableView* table_;
  QLabel* status_;
  QPushButton* saveButton_;
  bool fullResolution_ = true;
  Key key_;
  bool keySet_ = false;
  std::vector<ListedVortex> listed_;
  bool listedFull_ = false;
  std::uint64_t markedAt_ = ~std::uint64_t(0);  // the field's changes when last marked
  std::string fallbackWhy_;
  std::shared_ptr<Job> job_;
  std::thread worker_;
};

}  // namespace orvanel
