#pragma once
// Reads field files beside the window: the read (a v7.3 MATLAB file may take seconds, a damaged
// one up to its time limit) runs on a thread of its own and fills a LoadedField, while the
// window keeps painting and answering; the viewer commits the field on the window's thread once
// the read completes. While a read is under way the pointer is busy, and after a moment a small
// dialog names the file and offers Cancel, which ends the read (and kills its child process) and
// leaves the field shown as it was.

#include <QObject>
#include <QString>
#include <memory>
#include <optional>

#include "viewer/Viewer.h"

class QProgressDialog;
class QWidget;

namespace orvanel {

class FieldLoader : public QObject {
  Q_OBJECT
 public:
  // How long a read goes on before the dialog with Cancel shows.
  static constexpr int kProgressDelayMs = 300;

  FieldLoader(Viewer& viewer, QWidget* window);
  ~FieldLoader() override;  // cancels a read under way and waits for its thread

  // Starts the read; a read under way is cancelled, and this one starts once it has ended.
  void Open(OpenRequest request, OpenedBy by);
  // Ends the read under way; nothing changes.
  void Cancel();
  bool Busy() const { return current_ != nullptr; }

  // Which field of a file of several to show: the list dialog unless replaced (tests answer it).
  FieldChooser chooseField;

 signals:
  // A read has ended, whatever its outcome, and the viewer has been told.
  void Finished();

 private:
  struct Read;
  struct Next {
    OpenRequest request;
    OpenedBy by;
  };

  void Start(OpenRequest request, OpenedBy by);
  void Done(const std::shared_ptr<Read>& read);
  void ShowProgress(const std::shared_ptr<Read>& read);
  void EndProgress();

  Viewer& viewer_;
  QWidget* window_;
  std::shared_ptr<Read> current_;
  std::optional<Next> next_;
  QProgressDialog* progress_ = nullptr;
  bool busyCursor_ = false;
};

}  // namespace orvanel
