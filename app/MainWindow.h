#pragma once
// The main window: the controls in groups that keep their classic places inside (the view
// buttons as the table of views places them), the groups in layouts around a picture area that
// takes whatever room the window gains; each event forwarded to the viewer's handler for it, and
// whatever the viewer changed reflected back. The picture area zooms and pans over the field.

#include <QMainWindow>
#include <QRect>
#include <QString>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "viewer/ViewZoom.h"
#include "viewer/Viewer.h"

class QAction;
class QCheckBox;
class QLabel;
class QLineEdit;
class QMessageBox;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTimer;

namespace orvanel {

class AboutSplash;
class ColourBarDock;
class DisplayOptions;
class FieldLoader;
class PhaseSpinBox;
class PictureBox;
class StackControls;
class ProfileTool;
class StatusLine;
class VortexPanel;

class MainWindow : public QMainWindow, private ViewerHost {
  Q_OBJECT
 public:
  // The controls' surface as the window opens (the picture area 256 x 256).
  static constexpr int kClientWidth = 550;
  static constexpr int kClientHeight = 388;

  explicit MainWindow(Viewer& viewer, QWidget* parent = nullptr);
  ~MainWindow() override;

  // The creation handler, run once the widgets exist: the start-up load when a file is named,
  // titled with shownName when one is given. The file is read at once or, with inBackground,
  // beside the window as File, Open reads. False when a file read at once was refused.
  bool Start(const std::optional<std::string>& commandLineFile, const std::string& shownName = {},
             bool inBackground = false);
  // What reads the files that File, Open, a drop and Open Re, Im name, off the window's thread.
  FieldLoader* Loader() const { return loader_; }
  // The frame bar, File, Reload and Options, Follow file.
  StackControls* Stack() const { return stackControls_; }
  // Options, Vortex list and Vortex settings….
  VortexPanel* Vortices() const { return vortexPanel_; }
  // The About splash, created hidden when About is first chosen (or by a test that needs it).
  void CreateAboutSplash();
  AboutSplash* Splash() const { return splash_; }

  // The file dialogs and the message box. Each runs the real dialog unless replaced, which
  // lets scripted use and tests answer without a modal window.
  FileDialog openFieldDialog;
  FileDialog openTablesDialog;
  FileDialog savePictureDialog;
  std::function<void(const QString&)> showErrorBox;

  // View, Zoom in / Zoom out around area pixel (x, y) (the pointer), 1:1 and Fit; a pan by
  // (dx, dy) screen pixels. Until the first zoom or resize the field is shown the classic way.
  void ZoomBy(double factor, QPointF at);
  void ZoomOneToOne(QPointF at);
  void ZoomToFit();
  void Pan(double dx, double dy);
  // The zoom and pan now (meaningful once Zoomed()).
  const ZoomView& Zoom() const { return zoom_; }
  bool Zoomed() const { return zoomed_; }
  // The line under the picture: the input sample under the pointer, the region and the zoom.
  QString PointerStatusText() const;

 protected:
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  // The controls at their fixed places, in named steps.
  void CreateControls();
  QWidget* CreateSurface();
  void CreatePictures(QWidget* surface);
  void CreateLabels(QWidget* surface);
  void CreateViewButtons(QWidget* surface);
  void CreateAnimationButtons(QWidget* surface);
  void CreateHologramControls(QWidget* surface);
  void CreatePhaseControls(QWidget* surface);
  void CreateReadouts(QWidget* surface);
  void CreateCheckBoxes(QWidget* surface);
  void FitCaptions(QWidget* surface);
  void SetTabOrder();
  QPushButton* AddButton(QWidget* surface, const char* name, const QString& text, QRect place,
                         std::function<void()> handler);
  void LayOut(QWidget* surface);
  void CreateViewMenu();
  // The area, the input shown and what the zoom works on; false when the field shown cannot be
  // zoomed (none, or one that is always shown on the classic grid).
  bool ZoomAreaNow(ZoomArea* area) const;
  // The field read again for the viewport of the zoom, beside the window (nothing when the
  // field already shows it, or a new field is being read).
  void FollowZoom();
  void PictureAreaResized();
  // Before a new field is read: the whole of it, fitted to the area once the window has grown or
  // zoomed; after it came in, the zoom is fitted to it.
  OpenRequest PrepareOpen(const std::string& path);
  void NewFieldShown();
  void ShowPointerStatus();
  void CreateMenu();
  void CreateDialogs();
  void CreateNoteLine();
  QFont FittingFont(QFont font) const;
  void Place(QWidget* control, const char* name, QRect place);

  // Menu items.
  void OpenField();
  void OpenTables();
  void SavePicture();
  void Quit();
  void ShowAbout();
  void ShowLegendHelp();

  // The viewer's state onto the widgets; runs whenever the viewer says its state changed.
  void Sync();
  // The viewer's readout texts onto their boxes.
  void SyncReadouts();

  // ViewerHost
  void PictureShown(PictureControl control) override;
  void RepaintFieldNow() override;
  void StateChanged() override;
  void ReadoutChanged() override;
  void ShowError(const std::string& message) override;
  void ShowNote(const std::string& note) override;

  Viewer& viewer_;
  FieldLoader* loader_ = nullptr;
  StackControls* stackControls_ = nullptr;
  AboutSplash* splash_ = nullptr;

  PictureBox* fieldPicture_ = nullptr;
  PictureBox* legendPicture_ = nullptr;
  std::vector<QRadioButton*> viewButtons_;  // in the order of the table of views
  QPushButton* playButton_ = nullptr;
  QPushButton* stepStopButton_ = nullptr;
  QPushButton* hologramUpdateButton_ = nullptr;
  QPushButton* applyButton_ = nullptr;
  QLineEdit* amplitudeReadout_ = nullptr;
  QLineEdit* phaseReadout_ = nullptr;
  QSpinBox* holXBox_ = nullptr;
  QSpinBox* holYBox_ = nullptr;
  PhaseSpinBox* phaseBox_ = nullptr;
  QCheckBox* re2Box_ = nullptr;
  QCheckBox* im2Box_ = nullptr;
  QCheckBox* mathcadBox_ = nullptr;
  QTimer* animationTimer_ = nullptr;
  QAction* saveAction_ = nullptr;
  QAction* markVorticesAction_ = nullptr;
  DisplayOptions* displayOptions_ = nullptr;  // Options, Intensity scale and Phase units
  ColourBarDock* colourBar_ = nullptr;        // Options, Colour bar: the key beside the picture
  QLabel* noteIcon_ = nullptr;                // a warning sign before a note about odd input
  QLabel* noteLine_ = nullptr;                // what the last load had to say, under the picture
  StatusLine* pointerStatus_ = nullptr;          // the sample under the pointer, region and zoom
  QWidget* controlPanel_ = nullptr;           // the sunken panel of the views and its controls
  QWidget* legendBlock_ = nullptr;            // the legend, its title and the readout boxes
  QWidget* optionsBlock_ = nullptr;           // the Mathcad box
  bool zoomed_ = false;    // the user has resized or zoomed: the grid follows the picture area
  bool fitting_ = false;   // the zoom fits the field to the area, whatever its size
  bool newField_ = false;  // a new field is being read: the zoom is fitted to it once it is in
  ZoomView zoom_;
  Viewport requestedViewport_;  // of the last read asked for
  QMessageBox* legendHelp_ = nullptr;
  ProfileTool* profileTool_ = nullptr;  // Options, Profile: a line on the picture and its panel
  VortexPanel* vortexPanel_ = nullptr;
};

}  // namespace orvanel
