#pragma once
// The main window's behaviour without a toolkit: the state of every control that the program's
// logic reads or writes, the event handlers under their window names, the radio-button rule and
// what each picture control shows. The Qt window forwards its events here and reflects the
// state back; the batch renderer drives the same handlers without a window.

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "analysis/Vortices.h"
#include "export/Bmp.h"
#include "export/Picture.h"
#include "field/ComplexField.h"
#include "field/FieldStore.h"
#include "field/LoadedField.h"
#include "render/ColourTables.h"
#include "render/Raster.h"
#include "render/Views.h"
#include "viewer/FileOpen.h"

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
  // What a field that did load has to say about how its input was read (odd tables), empty
  // when nothing: told at every load, so a note stays until the next one. The picture is
  // already there, so this must not block.
  virtual void ShowNote(const std::string& /*note*/) {}
};

// A file dialog: returns the chosen full path, or nothing when the user cancels.
using FileDialog = std::function<std::optional<std::string>()>;
// The question which field of a file to show: the name of one of fields, or nothing (cancel).
using FieldChooser = std::function<std::optional<std::string>(
    const std::string& path, const std::vector<FieldEntry>& fields)>;

// What a finished read goes on with: the start-up load shows the intensity view, File, Open (and
// a drop) the checked view, a load alone (Python) nothing.
enum class OpenedBy { kStart, kMenu, kLoadOnly };

inline constexpr const char* kOutOfZone = "out of zone";
// The readout's words; the window shows them in the user's language.
inline constexpr const char* kPhaseUndefined = "undefined";
inline constexpr const char* kInitialCaption = " Orvanel";
inline constexpr int kHolMin = -50;
inline constexpr int kHolMax = 50;
inline constexpr int kPhaseBoxMin = -10;
inline constexpr int kPhaseBoxMax = 249;
inline constexpr int kTimerIntervalMs = 100;

class Viewer {
 public:
  // Program start: the legend (the colour tables come with the first palette). White rasters.
  explicit Viewer(ViewerHost* host = nullptr);
  Viewer(const Viewer&) = delete;
  Viewer& operator=(const Viewer&) = delete;

  // A viewer is about a megabyte of grids and pictures that a start fills at once. Made with
  // new, it lies in transparent huge pages where the system offers them, so that it costs a
  // page fault or two instead of a few hundred (each of which a virtual machine may make dear).
  static void* operator new(std::size_t size);
  static void operator delete(void* memory, std::size_t size);

  void SetHost(ViewerHost* host) { host_ = host; }
  // What the views read from the controls now: Re2, Im2, HolX, HolY and AnimStep.
  ViewSettings Settings() const;

  // --- State (read by the window and the tests; change it through the handlers) ---
  FieldStore Store;
  RasterSet Rasters;  // MainRaster and LegendRaster, white at start
  // The colour tables of the palette views, built when first needed: a start that shows no
  // palette never pays for them.
  const ColourTables& Tables() const { return SharedColourTables(); }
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
  std::string LastError;      // the last message passed to the host
  std::string LastNote;       // what the last load had to say about its input (empty: nothing odd)
  std::string FieldVariable;  // the array or variable of an .npz or .mat file to show (first: "")
  bool MarkVortices = false;  // Options, Mark vortices
  // How faint the surroundings of a vortex may be.
  VortexThreshold VortexRule;
  std::vector<Vortex> Vortices;  // found in the field shown, while marking
  // The vortices of the field as it is, by VortexRule: searched for again only when a load or
  // an Apply has changed the field or the rule differs, not at every frame or save.
  const std::vector<Vortex>& FieldVortices();
  // The picking factors of the field shown, from display to the input's own samples.
  float FieldScaleX = 1.0f;
  float FieldScaleY = 1.0f;

  // The field chosen for each file of several fields, by path: a reload shows it again.
  std::map<std::string, std::string> ChosenFields;

  // --- Start and loads ---
  // The creation handler: with a file, the start-up load and the intensity view. A file that
  // has no known signature and no field name is read as unknown says. The caption names the
  // file, or shownName when one is given (an array handed over in a file).
  bool FormCreate(const std::optional<std::string>& commandLineFile,
                  UnknownContent unknown = UnknownContent::kMap,
                  const std::string& shownName = {});
  // The same start with an array in memory (the Python module's way in); name is the caption's.
  bool StartWithArray(const ArrayView& array, const std::string& name);
  // File, Open: the load of a field file (a map, a NumPy or MATLAB array; a table's name opens
  // its pair), then the redraw in the checked view. With choose, a file of several fields asks
  // which one to show (unless one was chosen for it before).
  bool open1Click(const FileDialog& dialog, const FieldChooser& choose = {});
  // File, Open Re, Im: the text-table import, then the redraw in the checked view.
  bool N1Click(const FileDialog& dialog);
  // File, Save: the picture of the field as a grey or colour BMP, or PNG for a name ending in
  // .png, under the name PictureFileName gives the chosen one (as BMP); with the vortices
  // marked, in colour with their marks, as on screen. A picture too small for its file, or a
  // file that cannot be written, is reported.
  bool save1Click(const FileDialog& dialog);
  // The bytes File, Save writes: grey for the intensity and hologram views, colour otherwise;
  // with the vortex marks drawn on it (while they are marked, or --mark-vortices), always colour.
  bool EncodeFieldPicture(PictureFormat format, std::vector<std::uint8_t>* bytes,
                          std::string* error, bool withVortexMarks = false);

