#include "viewer/Viewer.h"

#include <sys/mman.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <new>

#include "export/PrintPicture.h"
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
  store_.legendMap = BuiltLegend();
}

void Viewer::Changed() {
  if (host_) host_->StateChanged();
}

void Viewer::Report(const Status& failure) {
  lastError_ = failure.Message();
  if (host_) host_->ShowError(lastError_);
}

void Viewer::SetTimer(bool enabled) {
  if (animating_ == enabled) return;
  animating_ = enabled;
  Changed();
}

void Viewer::StopTimer() { SetTimer(false); }

ViewSettings Viewer::Settings() const {
  ViewSettings settings;
  settings.re2 = re2_;
  settings.im2 = im2_;
  settings.holX = holX_;
  settings.holY = holY_;
  settings.animStep = store_.animStep;
  settings.scale = scale_;
  return settings;
}

void Viewer::Draw(View view) {
  DrawView(view, store_, rasters_, Settings(), [this] {
    if (host_) host_->RepaintFieldNow();
  });
}

void Viewer::ShowMain() {
  fieldPicture_ = rasters_.field;
  fieldPictureShown_ = true;
  if (markVortices_) {
    // The marks go on the shown copy only: the raster, the readout and File, Save never see them.
    markedVortices_ = FieldVortices();
    DrawVortexMarks(fieldPicture_, MarksOf(markedVortices_), store_.lastCol, store_.lastRow);
  }
  if (host_) host_->PictureShown(PictureControl::Field);
}

const std::vector<Vortex>& Viewer::FieldVortices() {
  if (vorticesOfChange_ != fieldChanges_ || !(vorticesRule_ == vortexRule_)) {
    fieldVortices_ = FindVortices(store_.fieldMap, store_.lastCol, store_.lastRow, vortexRule_);
    vorticesOfChange_ = fieldChanges_;
    vorticesRule_ = vortexRule_;
  }
  return fieldVortices_;
}

void Viewer::SetMarkVortices(bool on) {
  if (markVortices_ == on) return;
  markVortices_ = on;
  markedVortices_.clear();
  // The picture on screen is shown again, with or without its marks, from the raster as it is.
  if (fieldPictureShown_) ShowMain();
  Changed();
}

void Viewer::SetFoundVortices(std::optional<std::vector<Vortex>> onDisplay) {
  if (onDisplay) {
    fieldVortices_ = std::move(*onDisplay);
    vorticesOfChange_ = fieldChanges_;
    vorticesRule_ = vortexRule_;
  } else {
    vorticesOfChange_ = ~std::uint64_t(0);
  }
  if (markVortices_ && fieldPictureShown_) ShowMain();
  Changed();
}

std::string Viewer::VortexSummary() const {
  int net = 0;
  for (const Vortex& v : markedVortices_) net += v.charge;
  const std::size_t n = markedVortices_.size();
  return std::to_string(n) + (n == 1 ? " vortex" : " vortices") + ", net " + (net > 0 ? "+" : "") +
         std::to_string(net);
}

void Viewer::ShowLegend() {
  legendPicture_ = rasters_.legend;
  legendPictureShown_ = true;
  if (host_) host_->PictureShown(PictureControl::Legend);
}

// ---------------------------------------------------------------------------------------------
// Start and loads

bool Viewer::Start(const std::optional<std::string>& commandLineFile, UnknownContent unknown,
                   const std::string& shownName) {
  if (!commandLineFile) return true;
  // A table's name opens the pair as File, Open Re, Im does; anything else is a field file.
  OpenRequest request = RequestToOpen(*commandLineFile, unknown);
  request.shownName = shownName;
  return OpenFile(std::move(request), OpenedBy::kStart);
}

bool Viewer::StartWithArray(const ArrayView& array, const std::string& name,
                            double amplitudeScale) {
  Viewport viewport = viewport_;
  viewport.amplitudeScale = amplitudeScale;
  const bool loaded =
      Load([&](LoadedField* out) { return ReadArrayView(array, name, out, viewport); }, name, {},
           viewport_.reduce == Reduce::kMean);
  return loaded && ShowStartField();
}

bool Viewer::ShowStartField() {
  // The intensity view is the checked one at start, whatever the other buttons say.
  Show(View::Intensity);
  store_.mapLoaded = true;
  Changed();
  return true;
}

