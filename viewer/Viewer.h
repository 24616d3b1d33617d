#pragma once
// The main window's behaviour without a toolkit: the state of every control that the program's
// logic reads or writes, the event handlers under their window names, the radio-button rule and
// what each picture control shows. The Qt window forwards its events here and reflects the
// state back; the batch renderer drives the same handlers without a window.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "export/Bmp.h"
#include "export/Picture.h"
#include "field/FieldStore.h"
#include "field/LoadedField.h"
#include "render/ColourTables.h"
#include "render/Raster.h"
#include "render/Views.h"

namespace orvanel {

enum class PictureControl { Image1, Image2 };

// What the window reflects. The defaults do nothing, which is all the batch renderer needs.
class ViewerHost {
 public:
  virtual ~ViewerHost() = default;
  // A picture control got a new copy of its raster (or a marker drawn on its copy).
  virtual void PictureShown(PictureControl) {}
  // Repaint Image1 at once, processing no input (the zero-line view calls this mid-draw).
  virtual void RepaintImage1Now() {}
  // A control state changed: checked view, boxes, spin boxes, caption, timer, readout texts,
  // whether a field is loaded. The window reflects the viewer's state whenever this is called.
  virtual void StateChanged() {}
  // An error for the user: a refused file, a file that cannot be created.
  virtual void ShowError(const std::string& /*message*/) {}
};

// A file dialog: returns the chosen full path, or nothing when the user cancels.
using FileDialog = std::function<std::optional<std::string>()>;

inline constexpr const char* kOutOfZone = "out of zone";
inline constexpr const char* kPhaseUndefined = "не определена";
inline constexpr const char* kInitialCaption = " Orvanel";
inline constexpr int kHolMin = -50;
inline constexpr int kHolMax = 50;
inline constexpr int kPhaseBoxMin = -10;
inline constexpr int kPhaseBoxMax = 249;
inline constexpr int kTimerIntervalMs = 100;

class Viewer {
 public:
  // Program start: the colour tables, then the legend. The rasters start white.
  explicit Viewer(ViewerHost* host = nullptr);
  Viewer(const Viewer&) = delete;
  Viewer& operator=(const Viewer&) = delete;

  void SetHost(ViewerHost* host) { host_ = host; }
  // What the views read from the controls now: Re2, Im2, HolX, HolY and AnimStep.
  ViewSettings Settings() const;

  // --- State (read by the window and the tests; change it through the handlers) ---
  FieldStore Store;
  RasterSet Rasters;  // MainRaster and LegendRaster, white at start
  const ColourTables& Tables;
  View CheckedView = View::Intensity;  // the checked one of the seven view radio buttons
  bool Re2 = true;
  bool Im2 = true;
  bool CheckBox1 = false;  // Mathcad compatibility mode
  int HolX = 0;
  int HolY = 20;
  std::string PhaseText = "0";  // the text of the Phase spin box
  bool Timer1Enabled = false;
  std::string Caption = kInitialCaption;
  std::string AmplitudeEditText = kOutOfZone;
  std::string PhaseEditText = kOutOfZone;
  // What the picture controls show: their own copies of the rasters.
  MainRasterT Image1Picture;
  LegendRasterT Image2Picture;
  bool Image1HasPicture = false;
  bool Image2HasPicture = false;
  GrayPixelsT GrayPixels{};
  std::string LastError;  // the last message passed to the host

  // --- Start and loads ---
  // The creation handler: with a file, the start-up load of a map and the intensity view.
  bool FormCreate(const std::optional<std::string>& commandLineFile);
  // File, Open: the map load, then the redraw in the checked view.
  bool open1Click(const FileDialog& dialog);
  // File, Open Re, Im: the text-table import, then the redraw in the checked view.
  bool N1Click(const FileDialog& dialog);
  // File, Save: the picture of the field as a grey or colour BMP, or PNG for a name ending in
  // .png. A picture too small for its file, or a file that cannot be written, is reported.
  bool save1Click(const FileDialog& dialog);
  // The bytes File, Save writes: grey for the intensity and hologram views, colour otherwise.
  bool EncodeFieldPicture(PictureFormat format, std::vector<std::uint8_t>* bytes,
                          std::string* error);
  // The map load without the redraw. A refused file changes nothing and reports an error.
  bool LoadMapFile(const std::string& path);
  void ShowCheckedView();

  // --- Radio buttons and check boxes ---
  // Checks a radio button; when it was not checked its click handler runs before this returns.
  void SetChecked(View button);
  bool IsChecked(View button) const { return CheckedView == button; }
  void SetRe2(bool checked);  // the user toggling Re2: sets it, then Re2Click
  void SetIm2(bool checked);
  void SetCheckBox1(bool checked);
  void SetHolX(int value);  // clamped to -50..50
  void SetHolY(int value);

  // --- View handlers ---
  void IntensityClick();
  void HologramClick();  // also the Update button
  void Re2Click();
  void Im2Click();
  void FNNClick();
  void UVcolorClick();
  void YUVcolorClick();
  void NulLineClick();
  void DynamClick();
  void Timer1Timer();
  void PlayClick();
  void StopClick();

  // --- Global phase offset ---
  void SetPhaseText(const std::string& text);  // the box's text changed (typing): PhaseChange
  void SetPhaseValue(int value);               // setting the value: clamp, rewrite, PhaseChange
  int PhaseValue() const;                      // whole number in the text, or -10
  void PhaseChange();
  void ApllyClick();

  // --- Pointer readout ---
  // Over the field picture: nothing at all before a field is loaded; else the marker on the
  // legend and the readout, which overwrites whatever was typed into AmplitudeEdit.
  void Image1MouseMove(int x, int y);
  void Image2MouseMove(int x, int y);
  void FormMouseMove();
  // The user typed into AmplitudeEdit: the text is the edit's until the next readout.
  void AmplitudeEditTyped(const std::string& text);

 private:
  void StopTimer();
  void SetTimer(bool enabled);
  void ShowMain();
  void ShowLegend();
  void ShowReadout(ApSample sample);
  void ShowOutOfZone();
  void Report(const std::string& message);
  void Changed();
  void RunClickHandler(View button);
  void Draw(View view);
  // The frame of every view but the dynamic one: stop the timer, draw, show both pictures.
  void Redraw(View view);
  bool CommitLoad(const LoadedField& loaded, const std::string& caption);

  ViewerHost* host_;
};

// File, Open Re, Im after the dialog: the tables of a picked real-part name, in the Mathcad
// mode first converted into their copies .re1 and .im1, which are then read.
bool ReadPickedTables(const std::string& pickedName, bool mathcad, LoadedField* out,
                      std::string* error);

// The dialog's default extension: a name without one gets it ("-", standard output, stays).
std::string WithDefaultExtension(const std::string& path, const std::string& extension);

}  // namespace orvanel
