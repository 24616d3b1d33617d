#pragma once
// The main window's behaviour without a toolkit: the state of every control that the program's
// logic reads or writes, the event handlers named for what they do, the radio-button rule and
// what each picture control shows. The Qt window forwards its events here and reflects the
// state back; the batch renderer drives the same handlers without a window.

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "analysis/Vortices.h"
#include "export/Bmp.h"
#include "export/Picture.h"
#include "formats/ArrayView.h"
#include "formats/FieldFiles.h"
#include "model/DisplayMapping.h"
#include "model/FieldStore.h"
#include "model/LoadedField.h"
#include "model/SampleConversion.h"
#include "model/Viewport.h"
#include "render/ColourTables.h"
#include "render/Raster.h"
#include "render/Views.h"
#include "render/VortexMarks.h"
#include "viewer/PhaseUnits.h"

namespace orvanel {

enum class PictureControl { Field, Legend };

// What the window reflects. The defaults do nothing, which is all the batch renderer needs.
class ViewerHost {
 public:
  virtual ~ViewerHost() = default;
  // A picture control got a new copy of its raster (or a marker drawn on its copy).
  virtual void PictureShown(PictureControl) {}
  // Repaint the field picture at once, processing no input (the zero-line view calls this
  // mid-draw).
  virtual void RepaintFieldNow() {}
  // A control state changed: checked view, boxes, spin boxes, caption, timer, readout texts,
  // whether a field is loaded. The window reflects the viewer's state whenever this is called.
  virtual void StateChanged() {}
  // Only the readout texts changed (the pointer moved): a host that reflects its whole state on
  // StateChanged can update just the readouts, which a pointer move asks for many times a second.
  virtual void ReadoutChanged() { StateChanged(); }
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
// A read of the field shown again for a new viewport (the window zoomed, panned or resized) keeps
// the view, the animation and the readout's words and takes the viewport as the loads' own.
enum class OpenedBy { kStart, kMenu, kLoadOnly, kViewport };

inline constexpr const char* kOutOfZone = "out of zone";
// The readout's words; the window shows them in the user's language.
inline constexpr const char* kPhaseUndefined = "undefined";
inline constexpr const char* kInitialCaption = " Orvanel";
inline constexpr int kHolMin = -50;
inline constexpr int kHolMax = 50;
inline constexpr int kPhaseBoxMin = -10;
inline constexpr int kPhaseBoxMax = 249;
inline constexpr int kAnimationIntervalMs = 100;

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
  // What the views read from the controls now: the Re2 and Im2 boxes, the hologram's fringe
  // counts and the animation's frame.
  ViewSettings Settings() const;

