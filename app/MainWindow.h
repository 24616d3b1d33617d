#pragma once
// The main window: the widgets of every control at their fixed places, each event forwarded to
// the viewer's handler of the same name, and whatever the viewer changed reflected back.

#include <QMainWindow>
#include <QString>
#include <array>
#include <functional>
#include <optional>
#include <string>

#include "viewer/Viewer.h"

class FieldLoader;
class QAction;
class QCheckBox;
class QLabel;
class QLineEdit;
class QMessageBox;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTimer;
class PhaseSpinBox;
class PictureBox;
class TScrnFrm;

class TForm1 : public QMainWindow, private orvanel::ViewerHost {
  Q_OBJECT
 public:
  static constexpr int kClientWidth = 550;
  static constexpr int kClientHeight = 388;

  explicit TForm1(orvanel::Viewer& viewer, QWidget* parent = nullptr);
  ~TForm1() override;

  // The creation handler, run once the widgets exist: the start-up load when a file is named,
  // titled with shownName when one is given. The file is read at once or, with inBackground,
  // beside the window as File, Open reads. False when a file read at once was refused.
  bool Start(const std::optional<std::string>& commandLineFile, const std::string& shownName = {},
             bool inBackground = false);
  // What reads the files that File, Open, a drop and Open Re, Im name, off the window's thread.
  FieldLoader* Loader() const { return loader_; }
  // The About splash, created hidden when About is first chosen (or by a test that needs it).
  void CreateScrnFrm();
  TScrnFrm* ScrnFrm() const { return scrnFrm_; }

  // The file dialogs and the message box. Each runs the real dialog unless replaced, which
  // lets scripted use and tests answer without a modal window.
  orvanel::FileDialog OpenDialog1;
  orvanel::FileDialog OpenDialog2;
  orvanel::FileDialog SaveDialog1;
  std::function<void(const QString&)> ShowMessage;

 protected:
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  void CreateControls();
  void CreateMenu();
  void CreateDialogs();
  void CreateNoteLine();
  QFont FittingFont(QFont font) const;
  void Place(QWidget* control, const char* name, int left, int top, int width, int height);

  // Menu items.
  void OpenField();
  void OpenTables();
  void SavePicture();
  void Exit2Click();
  void About2Click();
  void ShowLegendHelp();

  // The viewer's state onto the widgets; runs whenever the viewer says its state changed.
  void Sync();

  // ViewerHost
  void PictureShown(orvanel::PictureControl control) override;
  void RepaintFieldNow() override;
  void StateChanged() override;
  void ShowError(const std::string& message) override;
  void ShowNote(const std::string& note) override;

  orvanel::Viewer& viewer_;
  FieldLoader* loader_ = nullptr;
  TScrnFrm* scrnFrm_ = nullptr;

  PictureBox* Image1 = nullptr;
  PictureBox* Image2 = nullptr;
  std::array<QRadioButton*, 7> viewButtons_{};
  QPushButton* Play = nullptr;
  QPushButton* Stop = nullptr;
  QPushButton* HolUpdate = nullptr;
  QPushButton* Aplly = nullptr;
  QLineEdit* AmplitudeEdit = nullptr;
  QLineEdit* PhaseEdit = nullptr;
  QSpinBox* HolX = nullptr;
  QSpinBox* HolY = nullptr;
  PhaseSpinBox* Phase = nullptr;
  QCheckBox* Re2 = nullptr;
  QCheckBox* Im2 = nullptr;
  QCheckBox* CheckBox1 = nullptr;
  QTimer* Timer1 = nullptr;
  QAction* save1 = nullptr;
  QAction* MarkVortices = nullptr;
  QLabel* noteIcon_ = nullptr;  // a warning sign before a note about odd input
  QLabel* noteLine_ = nullptr;  // what the last load had to say, under the picture
  QMessageBox* legendHelp_ = nullptr;
};
