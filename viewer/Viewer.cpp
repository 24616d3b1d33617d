#include "viewer/Viewer.h"

#include <sys/mman.h>

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <new>

#include "formats/map/MapFile.h"
#include "formats/matlab/MatFile.h"
#include "formats/numpy/NpyFile.h"
#include "formats/numpy/NpzFile.h"
#include "formats/tables/MathcadCopies.h"
#include "formats/tables/MathcadFilter.h"
#include "formats/tables/ReImImport.h"
#include "formats/tables/TablePair.h"
#include "model/Legend.h"
#include "model/SampleConversion.h"
#include "platform/FileNames.h"
#include "viewer/FieldCommit.h"

namespace orvanel {

namespace {

// A whole number in plain decimal digits with an optional sign, as a spin box reads its text.
std::optional<int> ParseWholeNumber(const std::string& text) {
  std::size_t start = 0;
  if (!text.empty() && text[0] == '+') start = 1;
  if (start == text.size()) return std::nullopt;
  int value = 0;
  const char* first = text.data() + start;
  const char* last = text.data() + text.size();
  const auto [end, ec] = std::from_chars(first, last, value);
  if (ec != std::errc() || end != last) return std::nullopt;
  if (start == 1 && text.size() > 1 && text[1] == '-') return std::nullopt;
  return value;
}

// Where the legend holds a sample's amplitude and phase. The legend puts amplitude 4 i + 3 on the
// ring of radius i / 2 and the phase step j at column 32 + r sin t, row 32 + r cos t, t = j pi /
// 120, so amplitude A lies on radius (A - 3) / 8, and phase P at the step that every offset applied
// since start has turned into P. The same arithmetic as the legend's, so that a sample on one
// of its rings lands on the very point that ring was drawn through.
struct LegendPoint {
  std::int32_t column;
  std::int32_t row;
};

LegendPoint LegendPointOf(ApSample sample, std::uint8_t phaseOffset) {
  const int step = ((sample.phase - phaseOffset) % kPhaseSteps + kPhaseSteps) % kPhaseSteps;
  const long double t = step * (kPiL / 120.0L);
  const long double r = sample.amplitude > 3 ? (sample.amplitude - 3) * 0.125L : 0.0L;
  return {static_cast<std::int32_t>(Round(32.0L + r * sinl(t))),
          static_cast<std::int32_t>(Round(32.0L + r * cosl(t)))};
}

// A typed whole number of phase steps, however long, as the step of one turn it comes to.
std::optional<int> WrappedIntoOneTurn(const std::string& text) {
  std::size_t start = 0;
  if (!text.empty() && (text[0] == '+' || text[0] == '-')) start = 1;
  if (start == text.size()) return std::nullopt;
  int turn = 0;
  for (std::size_t i = start; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return std::nullopt;
    turn = (turn * 10 + (text[i] - '0')) % kPhaseSteps;
  }
  return text[0] == '-' ? (kPhaseSteps - turn) % kPhaseSteps : turn;
}

std::uint8_t RotatedPhase(std::uint8_t phase, std::uint8_t offset, std::uint8_t previous) {
  // The three bytes as unsigned 0..255: the sum is never negative, so the plain remainder holds.
  return static_cast<std::uint8_t>((int(phase) + int(offset) - int(previous) + 480) % kPhaseSteps);
}

}  // namespace

namespace {

constexpr std::size_t kHugePage = std::size_t(2) << 20;

std::size_t HugePageRounded(std::size_t size) {
  return (size + kHugePage - 1) / kHugePage * kHugePage;
}

}  // namespace

void* Viewer::operator new(std::size_t size) {
  const std::size_t length = HugePageRounded(size);
  void* memory = std::aligned_alloc(kHugePage, length);
  if (memory == nullptr) throw std::bad_alloc();
  // Only advice: where huge pages are off, the viewer is made of ordinary pages.
  ::madvise(memory, length, MADV_HUGEPAGE);
  return memory;
}

void Viewer::operator delete(void* memory, std::size_t) { std::free(memory); }

Viewer::Viewer(ViewerHost* host) : host_(host) {
  // The legend at start; the colour tables wait for the first view that needs them.
  Store.legendMap = BuiltLegend();
}

void Viewer::Changed() {
  if (host_) host_->StateChanged();
}

void Viewer::Report(const std::string& message) {
  LastError = message;
  if (host_) host_->ShowError(message);
}

void Viewer::SetTimer(bool enabled) {
  if (Timer1Enabled == enabled) return;
  Timer1Enabled = enabled;
  Changed();
}

void Viewer::StopTimer() { SetTimer(false); }

ViewSettings Viewer::Settings() const {
  ViewSettings settings;
  settings.re2 = Re2;
  settings.im2 = Im2;
  settings.holX = HolX;
  settings.holY = HolY;
  settings.animStep = Store.animStep;
  return settings;
}

void Viewer::Draw(View view) {
  DrawView(view, Store, Rasters, Settings(), [this] {
    if (host_) host_->RepaintImage1Now();
  });
}

void Viewer::ShowMain() {
  Image1Picture = Rasters.field;
  Image1HasPicture = true;
  if (MarkVortices) {
    // The marks go on the shown copy only: the raster, the readout and File, Save never see them.
    Vortices = FieldVortices();
    DrawVortexMarks(Image1Picture, MarksOf(Vortices), Store.lastCol, Store.lastRow);
  }
  if (host_) host_->PictureShown(PictureControl::Image1);
}

const std::vector<Vortex>& Viewer::FieldVortices() {
  if (vorticesOfChange_ != fieldChanges_ || !(vorticesRule_ == VortexRule)) {
    fieldVortices_ = FindVortices(Store.fieldMap, Store.lastCol, Store.lastRow, VortexRule);
    vorticesOfChange_ = fieldChanges_;
    vorticesRule_ = VortexRule;
  }
  return fieldVortices_;
}

void Viewer::SetMarkVortices(bool on) {
  if (MarkVortices == on) return;
  MarkVortices = on;
  Vortices.clear();
  // The picture on screen is shown again, with or without its marks, from the raster as it is.
  if (Image1HasPicture) ShowMain();
  Changed();
}

std::string Viewer::VortexSummary() const {
  int net = 0;
  for (const Vortex& v : Vortices) net += v.charge;
  const std::size_t n = Vortices.size();
  return std::to_string(n) + (n == 1 ? " vortex" : " vortices") + ", net " + (net > 0 ? "+" : "") +
         std::to_string(net);
}

void Viewer::ShowLegend() {
  Image2Picture = Rasters.legend;
  Image2HasPicture = true;
  if (host_) host_->PictureShown(PictureControl::Image2);
}

// ---------------------------------------------------------------------------------------------
// Start and loads

bool Viewer::FormCreate(const std::optional<std::string>& commandLineFile, UnknownContent unknown,
                        const std::string& shownName) {
  if (!commandLineFile) return true;
  // A table's name opens the pair as File, Open Re, Im does; anything else is a field file.
  OpenRequest request = RequestToOpen(*commandLineFile, unknown);
  request.shownName = shownName;
  return OpenFile(std::move(request), OpenedBy::kStart);
}

bool Viewer::StartWithArray(const ArrayView& array, const std::string& name) {
  const bool loaded = Load(
      [&](LoadedField* out, std::string* error) { return ReadArrayView(array, name, out, error); },
      name);
  return loaded && ShowStartField();
}

bool Viewer::ShowStartField() {
  // The intensity view is the checked one at start, whatever the other buttons say.
  IntensityClick();
  Store.mapLoaded = true;
  Changed();
  return true;
}

bool Viewer::CommitLoad(const LoadedField& loaded, const std::string& caption) {
  CommitLoadedField(Store, Rasters, loaded);
  TurnNewFieldByOffset();
  ++fieldChanges_;
  FieldScaleX = loaded.scaleX;
  FieldScaleY = loaded.scaleY;
  Caption = "Orvanel " + caption;
  // What the boxes read belonged to the field that has gone.
  AmplitudeEditText.clear();
  PhaseEditText.clear();
  Changed();
  StopTimer();
  LastNote = loaded.note;
  if (host_) host_->ShowNote(LastNote);
  return true;
}

void Viewer::TurnNewFieldByOffset() {
  // The legend carries every offset applied so far; a new field comes in turned by the offset
  // in effect, so that field, legend and the Phase box agree (and the next Apply turns the
  // field by the change of offset alone, as it does the legend).
  if (Store.phaseOffset == 0) return;
  for (int x = 0; x <= Store.lastCol; ++x)
    for (int y = 0; y <= Store.lastRow; ++y) {
      ApSample& s = Store.fieldMap[std::size_t(x)][std::size_t(y)];
      s.phase = static_cast<std::uint8_t>((s.phase + Store.phaseOffset) % kPhaseSteps);
    }
}

bool Viewer::Load(const std::function<bool(LoadedField*, std::string*)>& read,
                  const std::string& caption) {
  std::string error;
  if (!read(&loading_, &error)) {
    Report(error);
    return false;
  }
  return CommitLoad(loading_, caption);
}

bool Viewer::LoadMapFile(const std::string& path) {
  return Load([&](LoadedField* out, std::string* error) { return ReadMapFile(path, out, error); },
              path);
}

bool Viewer::LoadFieldFile(const std::string& path) {
  return OpenFile(RequestToOpen(path), OpenedBy::kLoadOnly);
}

OpenRequest Viewer::RequestToOpen(const std::string& path, UnknownContent unknown) const {
  OpenRequest request;
  request.path = path;
  request.unknown = unknown;
  request.mathcad = CheckBox1;
  request.variable = FieldVariable;
  if (const auto chosen = ChosenFields.find(path); chosen != ChosenFields.end())
    request.remembered = chosen->second;
  return request;
}

OpenRequest Viewer::RequestToOpenTables(const std::string& pickedName) const {
  OpenRequest request = RequestToOpen(pickedName);
  request.tablesOnly = true;
  return request;
}

bool Viewer::FinishOpen(const OpenRequest& request, OpenResult& result, OpenedBy by) {
  if (result.status == OpenResult::Status::kRefused) {
    Report(result.error);
    return false;
  }
  if (result.status != OpenResult::Status::kLoaded || !result.field) return false;
  CommitLoad(*result.field, request.shownName.empty() ? request.path : request.shownName);
  if (!result.chosen.empty()) ChosenFields[request.path] = result.chosen;
  switch (by) {
    case OpenedBy::kStart:
      return ShowStartField();
    case OpenedBy::kMenu:
      ShowCheckedView();
      Store.mapLoaded = true;
      Changed();
      return true;
    case OpenedBy::kLoadOnly:
      break;
  }
  return true;
}

bool Viewer::OpenFile(OpenRequest request, OpenedBy by, const FieldChooser& choose,
                      const CancelCheck& cancelled) {
  request.askWhenSeveral = static_cast<bool>(choose);
  OpenResult result = ReadForOpen(request, cancelled);
  if (result.status == OpenResult::Status::kChoose) {
    const std::optional<std::string> chosen = choose(request.path, result.choices);
    if (!chosen) return false;
    request.variable = *chosen;
    result = ReadForOpen(request, cancelled);
  }
  return FinishOpen(request, result, by);
}

bool Viewer::LoadTables(const std::string& pickedName) {
  return Load(
      [&](LoadedField* out, std::string* error) {
        return ReadPickedTables(pickedName, CheckBox1, out, error);
      },
      pickedName);
}

bool Viewer::open1Click(const FileDialog& dialog, const FieldChooser& choose) {
  const std::optional<std::string> path = dialog ? dialog() : std::nullopt;
  if (!path) return false;
  return OpenFile(RequestToOpen(*path), OpenedBy::kMenu, choose);
}

bool Viewer::N1Click(const FileDialog& dialog) {
  const std::optional<std::string> picked = dialog ? dialog() : std::nullopt;
  if (!picked) return false;
  return OpenFile(RequestToOpenTables(*picked), OpenedBy::kMenu);
}

void Viewer::ShowCheckedView() {
  // Each view's redraw after a load is its button's own handler; the dynamic view's only
  // restarts the timer, and the new field comes with the next tick.
  RunClickHandler(CheckedView);
}

bool Viewer::save1Click(const FileDialog& dialog) {
  if (!Store.mapLoaded) return false;
  const std::optional<std::string> picked = dialog ? dialog() : std::nullopt;
  if (!picked) return false;
  const std::string fileName = PictureFileName(*picked, PictureFormat::kBmp);
  // The timer may have painted while the dialog was open; what is saved is the raster now.
  StopTimer();
  std::vector<std::uint8_t> bytes;
  std::string error;
  if (!EncodeFieldPicture(PictureFormatFor(fileName), &bytes, &error, MarkVortices)) {
    Report(fileName + ": " + error);
    return false;
  }
  if (!SaveFileAtomically(fileName, bytes, &error)) {
    Report(error);
    return false;
  }
  return true;
}

bool Viewer::EncodeFieldPicture(PictureFormat format, std::vector<std::uint8_t>* bytes,
                                std::string* error, bool withVortexMarks) {
  const int width = Store.lastCol + 1;
  const int height = Store.lastRow + 1;
  if (withVortexMarks) {
    // Coloured marks need a colour file, whatever the view.
    auto marked = std::make_unique<FieldRaster>(Rasters.field);
    DrawVortexMarks(*marked, MarksOf(FieldVortices()), Store.lastCol, Store.lastRow);
    return EncodeColourPicture(format, *marked, width, height, bytes, error);
  }
  if (IsChecked(View::Intensity) || IsChecked(View::Hologram)) {
    // The grey views paint red, green and blue alike: the red byte is the grey level.
    for (int x = 0; x < width; ++x)
      for (int y = 0; y < height; ++y)
        GrayPixels[std::size_t(x)][std::size_t(y)] =
            static_cast<std::uint8_t>(RedOf(Rasters.field.Pixel(x, y)));
    return EncodeGreyPicture(format, GrayPixels, width, height, bytes, error);
  }
  return EncodeColourPicture(format, Rasters.field, width, height, bytes, error);
}

// ---------------------------------------------------------------------------------------------
// Radio buttons and check boxes

void Viewer::RunClickHandler(View button) {
  switch (button) {
    case View::Intensity:
      IntensityClick();
      break;
    case View::Hologram:
      HologramClick();
      break;
    case View::Dynamic:
      DynamClick();
      break;
    case View::RbPalette:
      FNNClick();
      break;
    case View::ZeroLines:
      NulLineClick();
      break;
    case View::UvPalette:
      UVcolorClick();
      break;
    case View::YuvPalette:
      YUVcolorClick();
      break;
  }
}

void Viewer::SetChecked(View button) {
  if (CheckedView == button) return;
  CheckedView = button;
  Changed();
  RunClickHandler(button);
}

void Viewer::SetRe2(bool checked) {
  Re2 = checked;
  Changed();
  Re2Click();
}

void Viewer::SetIm2(bool checked) {
  Im2 = checked;
  Changed();
  Im2Click();
}

void Viewer::SetCheckBox1(bool checked) {
  CheckBox1 = checked;
  Changed();
}

void Viewer::SetHolX(int value) {
  HolX = value < kHolMin ? kHolMin : value > kHolMax ? kHolMax : value;
  Changed();
}

void Viewer::SetHolY(int value) {
  HolY = value < kHolMin ? kHolMin : value > kHolMax ? kHolMax : value;
  Changed();
}

// ---------------------------------------------------------------------------------------------
// Views

void Viewer::Redraw(View view) {
  StopTimer();
  Draw(view);
  ShowMain();
  ShowLegend();
}

void Viewer::IntensityClick() { Redraw(View::Intensity); }

void Viewer::HologramClick() {
  StopTimer();
  // From the Update button in another view this draws once inside the setter, then again here.
  SetChecked(View::Hologram);
  Redraw(View::Hologram);
}

void Viewer::Re2Click() {
  SetChecked(View::Intensity);
  IntensityClick();
}

void Viewer::Im2Click() {
  SetChecked(View::Intensity);
  IntensityClick();
}

void Viewer::FNNClick() { Redraw(View::RbPalette); }
void Viewer::UVcolorClick() { Redraw(View::UvPalette); }
void Viewer::YUVcolorClick() { Redraw(View::YuvPalette); }
void Viewer::NulLineClick() { Redraw(View::ZeroLines); }

void Viewer::DynamClick() { SetTimer(true); }

void Viewer::Timer1Timer() {
  Store.animStep = static_cast<std::uint8_t>(Store.animStep == 29 ? 0 : Store.animStep + 1);
  // The screen gets what the previous frame painted; this frame shows on the next tick.
  ShowMain();
  ShowLegend();
  Draw(View::Dynamic);
}

void Viewer::PlayClick() {
  SetChecked(View::Dynamic);
  Timer1Timer();
}

void Viewer::StopClick() {
  Timer1Timer();
  StopTimer();
}

// ---------------------------------------------------------------------------------------------
// Global phase offset

int Viewer::PhaseValue() const { return ParseWholeNumber(PhaseText).value_or(kPhaseBoxMin); }

void Viewer::SetPhaseText(const std::string& text) {
  if (text == PhaseText) return;
  PhaseText = text;
  Changed();
}

void Viewer::EndPhaseTyping() {
  const std::string wrapped = std::to_string(WrappedIntoOneTurn(PhaseText).value_or(0));
  if (wrapped == PhaseText) return;
  PhaseText = wrapped;
  Changed();
}

void Viewer::StepPhase(int steps) {
  EndPhaseTyping();
  SetPhaseValue(PhaseValue() + steps);
}

void Viewer::SetPhaseValue(int value) {
  const int clamped = value < kPhaseBoxMin   ? kPhaseBoxMin
                      : value > kPhaseBoxMax ? kPhaseBoxMax
                                             : value;
  const std::string text = std::to_string(clamped);
  if (text == PhaseText) return;  // the text does not change, so no change event
  PhaseText = text;
  Changed();
  PhaseChange();
}

void Viewer::PhaseChange() {
  if (PhaseText.empty()) return;
  if (PhaseValue() >= kPhaseSteps) {
    SetPhaseValue(0);
    return;
  }
  if (PhaseValue() < 0) SetPhaseValue(kPhaseSteps - 1);
}

void Viewer::ApllyClick() {
  EndPhaseTyping();
  Store.prevPhaseOffset = Store.phaseOffset;
  // The value stored is the value applied, the one the box shows.
  const int boxValue = PhaseValue();
  Store.phaseOffset = static_cast<std::uint8_t>(boxValue & 0xFF);
  const std::uint8_t offset = Store.phaseOffset;
  const std::uint8_t previous = Store.prevPhaseOffset;
  for (int x = 0; x <= Store.lastCol; ++x)
    for (int y = 0; y <= Store.lastRow; ++y) {
      ApSample& s = Store.fieldMap[std::size_t(x)][std::size_t(y)];
      s.phase = RotatedPhase(s.phase, offset, previous);
    }
  ++fieldChanges_;
  for (auto& column : Store.legendMap)
    for (ApSample& s : column) s.phase = RotatedPhase(s.phase, offset, previous);

  if (IsChecked(View::RbPalette)) FNNClick();
  if (IsChecked(View::ZeroLines)) NulLineClick();
  if (IsChecked(View::UvPalette)) UVcolorClick();
  if (IsChecked(View::YuvPalette)) YUVcolorClick();
  if (IsChecked(View::Hologram)) HologramClick();
  if (IsChecked(View::Dynamic)) {
    IntensityClick();
    StopClick();
  }
  // With only one of Re2 and Im2 checked the intensity depends on the phase: redraw it too.
  if (IsChecked(View::Intensity)) IntensityClick();
}

// ---------------------------------------------------------------------------------------------
// Pointer readout

void Viewer::ShowReadout(ApSample sample) {
  const int a = sample.amplitude;
  if (a > 2) {
    const long long percent = Round((a * 100) * (1.0 / 255));
    AmplitudeEditText = std::to_string(percent) + "%";
    // A full turn is no phase at all: 239 steps round up to 120/60 Pi, which reads as 0.
    const long long sixtieths = Round(sample.phase * 0.5) % 120;
    PhaseEditText = std::to_string(sixtieths) + "/60 Pi";
  } else {
    AmplitudeEditText = "0";
    PhaseEditText = kPhaseUndefined;
  }
  Changed();
}

void Viewer::Image1MouseMove(int x, int y) {
  if (!Store.mapLoaded) return;
  // A fresh copy wipes the previous marker; the control is told once, after the new marker.
  Image2Picture = Rasters.legend;
  Image2HasPicture = true;
  if (x < 0 || x >= kFieldSize || y < 0 || y >= kFieldSize) {
    // A drag that has left the picture: there is no sample under the pointer.
    if (host_) host_->PictureShown(PictureControl::Image2);
    ShowOutOfZone();
    return;
  }
  const ApSample sample = Store.fieldMap[std::size_t(x)][std::size_t(y)];
  const LegendPoint centre = LegendPointOf(sample, Store.phaseOffset);
  Store.markerX = centre.column;
  Store.markerY = centre.row;
  const int mx = Store.markerX;
  const int my = Store.markerY;
  const int marker[8][2] = {{mx + 1, my + 1}, {mx + 1, my},     {mx + 1, my - 1}, {mx - 1, my + 1},
                            {mx - 1, my},     {mx - 1, my - 1}, {mx, my + 1},     {mx, my - 1}};
  for (const auto& p : marker)
    if (Image2Picture.Contains(p[0], p[1])) Image2Picture.SetPixel(p[0], p[1], kRed);
  if (host_) host_->PictureShown(PictureControl::Image2);
  ShowReadout(sample);
}

void Viewer::Image2MouseMove(int x, int y) {
  if (x < 0 || x >= kLegendSize || y < 0 || y >= kLegendSize) {
    ShowOutOfZone();  // a drag that has left the legend: nothing under the pointer
    return;
  }
  ShowReadout(Store.legendMap[std::size_t(x)][std::size_t(y)]);
}

void Viewer::ShowOutOfZone() {
  AmplitudeEditText = kOutOfZone;
  PhaseEditText = kOutOfZone;
  Changed();
}

void Viewer::FormMouseMove() { ShowOutOfZone(); }

std::vector<VortexMark> MarksOf(std::span<const Vortex> vortices) {
  std::vector<VortexMark> marks;
  marks.reserve(vortices.size());
  for (const Vortex& v : vortices) marks.push_back({v.x, v.y, v.charge});
  return marks;
}

}  // namespace orvanel