  // --- State, as the window shows it (changed through the handlers and setters below) ---
  const FieldStore& Store() const { return store_; }
  const RasterSet& Rasters() const { return rasters_; }  // white at start
  // The colour tables of the palette views, built when first needed: a start that shows no
  // palette never pays for them.
  const ColourTables& Tables() const { return SharedColourTables(); }
  View CheckedView() const { return checkedView_; }  // the checked one of the view buttons
  bool IsViewChecked(View view) const { return checkedView_ == view; }
  bool Re2() const { return re2_; }
  bool Im2() const { return im2_; }
  bool MathcadMode() const { return mathcadMode_; }
  int HolX() const { return holX_; }
  int HolY() const { return holY_; }
  const std::string& PhaseBoxText() const { return phaseBoxText_; }  // as typed
  bool Animating() const { return animating_; }                      // the animation timer runs
  const std::string& Caption() const { return caption_; }
  const std::string& AmplitudeReadout() const { return amplitudeReadout_; }
  const std::string& PhaseReadout() const { return phaseReadout_; }
  // What the picture controls show: their own copies of the rasters.
  const FieldRaster& FieldPicture() const { return fieldPicture_; }
  const LegendRaster& LegendPicture() const { return legendPicture_; }
  bool FieldPictureShown() const { return fieldPictureShown_; }
  bool LegendPictureShown() const { return legendPictureShown_; }
  const std::string& LastError() const { return lastError_; }  // the last message to the host
  // What the last load had to say about its input (empty: nothing odd).
  const std::string& LastNote() const { return lastNote_; }
  // The array or variable of an .npz or .mat file to show ("": the first field).
  const std::string& FieldVariable() const { return fieldVariable_; }
  bool MarkVortices() const { return markVortices_; }  // Options, Mark vortices
  // How faint the surroundings of a vortex may be.
  const VortexThreshold& VortexRule() const { return vortexRule_; }
  // The vortices marked on the field picture shown, while marking.
  const std::vector<Vortex>& MarkedVortices() const { return markedVortices_; }
  // The vortices of the field as it is, by VortexRule: searched for again only when a load or
  // an Apply has changed the field or the rule differs, not at every frame or save.
  const std::vector<Vortex>& FieldVortices();
  // The picking factors of the field shown, from display to the input's own samples.
  float FieldScaleX() const { return fieldScaleX_; }
  float FieldScaleY() const { return fieldScaleY_; }
  // The display grid's size, the region of the input it shows, the fit and the reduction, for
  // the next load (the classic 256 x 256 of the whole field, filled and picked, unless set).
  const Viewport& ViewportOfLoads() const { return viewport_; }
  // The input column and row that display pixel (x, y) shows, or nothing outside the field.
  std::optional<std::pair<std::uint64_t, std::uint64_t>> InputSampleAt(int x, int y) const;
  // The file the field shown was read from, to be read again at full precision: its path (empty
  // for an array, a map load or Re/Im tables), the array or frame read, the region shown.
  struct FieldSource {
    std::string path;
    std::string variable;
    std::uint64_t frame = 0;
    Region region;
  };
  const FieldSource& ShownFieldSource() const { return shownSource_; }
  // Counts the loads and Applies that changed the field shown: whatever was measured on the
  // field is measured again.
  std::uint64_t FieldChanges() const { return fieldChanges_; }
  // The field chosen for each file of several fields, by path: a reload shows it again.
  const std::map<std::string, std::string>& ChosenFields() const { return chosenFields_; }
  // The frame of a stack that the next open reads (SetFieldFrame).
  std::uint64_t FieldFrame() const { return fieldFrame_; }
  // The frames of the stack that the field shown is a frame of; 0 for a file of one field.
  std::uint64_t StackFrames() const { return stackFrames_; }
  // The read that brought the field shown from a file (its field of several named), or nothing
  // before one did: a reload or a step to another frame reads the same file again.
  const std::optional<OpenRequest>& LastOpen() const { return lastOpen_; }
  // That read again, for the frame and viewport in effect now; nothing before a file was read.
  std::optional<OpenRequest> RequestToReload() const;
  // The file the field shown was read from ("" for an array handed over), for measuring on it
  // at the file's own precision.
  const std::string& ShownPath() const { return shownPath_; }
  // Where the display pixels of the field shown lie in its input.
  DisplayMapping ShownMapping() const;

  // --- Settings that the programs and the module make without a click ---
  // The Re2 and Im2 boxes as they were left before a field comes in; no handler runs.
  void PresetBoxes(bool re2, bool im2);
  // Options, Scale: the intensity scale (range and gamma kept within their limits). With a field
  // shown in a view that the scale changes, the view is drawn again.
  void SetScale(const IntensityScale& scale);
  const IntensityScale& Scale() const { return scale_; }
  // Options, Phase units: the readout's unit and the phase box's. The box's value stays and is
  // written in the new unit; a phase in the readout is written again.
  void SetPhaseUnit(PhaseUnit unit);
  PhaseUnit PhaseUnits() const { return phaseUnit_; }
  void SetFieldVariable(const std::string& variable);
  // The frame of a stack of fields that an open reads (0, the first, by default).
  void SetFieldFrame(std::uint64_t frame);
  void SetVortexRule(const VortexThreshold& rule);
  // The picking factors of a field handed over already picked (an integer array's shown
  // samples), so that its vortices are given in the array's own samples.
  void SetFieldScale(float scaleX, float scaleY);
  // The viewport of the loads that follow (see ViewportOfLoads); the field shown stays.
  void SetViewport(const Viewport& viewport) {
    viewport_ = viewport;
    viewport_.amplitudeScale = 0.0;
  }
  // Options, Scale over the whole stack: the reads that follow show a frame of a stack on the
  // whole stack's amplitude scale where it is known for the file as it is now (a file changed
  // since is measured again), else on the frame's own. The field shown stays.
  void SetStackScale(bool on);
  bool StackScaleOn() const { return stackScale_; }
  // A whole stack's scale, measured beside the viewer (MeasureStackScale): kept for its file,
  // field and viewport, so that stepping through the frames does not measure it again.
  void RememberStackScale(const StackScale& measured);
  // The scale the request's frame is shown on: the whole stack's when the option is on and it
  // is known, else nothing (the frame's own).
  std::optional<double> KnownStackScale(const OpenRequest& request) const;