  // --- Options, Mark vortices ---
  // When on, every picture of the field shown carries the marks of its vortices.
  void SetMarkVortices(bool on);
  // "3 vortices, net +3": the vortices of the field picture shown.
  std::string VortexSummary() const;
  // The loads without the redraw. A refused file changes nothing and reports an error; a field
  // that loads comes in turned by the phase offset in effect.
  bool LoadMapFile(const std::string& path);
  bool LoadFieldFile(const std::string& path);  // the reader by the file's content, or name
  bool LoadTables(const std::string& pickedName);

  // --- Opening a file in steps, so that the read can run off the window's thread ---
  // The read of path as File, Open, a drop or the command line make it, with the controls (the
  // Mathcad box, FieldVariable, the field chosen for the file before) as they are now.
  OpenRequest RequestToOpen(const std::string& path,
                            UnknownContent unknown = UnknownContent::kMap) const;
  // The read of File, Open Re, Im: the pair of tables of a picked name.
  OpenRequest RequestToOpenTables(const std::string& pickedName) const;
  // What a finished read changes: a loaded field is committed (and the file's chosen field
  // remembered) and shown as by says; a refusal is reported and changes nothing else; a
  // cancelled read, or one that waits for a choice, changes nothing.
  bool FinishOpen(const OpenRequest& request, OpenResult& result, OpenedBy by);
  // All of it at once on this thread: the read, the question which field when choose is given
  // and the file holds several, the commit.
  bool OpenFile(OpenRequest request, OpenedBy by, const FieldChooser& choose = {},
                const CancelCheck& cancelled = {});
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
  // Typing: the box keeps the text as typed, a negative or large number too.
  void SetPhaseText(const std::string& text);
  // The typing ends (Return, the focus leaves, an arrow, Apply): a whole number is wrapped into
  // one turn, 0..239; anything else (an empty box, a lone sign) becomes 0.
  void EndPhaseTyping();
  // An arrow: the typing ends, then the value steps, wrapping at the ends of the turn.
  void StepPhase(int steps);
  void SetPhaseValue(int value);  // setting the value: clamp, rewrite, PhaseChange
  int PhaseValue() const;         // whole number in the text, or -10
  void PhaseChange();
  // Ends the typing, then turns field and legend to the offset the box shows.
  void ApllyClick();

  // --- Pointer readout ---
  // Over the field picture: nothing at all before a field is loaded; else the marker on the
  // legend and the readout.
  void Image1MouseMove(int x, int y);
  void Image2MouseMove(int x, int y);
  void FormMouseMove();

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
  bool Load(const std::function<bool(LoadedField*, std::string*)>& read,
            const std::string& caption);
  bool CommitLoad(const LoadedField& loaded, const std::string& caption);
  void TurnNewFieldByOffset();
  bool ShowStartField();

  ViewerHost* host_;
  LoadedField loading_;  // what a reader fills before the commit, kept for the next load
  std::uint64_t fieldChanges_ = 0;
  std::uint64_t vorticesOfChange_ = ~std::uint64_t(0);
  VortexThreshold vorticesRule_;
  std::vector<Vortex> fieldVortices_;
};

// File, Open Re, Im after the dialog: the tables of a picked real-part name, in the Mathcad
// mode first converted into their copies .re1 and .im1, which are then read.
bool ReadPickedTables(const std::string& pickedName, bool mathcad, LoadedField* out,
                      std::string* error);

// True for the name of a Re/Im table (.re or .im, any letter case).
bool IsTableName(const std::string& path);
// True for the names of the field files (.apm, .npy, .npz, .mat, any letter case).
bool IsFieldFileName(const std::string& path);
// A field file by its content or, where that tells nothing, its name (see ReadingFor): variable
// names the array of an .npz or .mat file, "" for the first field; an unknown file is a map.
bool ReadFieldFile(const std::string& path, const std::string& variable, LoadedField* out,
                   std::string* error);

// A note that tells only what is normal for the input: a table with LF line ends, as NumPy and
// the editors of Linux and macOS write them. It deserves a quiet line, not a warning.
bool IsRoutineNote(const std::string& note);

// The batch renderer's default extension: a name without one gets it, unless a file of that
// name exists ("-", standard output, stays).
std::string WithDefaultExtension(const std::string& path, const std::string& extension);

// The name File, Save writes a picture of the given format under: a name ending in .bmp or .png
// (any letter case) as chosen, any other name with the format's extension appended, so that a
// save never puts a picture in place of a file of another kind ("beam.npy" becomes
// "beam.npy.png").
std::string PictureFileName(const std::string& chosen, PictureFormat format);

}  // namespace orvanel