bool Viewer::CommitLoad(const LoadedField& loaded, const std::string& caption) {
  CommitLoadedField(store_, rasters_, loaded);
  TurnNewFieldByOffset();
  ++fieldChanges_;
  shownSource_ = {};
  fieldScaleX_ = loaded.scaleX;
  fieldScaleY_ = loaded.scaleY;
  stackFrames_ = loaded.stackFrames;
  lastOpen_.reset();
  caption_ = "Orvanel " + caption;
  // What the boxes read belonged to the field that has gone.
  amplitudeReadout_.clear();
  phaseReadout_.clear();
  Changed();
  StopTimer();
  lastNote_ = loaded.note;
  if (host_) host_->ShowNote(lastNote_);
  return true;
}

void Viewer::TurnNewFieldByOffset() {
  // The legend carries every offset applied so far; a new field comes in turned by the offset
  // in effect, so that field, legend and the Phase box agree (and the next Apply turns the
  // field by the change of offset alone, as it does the legend).
  if (store_.phaseOffset == 0) return;
  for (int x = 0; x <= store_.lastCol; ++x)
    for (int y = 0; y <= store_.lastRow; ++y) {
      ApSample& s = store_.fieldMap[std::size_t(x)][std::size_t(y)];
      s.phase = static_cast<std::uint8_t>((s.phase + store_.phaseOffset) % kPhaseSteps);
    }
}

bool Viewer::Load(const std::function<Status(LoadedField*)>& read, const std::string& caption,
                  const std::string& source, bool mean) {
  loading_.stackFrames = 0;
  if (Status done = read(&loading_); !done) {
    Report(done);
    return false;
  }
  shownPath_ = source;
  shownMean_ = mean;
  shownOpen_.reset();
  return CommitLoad(loading_, caption);
}

bool Viewer::LoadMapFile(const std::string& path) {
  return Load([&](LoadedField* out) { return ReadMapFile(path, out, viewport_); }, path, path,
              viewport_.reduce == Reduce::kMean);
}

bool Viewer::LoadFieldFile(const std::string& path) {
  return OpenFile(RequestToOpen(path), OpenedBy::kLoadOnly);
}

OpenRequest Viewer::RequestToOpen(const std::string& path, UnknownContent unknown) const {
  OpenRequest request;
  request.path = path;
  request.unknown = unknown;
  request.mathcad = mathcadMode_;
  request.variable = fieldVariable_;
  request.viewport = viewport_;
  request.frame = fieldFrame_;
  if (const auto chosen = chosenFields_.find(path); chosen != chosenFields_.end())
    request.remembered = chosen->second;
  return WithStackScale(std::move(request));
}

std::optional<OpenRequest> Viewer::RequestToReload() const {
  if (!lastOpen_) return std::nullopt;
  OpenRequest request = *lastOpen_;
  request.frame = fieldFrame_;
  request.viewport = viewport_;
  return WithStackScale(std::move(request));
}

void Viewer::SetStackScale(bool on) {
  stackScale_ = on;
  Changed();
}

void Viewer::RememberStackScale(const StackScale& measured) {
  if (!measured.key.empty()) stackScales_[measured.key] = measured.scale;
}

std::optional<double> Viewer::KnownStackScale(const OpenRequest& request) const {
  if (!stackScale_ || request.tablesOnly || stackScales_.empty()) return std::nullopt;
  OpenRequest keyed = request;
  keyed.viewport.amplitudeScale = 0.0;
  const auto known = stackScales_.find(StackScaleKey(keyed));
  if (known == stackScales_.end()) return std::nullopt;
  return known->second;
}

OpenRequest Viewer::WithStackScale(OpenRequest request) const {
  request.viewport.amplitudeScale = KnownStackScale(request).value_or(0.0);
  return request;
}

OpenRequest Viewer::RequestToOpenTables(const std::string& pickedName) const {
  OpenRequest request = RequestToOpen(pickedName);
  request.tablesOnly = true;
  return request;
}