  // --- Start and loads ---
  // The creation handler: with a file, the start-up load and the intensity view. A file that
  // has no known signature and no field name is read as unknown says. The caption names the
  // file, or shownName when one is given (an array handed over in a file).
  bool Start(const std::optional<std::string>& commandLineFile,
             UnknownContent unknown = UnknownContent::kMap, const std::string& shownName = {});
  // The same start with an array in memory (the Python module's way in); name is the caption's.
  // amplitudeScale: the M of the viewport (a stack's, 0 for the array's own).
  bool StartWithArray(const ArrayView& array, const std::string& name, double amplitudeScale = 0.0);
  // File, Open: the load of a field file (a map, a NumPy or MATLAB array; a table's name opens
  // its pair), then the redraw in the checked view. With choose, a file of several fields asks
  // which one to show (unless one was chosen for it before).
  bool OpenField(const FileDialog& dialog, const FieldChooser& choose = {});
  // File, Open Re, Im: the text-table import, then the redraw in the checked view.
  bool OpenTables(const FileDialog& dialog);
  // File, Save: the picture of the field as a grey or colour BMP, or PNG for a name ending in
  // .png, under the name PictureFileName gives the chosen one (as BMP); with the vortices
  // marked, in colour with their marks, as on screen. A picture too small for its file, or a
  // file that cannot be written, is reported.
  bool SavePicture(const FileDialog& dialog);
  // Whether File, Save writes a grey or a colour picture: the checked view's kind, colour with
  // the vortex marks drawn on (while they are marked, or --mark-vortices).
  PictureKind FieldPictureKind(bool withVortexMarks) const;
  // The bytes File, Save writes, of the kind FieldPictureKind says. A refusal names no file.
  // With extras: the picture for print (colour bar, enlargement, resolution; PrintPicture.h).
  Status EncodeFieldPicture(PictureFormat format, std::vector<std::uint8_t>* bytes,
                            bool withVortexMarks = false, const PictureExtras& extras = {});

  // --- Options, Mark vortices ---
  // When on, every picture of the field shown carries the marks of its vortices.
  void SetMarkVortices(bool on);
  // "3 vortices, net +3": the vortices of the field picture shown.
  std::string VortexSummary() const;
  // Vortices of the field shown found elsewhere (over every sample of its file), placed on the
  // display grid: FieldVortices and the marks are these until the field or the rule changes.
  // Nothing: they are searched for on the display's samples again.
  void SetFoundVortices(std::optional<std::vector<Vortex>> onDisplay);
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
  // The read of the field shown again with another viewport, as it was opened (the file, its
  // field, frame and the Mathcad box); nothing when it cannot be read again so (no field, a field
  // of Re/Im tables or one handed over in memory, which are always shown on the classic grid).
  std::optional<OpenRequest> RequestToReread(const Viewport& viewport) const;
  // The file of the field shown has gone (a field handed over and removed once read): it is
  // not read again for another viewport.
  void ForgetShownFile() { shownOpen_.reset(); }
  // The redraw after a load: the checked view's own handler.
  void RedrawCheckedView();

  // --- Radio buttons and check boxes ---
  // Checks a view's radio button; when it was not checked, the view is shown before this
  // returns (the window's rule for radio buttons, which the handlers rely on).
  void CheckView(View button);
  void SetRe2(bool checked);  // the user toggling Re2: sets it, then redraws the intensity
  void SetIm2(bool checked);
  void SetMathcadMode(bool checked);
  void SetHolX(int value);  // clamped to -50..50
  void SetHolY(int value);

  // --- Views ---
  // What a view's radio button does when it becomes checked, and what a load, Apply and the
  // boxes redraw: an animated view starts the timer; any other is drawn into the rasters and
  // both pictures are shown, the timer stopped.
  void Show(View view);
  // The Update button: checks the hologram view and shows it.
  void UpdateHologram();
  void AnimationTick();
  void PlayAnimation();         // the Move button
  void StepAndStopAnimation();  // the Stop/Step button

