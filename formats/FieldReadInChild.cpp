#include "formats/FieldReadInChild.h"

#include <memory>

namespace orvanel {

namespace {

// A note longer than this is no answer of a reader.
constexpr std::uint64_t kMaxNote = std::uint64_t(1) << 20;

std::string EncodeField(const LoadedField& field) {
  ByteWriter w;
  w.Put(&field.samples, sizeof field.samples);
  w.Put(&field.lastCol, 1);
  w.Put(&field.lastRow, 1);
  w.Put(&field.scaleX, sizeof field.scaleX);
  w.Put(&field.scaleY, sizeof field.scaleY);
  const std::uint8_t hasMap = field.mapHeader.has_value() ? 1 : 0;
  const MapSize map = field.mapHeader.value_or(MapSize{});
  w.Put(&hasMap, 1);
  w.Put(&map.width, sizeof map.width);
  w.Put(&map.height, sizeof map.height);
  w.PutText(field.note);
  const std::uint64_t magnitudes = field.magnitudes.size();
  w.Put(&magnitudes, sizeof magnitudes);
  w.Put(field.magnitudes.data(), magnitudes * sizeof(float));
  return std::string(w.bytes.begin(), w.bytes.end());
}

// The field is built aside and moved to *out only when the whole answer is sound.
bool DecodeField(const std::string& bytes, LoadedField* out) {
  ByteReader r(bytes);
  auto field = std::make_unique<LoadedField>();
  std::uint8_t hasMap = 0;
  MapSize map;
  if (!r.Get(&field->samples, sizeof field->samples) || !r.Get(&field->lastCol, 1) ||
      !r.Get(&field->lastRow, 1) || !r.Get(&field->scaleX, sizeof field->scaleX) ||
      !r.Get(&field->scaleY, sizeof field->scaleY) || !r.Get(&hasMap, 1) || hasMap > 1 ||
      !r.Get(&map.width, sizeof map.width) || !r.Get(&map.height, sizeof map.height) ||
      !r.GetText(&field->note, kMaxNote))
    return false;
  // Either none (a map) or one for every sample of the grid.
  std::uint64_t magnitudes = 0;
  if (!r.Get(&magnitudes, sizeof magnitudes) ||
      (magnitudes != 0 && magnitudes != std::uint64_t(kFieldSize) * kFieldSize))
    return false;
  field->magnitudes.resize(magnitudes);
  if ((magnitudes != 0 && !r.Get(field->magnitudes.data(), magnitudes * sizeof(float))) ||
      !r.AtEnd())
    return false;
  if (hasMap == 1) field->mapHeader = map;
  *out = *field;
  return true;
}

}  // namespace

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