bool Viewer::FinishOpen(const OpenRequest& request, OpenResult& result, OpenedBy by) {
  if (result.outcome == OpenResult::Outcome::kRefused) {
    Report(result.failure);
    return false;
  }
  if (result.outcome != OpenResult::Outcome::kLoaded || !result.field) return false;
  shownPath_ = request.path;
  shownMean_ = !request.tablesOnly && request.viewport.reduce == Reduce::kMean;
  const bool wasAnimating = animating_;
  const std::string readout[2] = {amplitudeReadout_, phaseReadout_};
  CommitLoad(*result.field, request.shownName.empty() ? request.path : request.shownName);
  if (!result.chosen.empty()) chosenFields_[request.path] = result.chosen;
  lastOpen_ = request;
  lastOpen_->askWhenSeveral = false;
  if (!result.chosen.empty()) lastOpen_->variable = result.chosen;
  if (!request.tablesOnly)
    shownSource_ = {request.path, result.chosen.empty() ? request.variable : result.chosen,
                    request.frame, request.viewport.region};
  shownOpen_ = request;
  if (!result.chosen.empty()) shownOpen_->variable = result.chosen;
  shownOpen_->askWhenSeveral = false;
  if (request.tablesOnly || result.field->inputWidth == 0) shownOpen_.reset();
  switch (by) {
    case OpenedBy::kViewport:
      SetViewport(request.viewport);
      amplitudeReadout_ = readout[0];
      phaseReadout_ = readout[1];
      if (checkedView_ == View::Dynamic) {
        // The frame reached is drawn again at once, and an animation goes on from it.
        Draw(View::Dynamic);
        ShowMain();
        ShowLegend();
        if (wasAnimating) SetTimer(true);
      } else {
        RedrawCheckedView();
      }
      store_.mapLoaded = true;
      Changed();
      return true;
    case OpenedBy::kStart:
      return ShowStartField();
    case OpenedBy::kMenu:
      RedrawCheckedView();
      store_.mapLoaded = true;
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
  if (result.outcome == OpenResult::Outcome::kChoose) {
    const std::optional<std::string> chosen = choose(request.path, result.choices);
    if (!chosen) return false;
    request.variable = *chosen;
    result = ReadForOpen(request, cancelled);
  }
  return FinishOpen(request, result, by);
}

bool Viewer::LoadTables(const std::string& pickedName) {
  return Load([&](LoadedField* out) { return ReadTablePair(pickedName, mathcadMode_, out); },
              pickedName, pickedName);
}

bool Viewer::OpenField(const FileDialog& dialog, const FieldChooser& choose) {
  const std::optional<std::string> path = dialog ? dialog() : std::nullopt;
  if (!path) return false;
  return OpenFile(RequestToOpen(*path), OpenedBy::kMenu, choose);
}

bool Viewer::OpenTables(const FileDialog& dialog) {
  const std::optional<std::string> picked = dialog ? dialog() : std::nullopt;
  if (!picked) return false;
  return OpenFile(RequestToOpenTables(*picked), OpenedBy::kMenu);
}

std::optional<OpenRequest> Viewer::RequestToReread(const Viewport& viewport) const {
  if (!shownOpen_ || !store_.mapLoaded) return std::nullopt;
  if (!CheckViewport(viewport, store_.inputHeight, store_.inputWidth).empty()) return std::nullopt;
  OpenRequest request = *shownOpen_;
  request.viewport = viewport;
  return WithStackScale(std::move(request));
}

void Viewer::RedrawCheckedView() {
  // The dynamic view's only restarts the timer, and the new field comes with the next tick.
  Show(checkedView_);
}

bool Viewer::SavePicture(const FileDialog& dialog) {
  if (!store_.mapLoaded) return false;
  const std::optional<std::string> picked = dialog ? dialog() : std::nullopt;
  if (!picked) return false;
  const std::string fileName = PictureFileName(*picked, PictureFormat::kBmp);
  // The timer may have painted while the dialog was open; what is saved is the raster now.
  StopTimer();
  std::vector<std::uint8_t> bytes;
  if (Status encoded = EncodeFieldPicture(PictureFormatFor(fileName), &bytes, markVortices_);
      !encoded) {
    Report(encoded.About(fileName));
    return false;
  }
  if (Status saved = SaveFileAtomically(fileName, bytes); !saved) {
    Report(saved);
    return false;
  }
  return true;
}

PictureKind Viewer::FieldPictureKind(bool withVortexMarks) const {
  // Coloured marks need a colour file, whatever the view.
  return withVortexMarks ? PictureKind::kColour : ViewOf(checkedView_).picture;
}

Status Viewer::EncodeFieldPicture(PictureFormat format, std::vector<std::uint8_t>* bytes,
                                  bool withVortexMarks, const PictureExtras& extras) {
  const int width = store_.lastCol + 1;
  const int height = store_.lastRow + 1;
  std::unique_ptr<FieldRaster> marked;
  if (withVortexMarks) {
    marked = std::make_unique<FieldRaster>(rasters_.field);
    DrawVortexMarks(*marked, MarksOf(FieldVortices()), store_.lastCol, store_.lastRow);
  }
  if (!(extras == PictureExtras{})) {
    const FieldRaster& shown = marked ? *marked : rasters_.field;
    return EncodePrintPicture(format, shown.pixels.data(), shown.Width(),
                              std::min(width, shown.Width()), std::min(height, shown.Height()),
                              FieldPictureKind(withVortexMarks), checkedView_, scale_, extras,
                              bytes);
  }
  if (marked) return EncodeColourPicture(format, *marked, width, height, bytes);
  if (FieldPictureKind(withVortexMarks) == PictureKind::kGrey) {
    // The grey views paint red, green and blue alike: the red byte is the grey level.
    greyLevels_.Resize(rasters_.field.Width(), rasters_.field.Height());
    for (int x = 0; x < width; ++x)
      for (int y = 0; y < height; ++y)
        greyLevels_[std::size_t(x)][std::size_t(y)] =
            static_cast<std::uint8_t>(RedOf(rasters_.field.Pixel(x, y)));
    return EncodeGreyPicture(format, greyLevels_, width, height, bytes);
  }
  return EncodeColourPicture(format, rasters_.field, width, height, bytes);
}

// ---------------------------------------------------------------------------------------------
// Radio buttons and check boxes

void Viewer::Show(View view) {
  // An animated view is drawn by the timer's ticks, the first of them a tick after this.
  if (ViewOf(view).animated)
    SetTimer(true);
  else
    Redraw(view);
}

void Viewer::CheckView(View button) {
  if (checkedView_ == button) return;
  checkedView_ = button;
  Changed();
  Show(button);
}

void Viewer::SetRe2(bool checked) {
  re2_ = checked;
  Changed();
  RedrawIntensityAfterBoxChange();
}

void Viewer::SetIm2(bool checked) {
  im2_ = checked;
  Changed();
  RedrawIntensityAfterBoxChange();
}

void Viewer::PresetBoxes(bool re2, bool im2) {
  re2_ = re2;
  im2_ = im2;
  Changed();
}

void Viewer::SetScale(const IntensityScale& scale) {
  scale_ = scale;
  scale_.dbRange = std::clamp(scale.dbRange, kDbRangeMin, kDbRangeMax);
  scale_.gamma = std::clamp(scale.gamma, kGammaMin, kGammaMax);
  // NaN compares false with both limits and would pass clamp.
  if (std::isnan(scale_.dbRange)) scale_.dbRange = kDbRangeDefault;
  if (std::isnan(scale_.gamma)) scale_.gamma = kGammaDefault;
  Changed();
  if (store_.mapLoaded && UsesScale(checkedView_) && !ViewOf(checkedView_).animated)
    Show(checkedView_);
}

void Viewer::SetFieldVariable(const std::string& variable) {
  fieldVariable_ = variable;
  Changed();
}

void Viewer::SetFieldFrame(std::uint64_t frame) {
  fieldFrame_ = frame;
  Changed();
}

void Viewer::SetVortexRule(const VortexThreshold& rule) {
  vortexRule_ = rule;
  Changed();
}

void Viewer::SetFieldScale(float scaleX, float scaleY) {
  fieldScaleX_ = scaleX;
  fieldScaleY_ = scaleY;
}

void Viewer::SetMathcadMode(bool checked) {
  mathcadMode_ = checked;
  Changed();
}

void Viewer::SetHolX(int value) {
  holX_ = value < kHolMin ? kHolMin : value > kHolMax ? kHolMax : value;
  Changed();
}

void Viewer::SetHolY(int value) {
  holY_ = value < kHolMin ? kHolMin : value > kHolMax ? kHolMax : value;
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

void Viewer::UpdateHologram() {
  StopTimer();
  // From another view this draws once as the button is checked, then again here.
  CheckView(View::Hologram);
  Show(View::Hologram);
}

void Viewer::RedrawIntensityAfterBoxChange() {
  CheckView(View::Intensity);
  Show(View::Intensity);
}

void Viewer::AnimationTick() {
  store_.animStep = static_cast<std::uint8_t>(store_.animStep == 29 ? 0 : store_.animStep + 1);
  // The screen gets what the previous frame painted; this frame shows on the next tick.
  ShowMain();
  ShowLegend();
  Draw(View::Dynamic);
}

void Viewer::PlayAnimation() {
  CheckView(View::Dynamic);
  AnimationTick();
}

void Viewer::StepAndStopAnimation() {
  AnimationTick();
  StopTimer();
}

// ---------------------------------------------------------------------------------------------
// Global phase offset

int Viewer::PhaseBoxValue() const {
  if (phaseUnit_ != PhaseUnit::kSteps)
    return StepsOfAngleText(phaseBoxText_, phaseUnit_).value_or(kPhaseBoxMin);
  return ParseWholeNumber(phaseBoxText_).value_or(kPhaseBoxMin);
}

void Viewer::SetPhaseUnit(PhaseUnit unit) {
  if (unit == phaseUnit_) return;
  EndPhaseTyping();
  const int value = PhaseBoxValue();
  phaseUnit_ = unit;
  phaseBoxText_ = unit == PhaseUnit::kSteps ? std::to_string(value) : AngleTextOfSteps(value, unit);
  if (readoutSample_ && phaseReadout_ != kPhaseUndefined && phaseReadout_ != kOutOfZone &&
      !phaseReadout_.empty())
    phaseReadout_ = PhaseReadoutText(readoutSample_->phase, unit);
  Changed();
}

void Viewer::SetPhaseBoxText(const std::string& text) {
  if (text == phaseBoxText_) return;
  phaseBoxText_ = text;
  Changed();
}

void Viewer::EndPhaseTyping() {
  if (phaseUnit_ != PhaseUnit::kSteps) {
    const std::string angle =
        AngleTextOfSteps(StepsOfAngleText(phaseBoxText_, phaseUnit_).value_or(0), phaseUnit_);
    if (angle == phaseBoxText_) return;
    phaseBoxText_ = angle;
    Changed();
    return;
  }
  const std::string wrapped = std::to_string(WrappedIntoOneTurn(phaseBoxText_).value_or(0));
  if (wrapped == phaseBoxText_) return;
  phaseBoxText_ = wrapped;
  Changed();
}

void Viewer::StepPhase(int steps) {
  EndPhaseTyping();
  SetPhaseBoxValue(PhaseBoxValue() + steps);
}

void Viewer::SetPhaseBoxValue(int value) {
  if (phaseUnit_ != PhaseUnit::kSteps) {
    const std::string angle = AngleTextOfSteps(value, phaseUnit_);
    if (angle == phaseBoxText_) return;
    phaseBoxText_ = angle;
    Changed();
    return;
  }
  const int clamped = value < kPhaseBoxMin   ? kPhaseBoxMin
                      : value > kPhaseBoxMax ? kPhaseBoxMax
                                             : value;
  const std::string text = std::to_string(clamped);
  if (text == phaseBoxText_) return;  // the text does not change, so no change event
  phaseBoxText_ = text;
  Changed();
  WrapPhaseBox();
}

void Viewer::WrapPhaseBox() {
  if (phaseBoxText_.empty()) return;
  if (PhaseBoxValue() >= kPhaseSteps) {
    SetPhaseBoxValue(0);
    return;
  }
  if (PhaseBoxValue() < 0) SetPhaseBoxValue(kPhaseSteps - 1);
}

void Viewer::ApplyPhaseOffset() {
  EndPhaseTyping();
  store_.prevPhaseOffset = store_.phaseOffset;
  // The value stored is the value applied, the one the box shows.
  const int boxValue = PhaseBoxValue();
  store_.phaseOffset = static_cast<std::uint8_t>(boxValue & 0xFF);
  const std::uint8_t offset = store_.phaseOffset;
  const std::uint8_t previous = store_.prevPhaseOffset;
  for (int x = 0; x <= store_.lastCol; ++x)
    for (int y = 0; y <= store_.lastRow; ++y) {
      ApSample& s = store_.fieldMap[std::size_t(x)][std::size_t(y)];
      s.phase = RotatedPhase(s.phase, offset, previous);
    }
  ++fieldChanges_;
  for (auto& column : store_.legendMap)
    for (ApSample& s : column) s.phase = RotatedPhase(s.phase, offset, previous);

  // The checked view again, of the turned field (the intensity too: with only one of Re2 and Im2
  // checked it depends on the phase). The animation starts over from the intensity picture and
  // goes one frame on.
  if (ViewOf(checkedView_).animated) {
    Show(View::Intensity);
    StepAndStopAnimation();
  } else {
    Show(checkedView_);
  }
}

// ---------------------------------------------------------------------------------------------
// Pointer readout

void Viewer::ShowReadout(ApSample sample) {
  const int a = sample.amplitude;
  if (a > 2) {
    const long long percent = Round((a * 100) * (1.0 / 255));
    amplitudeReadout_ = std::to_string(percent) + "%";
    phaseReadout_ = PhaseReadoutText(sample.phase, phaseUnit_);
    readoutSample_ = sample;
  } else {
    amplitudeReadout_ = "0";
    phaseReadout_ = kPhaseUndefined;
  }
  if (host_) host_->ReadoutChanged();
}

void Viewer::PointerOverField(int x, int y) {
  if (!store_.mapLoaded) return;
  // A fresh copy wipes the previous marker; the control is told once, after the new marker.
  legendPicture_ = rasters_.legend;
  legendPictureShown_ = true;
  // A drag that has left the picture has no sample under the pointer; nor has the blank of a
  // grid that the field does not fill, unless the field is shown the classic way, whose margin
  // reads as a sample of no amplitude.
  const bool classic = viewport_ == Viewport{};
  const int width = classic ? store_.fieldMap.Width() : store_.lastCol + 1;
  const int height = classic ? store_.fieldMap.Height() : store_.lastRow + 1;
  if (x < 0 || x >= width || y < 0 || y >= height) {
    if (host_) host_->PictureShown(PictureControl::Legend);
    ShowOutOfZone();
    return;
  }
  const ApSample sample = store_.fieldMap[std::size_t(x)][std::size_t(y)];
  const LegendPoint centre = LegendPointOf(sample, store_.phaseOffset);
  store_.markerX = centre.column;
  store_.markerY = centre.row;
  const int mx = store_.markerX;
  const int my = store_.markerY;
  const int marker[8][2] = {{mx + 1, my + 1}, {mx + 1, my},     {mx + 1, my - 1}, {mx - 1, my + 1},
                            {mx - 1, my},     {mx - 1, my - 1}, {mx, my + 1},     {mx, my - 1}};
  for (const auto& p : marker)
    if (legendPicture_.Contains(p[0], p[1])) legendPicture_.SetPixel(p[0], p[1], kRed);
  if (host_) host_->PictureShown(PictureControl::Legend);
  ShowReadout(sample);
}

std::optional<std::pair<std::uint64_t, std::uint64_t>> Viewer::InputSampleAt(int x, int y) const {
  if (!store_.mapLoaded || x < 0 || x > store_.lastCol || y < 0 || y > store_.lastRow) return {};
  const auto pick = [](const std::vector<std::uint64_t>& input, int k) {
    return std::size_t(k) < input.size() ? input[std::size_t(k)] : std::uint64_t(k);
  };
  return std::pair{pick(store_.inputCols, x), pick(store_.inputRows, y)};
}

DisplayMapping Viewer::ShownMapping() const {
  const auto first = [](const std::vector<std::uint64_t>& input) {
    return input.empty() ? std::uint64_t(0) : input.front();
  };
  return {AxisOfShown(first(store_.inputCols), store_.lastCol + 1, fieldScaleX_, shownMean_),
          AxisOfShown(first(store_.inputRows), store_.lastRow + 1, fieldScaleY_, shownMean_)};
}

void Viewer::PointerOverLegend(int x, int y) {
  if (x < 0 || x >= kLegendSize || y < 0 || y >= kLegendSize) {
    ShowOutOfZone();  // a drag that has left the legend: nothing under the pointer
    return;
  }
  ShowReadout(store_.legendMap[std::size_t(x)][std::size_t(y)]);
}

void Viewer::ShowOutOfZone() {
  amplitudeReadout_ = kOutOfZone;
  phaseReadout_ = kOutOfZone;
  if (host_) host_->ReadoutChanged();
}

void Viewer::PointerOverBackground() { ShowOutOfZone(); }

std::vector<VortexMark> MarksOf(std::span<const Vortex> vortices) {
  std::vector<VortexMark> marks;
  marks.reserve(vortices.size());
  for (const Vortex& v : vortices) marks.push_back({v.x, v.y, v.charge});
  return marks;
}

}  // namespace orvanel