  // --- Global phase offset ---
  // In radians or degrees the box takes a decimal number, which the end of the typing, a step
  // and setting the value turn into the nearest phase step of one turn, written as the readout
  // writes angles; in steps it keeps the rules below.
  // Typing: the box keeps the text as typed, a negative or large number too.
  void SetPhaseBoxText(const std::string& text);
  // The typing ends (Return, the focus leaves, an arrow, Apply): a whole number is wrapped into
  // one turn, 0..239; anything else (an empty box, a lone sign) becomes 0.
  void EndPhaseTyping();
  // An arrow: the typing ends, then the value steps, wrapping at the ends of the turn.
  void StepPhase(int steps);
  void SetPhaseBoxValue(int value);  // setting the value: clamp, rewrite, wrap into one turn
  int PhaseBoxValue() const;         // whole number in the text, or -10
  // Ends the typing, then turns field and legend to the offset the box shows.
  void ApplyPhaseOffset();

  // --- Pointer readout ---
  // Over the field picture: nothing at all before a field is loaded; else the marker on the
  // legend and the readout.
  void PointerOverField(int x, int y);
  void PointerOverLegend(int x, int y);
  void PointerOverBackground();

 private:
  void StopTimer();
  void SetTimer(bool enabled);
  void ShowMain();
  void ShowLegend();
  void ShowReadout(ApSample sample);
  void ShowOutOfZone();
  void Report(const Status& failure);
  void Changed();
  void Draw(View view);
  // The frame of every view but the dynamic one: stop the timer, draw, show both pictures.
  void Redraw(View view);
  // Re2 or Im2 changed: the intensity view is checked and drawn.
  void RedrawIntensityAfterBoxChange();
  // The phase box's value, once it changed, wrapped into one turn.
  void WrapPhaseBox();
  bool Load(const std::function<Status(LoadedField*)>& read, const std::string& caption,
            const std::string& source = {}, bool mean = false);
  bool CommitLoad(const LoadedField& loaded, const std::string& caption);
  void TurnNewFieldByOffset();
  bool ShowStartField();
  // The request with the amplitude scale that KnownStackScale gives it.
  OpenRequest WithStackScale(OpenRequest request) const;

  ViewerHost* host_;
  FieldStore store_;
  RasterSet rasters_;
  View checkedView_ = View::Intensity;
  bool re2_ = true;
  bool im2_ = true;
  IntensityScale scale_;
  PhaseUnit phaseUnit_ = PhaseUnit::kRadians;
  std::optional<ApSample> readoutSample_;  // whose phase the readout shows
  bool mathcadMode_ = false;
  int holX_ = 0;
  int holY_ = 20;
  std::string phaseBoxText_ = "0";
  bool animating_ = false;
  std::string caption_ = kInitialCaption;
  std::string amplitudeReadout_ = kOutOfZone;
  std::string phaseReadout_ = kOutOfZone;
  FieldRaster fieldPicture_;
  LegendRaster legendPicture_;
  bool fieldPictureShown_ = false;
  bool legendPictureShown_ = false;
  GreyLevels greyLevels_{};  // a save's scratch
  std::string lastError_;
  std::string lastNote_;
  std::string fieldVariable_;
  std::uint64_t fieldFrame_ = 0;
  bool markVortices_ = false;
  VortexThreshold vortexRule_;
  std::vector<Vortex> markedVortices_;
  Viewport viewport_;
  bool stackScale_ = false;
  std::map<std::string, double> stackScales_;  // by StackScaleKey
  float fieldScaleX_ = 1.0f;
  float fieldScaleY_ = 1.0f;
  std::map<std::string, std::string> chosenFields_;
  LoadedField loading_;  // what a reader fills before the commit, kept for the next load
  std::uint64_t fieldChanges_ = 0;
  std::uint64_t vorticesOfChange_ = ~std::uint64_t(0);
  VortexThreshold vorticesRule_;
  std::vector<Vortex> fieldVortices_;
  std::uint64_t stackFrames_ = 0;
  std::optional<OpenRequest> lastOpen_;
  std::string shownPath_;   // ShownPath
  bool shownMean_ = false;  // the field shown has means of samples on its pixels
  FieldSource shownSource_;
  std::optional<OpenRequest> shownOpen_;  // how the field shown was read, when from a file
};

// The marks of found vortices, to draw over a picture.
std::vector<VortexMark> MarksOf(std::span<const Vortex> vortices);

}  // namespace orvanel
