/*
 * Carries a field loaded in a child process back to the parent as bytes. In the child, the given
 * reader fills a fresh LoadedField, and EncodeField lays its members out raw, in a fixed order, in
 * this machine's byte order. In the parent, RunInChildProcess returns those bytes, and DecodeField
 * reads them back in the same order, checking sizes and ranges as it goes. The layout has no tags
 * and no version, so the two functions must change together. The parent's *out is written only
 * after the whole answer decodes and every byte is used.
 */
#include "formats/FieldReadInChild.h"

#include <cstdint>
#include <memory>
#include <vector>

#include "model/Viewport.h"

namespace orvanel {

namespace {

// A note longer than this is no answer of a reader.
constexpr std::uint64_t kMaxNote = std::uint64_t(1) << 20;

// The layout is: four int32 values (width, height, last column, last row), then the samples as
// Data holds them, then each input index list after its uint32 count. Then come the scales, a map
// flag byte with a width and a height, the note, the magnitudes after a uint64 count, and the
// trailing values.
std::string EncodeField(const LoadedField& field) {
  ByteWriter w;
  const std::int32_t size[4] = {field.samples.Width(), field.samples.Height(), field.lastCol,
                                field.lastRow};
  w.Put(size, sizeof size);
  w.Put(field.samples.Data(), sizeof(ApSample) * std::size_t(size[0]) * std::size_t(size[1]));
  for (const std::vector<std::uint64_t>* input : {&field.inputCols, &field.inputRows}) {
    const auto count = std::uint32_t(input->size());
    w.Put(&count, sizeof count);
    if (count > 0) w.Put(input->data(), sizeof(std::uint64_t) * count);
  }
  w.Put(&field.scaleX, sizeof field.scaleX);
  w.Put(&field.scaleY, sizeof field.scaleY);
  // An absent map still writes a default MapSize, so the layout's length never depends on whether
  // there is a map; the flag byte tells the two cases apart.
  const std::uint8_t hasMap = field.mapHeader.has_value() ? 1 : 0;
  const MapSize map = field.mapHeader.value_or(MapSize{});
  w.Put(&hasMap, 1);
  w.Put(&map.width, sizeof map.width);
  w.Put(&map.height, sizeof map.height);
  w.PutText(field.note);
  const std::uint64_t magnitudes = field.magnitudes.size();
  w.Put(&magnitudes, sizeof magnitudes);
  // With no magnitudes this puts zero bytes, and the decoder then reads none.
  w.Put(field.magnitudes.data(), magnitudes * sizeof(float));
  w.Put(&field.stackFrames, sizeof field.stackFrames);
  w.Put(&field.inputWidth, sizeof field.inputWidth);
  w.Put(&field.inputHeight, sizeof field.inputHeight);
  w.Put(&field.shownPeak, sizeof field.shownPeak);
  return std::string(w.bytes.begin(), w.bytes.end());
}

// The field is built aside and moved to *out only when the whole answer is sound.
bool DecodeField(const std::string& bytes, LoadedField* out) {
  ByteReader r(bytes);
  auto field = std::make_unique<LoadedField>();
  std::uint8_t hasMap = 0;
  MapSize map;
  std::int32_t size[4] = {};
  // A grid outside 1..kMaxGrid on either side, or a last column or row outside the grid, is
  // refused before Resize allocates; a width of 300 allows lastCol 0..299.
  if (!r.Get(size, sizeof size) || size[0] < 1 || size[0] > kMaxGrid || size[1] < 1 ||
      size[1] > kMaxGrid || size[2] < 0 || size[2] >= size[0] || size[3] < 0 || size[3] >= size[1])
    return false;
  field->samples.Resize(size[0], size[1]);
  field->lastCol = size[2];
  field->lastRow = size[3];
  if (!r.Get(field->samples.Data(), sizeof(ApSample) * std::size_t(size[0]) * std::size_t(size[1])))
    return false;
  for (std::vector<std::uint64_t>* input : {&field->inputCols, &field->inputRows}) {
    std::uint32_t count = 0;
    // A count above kMaxGrid is refused before the resize, so an answer cannot ask for an outsized
    // allocation.
    if (!r.Get(&count, sizeof count) || count > std::uint32_t(kMaxGrid)) return false;
    input->resize(count);
    if (count > 0 && !r.Get(input->data(), sizeof(std::uint64_t) * count)) return false;
  }
  if (!r.Get(&field->scaleX, sizeof field->scaleX) ||
      !r.Get(&field->scaleY, sizeof field->scaleY) || !r.Get(&hasMap, 1) || hasMap > 1 ||
      !r.Get(&map.width, sizeof map.width) || !r.Get(&map.height, sizeof map.height) ||
      !r.GetText(&field->note, kMaxNote))
    return false;
  // Either none (a map) or one for every sample of the grid.
  std::uint64_t magnitudes = 0;
  // For a 300 x 400 grid, the only counts accepted are 0 and 120000.
  if (!r.Get(&magnitudes, sizeof magnitudes) ||
      (magnitudes != 0 && magnitudes != std::uint64_t(field->samples.Width()) *
                                            std::uint64_t(field->samples.Height())))
    return false;
  field->magnitudes.resize(magnitudes);
  // AtEnd refuses trailing bytes, so an answer in a different layout fails rather than decoding
  // half right.
  if ((magnitudes != 0 && !r.Get(field->magnitudes.data(), magnitudes * sizeof(float))) ||
      !r.Get(&field->stackFrames, sizeof field->stackFrames) ||
      !r.Get(&field->inputWidth, sizeof field->inputWidth) ||
      !r.Get(&field->inputHeight, sizeof field->inputHeight) ||
      !r.Get(&field->shownPeak, sizeof field->shownPeak) || !r.AtEnd())
    return false;
  // The map size is kept only when the flag said so; a flag above 1 was refused earlier.
  if (hasMap == 1) field->mapHeader = map;
  *out = *field;
  return true;
}

}  // namespace

// In the child, the task fills its own LoadedField and encodes it only when read succeeds; a
// refusal from read comes back unchanged. A child that crashes, runs out of time or is cancelled
// fails inside RunInChildProcess. An answer that does not decode becomes the failure with a note
// added.
Status ReadInChildProcess(const FieldReader& read, std::chrono::seconds limit,
                          const Status& failure, LoadedField* out, const CancelCheck& cancelled) {
  std::string answer;
  const ChildTask task = [&read](std::string* encoded) {
    auto loaded = std::make_unique<LoadedField>();
    if (Status done = read(loaded.get()); !done) return done;
    *encoded = EncodeField(*loaded);
    return Status();
  };
  if (Status done = RunInChildProcess(task, limit, failure, &answer, cancelled); !done) return done;
  if (!DecodeField(answer, out)) return failure.Adding(" (it gave no complete answer)");
  return {};
}

}  // namespace orvanel
